// SPDX-License-Identifier: MIT
// The point from which the decoder runs confined.
#pragma once

// Called once the input is open and the converter is ready; from here on the
// decoder only reads inputFd, writes its output and allocates nothing. One
// that runs a command may also wait for it and pass an interrupt on to it.
void EnterDecoderSandbox(int inputFd, bool runsCommand = false);
