// SPDX-License-Identifier: MIT
// Whether a file field of the assembler's log names a DOS file at all. The
// filter takes the text before a line's first " : " as a file name, so a
// line of the assembler's own that holds " : " (a banner,
// "NW-Makroassembler 2.0 (C) 1991 : Ersatzfirma GmbH") gives a file record
// too; its name is then no DOS name, and the line is no file's message.
#pragma once

#include <string_view>

// True when raw is a DOS file name: an optional drive (a letter and ':'),
// then parts separated by '\' (or '/', which DOS takes as well), an
// optional one in front for the root; each part ".", "..", or a name of one
// to eight characters with an optional '.' and up to three more. A
// character is a letter, a digit, one of ! # $ % & ' ( ) - @ ^ _ ` { } ~,
// or a byte from 80 on (a code page's own letters). The last part names the
// file, so it is neither "." nor "..".
bool IsDosFileName(std::string_view raw);

// True when an unnumbered line's file field names no file: a field that is
// no DOS file name (a banner's words), but not an empty one, which is the
// main file before a main-file line named it (a DOS program's run-time
// error first in the log).
bool NamesNoFile(std::string_view field);
