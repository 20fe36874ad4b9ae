// SPDX-License-Identifier: MIT
// The explainer's input and the end of its run, behind the filter's system
// calls (filter/system.h, stream/system_output.h).
#pragma once

// Reads the filter's input from fd; sourceName names it in messages.
void OpenExplainInput(int fd, const char *sourceName);

// Bytes read from the input so far.
long long InputBytesRead();
