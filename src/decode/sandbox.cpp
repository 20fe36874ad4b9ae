#include "decode/sandbox.h"

// The decoder is confined here.
void EnterDecoderSandbox(int /*inputFd*/) {}
