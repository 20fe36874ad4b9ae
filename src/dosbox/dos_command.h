// SPDX-License-Identifier: MIT
// The DOS command line the runner hands DOSBox's shell: the program and its
// arguments in the program's code page, checked against what DOS takes.
#pragma once

#include "dosbox/runner_options.h"

#include <string>

// Opens the converter for the code page; false when the host knows no such
// page or it is none a DOS program reads (one that changes ASCII).
bool OpenDosCodePage(const std::string &name, std::string &error);

// The UTF-8 text in the code page opened; false when a character has no byte
// there.
bool InDosCodePage(const std::string &text, std::string &bytes);

// The command line as DOS takes it (PROGRAM and the ARGUMENTs joined by
// spaces, in the code page): false with the reason in error.
bool MakeDosCommandLine(const std::vector<std::string> &command, const std::string &encoding,
                        std::string &line, std::string &error);

// The host path of the batch file DOS would run for the program name, or
// empty when DOS runs a program (or finds nothing) for it. A name without an
// extension is looked for as DOS looks for it: NAME.COM, NAME.EXE, NAME.BAT,
// in the folder the name gives (C:\ when it gives none), on the drives the
// runner mounts, matched in either case.
std::string BatchFileOf(const std::string &program, const std::string &root,
                        const std::vector<Mount> &mounts);
