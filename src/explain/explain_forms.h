// SPDX-License-Identifier: MIT
// The explainer's two output forms: a line for a person, a JSON object for a
// script. Each appends one whole line, newline included.
#pragma once

#include "console/console_line.h"

#include <string>

void AppendLineAsText(std::string &out, const ConsoleLine &line);
void AppendEndMarkAsText(std::string &out, long long offset);

void AppendLineAsJson(std::string &out, const ConsoleLine &line);
void AppendEndMarkAsJson(std::string &out, long long offset);
