// SPDX-License-Identifier: MIT
// Built without the sandbox (or for a system that has none): the run stays
// unconfined.
#include "filter/system.h"

void EnterSandbox() {}
