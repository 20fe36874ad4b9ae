// SPDX-License-Identifier: MIT
// Diagnostic candidates and the records each one gives, byte for byte: the
// parser's table, shared by the filter's tests and the explainer's.
#pragma once

#include "support/stream_bytes.h"

#include <string>
#include <vector>

struct CandidateCase {
	std::string Line;
	std::string Records;
};

inline std::vector<CandidateCase> CandidateCases()
{
	const std::string X = FileRecord("X");
	return {
	    // The usual forms.
	    {"A.ASM : K in Zeile 12 : text", FileRecord("A.ASM") + Diagnostic(12, "K", "text")},
	    {"A.ASM : K Zeile 12 : text", FileRecord("A.ASM") + Diagnostic(12, "K", "text")},
	    {"X : K Zeile 7 x y : text", X + Diagnostic(7, "K (x y)", "text")},
	    {"X : K Zeile12 : T", X + Diagnostic(12, "K", "T")},
	    {"X : K Zeile 300 : t", X + Diagnostic(300, "K", "t")},
	    // No separator, or not the one expected.
	    {"no separator here", ""},
	    {"X: K Zeile 5 : T", FileRecord("X:KZeile5")},
	    {"X : K Zeile 5 :T", X},
	    {"X :K Zeile 5 : T", FileRecord("X:KZeile5")},
	    {"X : ", X},
	    // The file field loses its blanks; it may come out empty.
	    {"my file.asm\t : K Zeile 3 : T", FileRecord("myfile.asm") + Diagnostic(3, "K", "T")},
	    {"\t : K Zeile 3 : T", FileRecord("") + Diagnostic(3, "K", "T")},
	    {"\tX : K Zeile 3 : T", X + Diagnostic(3, "K", "T")},
	    // The kind field.
	    {"X :  K Zeile 3 : T", X + Diagnostic(3, "", "T")},
	    {"X : K", X},
	    {"X : KZeile 3 : T", X},
	    // No "Zeile": four bytes after the kind's space go instead.
	    {"X : K abc12 : T", X + Diagnostic(2, "K", "T")},
	    {"X : K 12 : T", X},
	    {"X : K zeile 12 : T", X},
	    {"X : K Zeilen 12 : T", X},
	    // The line-number field.
	    {"X : K Zeile : T", X},
	    {"X : K Zeile  : T", X},
	    {"X : K Zeile    : T", X},
	    {"X : K Zeile 12 abc def : T", X + Diagnostic(12, "K (abc def)", "T")},
	    {"X : K Zeile 12  : T", X + Diagnostic(12, "K ()", "T")},
	    {"X : K Zeile 12  x : T", X + Diagnostic(12, "K ( x)", "T")},
	    {"X : K Zeile 12 (x) : T", X + Diagnostic(12, "K ((x))", "T")},
	    {"X : K Zeile 5 Zeile 6 : T", X + Diagnostic(5, "K (Zeile 6)", "T")},
	    {"X : K Zeile - 5 : T", X},
	    {"X : K Zeile\t12 : T", X},
	    {"X : K Zeile 12\t : T", X},
	    {"X : K Zeile -1 : T", X + Diagnostic(65535, "K", "T")},
	    {"X : K Zeile $1F : T", X + Diagnostic(31, "K", "T")},
	    {"X : K Zeile 70000 : T", X + Diagnostic(4464, "K", "T")},
	    {"X : K Zeile 2147483648 : T", X},
	    {"X : K Zeile 0 : T", X + Diagnostic(0, "K", "T")},
	    // The message text is the rest of the line, separators included.
	    {"X : K Zeile 5 : a : b", X + Diagnostic(5, "K", "a : b")},
	    {"X : K Zeile 12 : ", X + Diagnostic(12, "K", "")},
	    {"A : B : C Zeile 5 : D", FileRecord("A") + Diagnostic(5, "B", "D")},
	    // A zero byte in a text goes out as a space.
	    {std::string("X : K\0 Zeile 1 : a\0b", 20), X + Diagnostic(1, "K ", "a b")},
	    {std::string("X : K\0Q Zeile 1 : T", 19), X + Diagnostic(1, std::string("K Q"), "T")},
	};
}
