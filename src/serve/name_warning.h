// SPDX-License-Identifier: MIT
// File names that lead nowhere: a log that names C:\PROJ\MAIN.ASM while no
// drive C: is given, a drive given the wrong folder, an assembler that ran
// in another folder than the one names start in. Each diagnostic of such a
// name is published to a file no editor shows; the user is told once,
// with the option that would help.
#pragma once

#include "serve/diagnostics.h"

#include <string>

// The warning for the first file of set named by a DOS file name that is no
// file here: the name, where it was looked for and the option that would
// help (dir: where relative names start; drives: the drives' folders,
// empty when not given). False when every such file is there.
bool NowhereWarning(const DiagnosticSet &set, const std::string &dir, const std::string (&drives)[26],
                    std::string &text);
