// SPDX-License-Identifier: MIT
// The point from which the decoder runs confined.
#pragma once

// Called once the input is open and the converter is ready; from here on the
// decoder only reads inputFd, writes its output and allocates nothing.
void EnterDecoderSandbox(int inputFd);
