// SPDX-License-Identifier: MIT
// Built without the sandbox (or for a system that has none): the decoder
// stays unconfined.
#include "decode/sandbox.h"

void EnterDecoderSandbox(int, bool) {}
