// SPDX-License-Identifier: MIT
// The words for each verdict, shared by the output forms.
#pragma once

#include "console/console_line.h"

// What the filter does with the line, in a few words ("dropped",
// "main file", ...).
const char *VerdictAction(LineVerdict verdict);

// A name for scripts ("empty", "main_file", ...).
const char *VerdictName(LineVerdict verdict);

// Why: the rule that decided.
const char *VerdictReason(LineVerdict verdict);
