// SPDX-License-Identifier: MIT
// Built without the sandbox (or for a system that has none): the explainer
// stays unconfined.
#include "explain/sandbox.h"

void EnterExplainSandbox(int) {}
