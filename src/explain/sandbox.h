// SPDX-License-Identifier: MIT
// The point from which the explainer runs confined.
#pragma once

// Called once the input is open and the converter is ready, as the filter's
// run begins; from here on the explainer only reads its input, writes its
// explanation and messages, and allocates nothing. If that cannot be done
// it ends here, before any output.
void EnterExplainSandbox(int inputFd);
