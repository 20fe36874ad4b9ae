// SPDX-License-Identifier: MIT
// One switch per wording, so that every verdict has each of them.
#include "explain/verdicts.h"

// Turns a line's verdict into fixed wording: what is done with it, a name for scripts, and the
// rule that decided. The functions are independent lookups without state, and they return string
// literals, which callers may keep and must not free. The text form joins action and reason; the
// JSON form takes name and reason.
const char *VerdictAction(LineVerdict verdict)
{
	switch (verdict) {
	case LineVerdict::Empty:
	case LineVerdict::Indented:
	case LineVerdict::NoSeparator:
		return "dropped";
	case LineVerdict::MainFile:
		return "main file";
	case LineVerdict::SummaryOpens:
	case LineVerdict::SummaryInside:
	case LineVerdict::SummaryCloses:
		return "summary line";
	// The parser sends the file record before it looks at the number, so that record stands even
	// when the message is withheld.
	case LineVerdict::NumberRejected:
		return "file record only";
	case LineVerdict::Diagnostic:
		return "diagnostic";
	}
	// Reached only by a value that is none of the enumerators above. Without a default label,
	// compilers can warn when a new verdict lacks a case.
	return "?";
}

// The JSON form puts these between quotes unescaped, so they must hold no quote or backslash.
const char *VerdictName(LineVerdict verdict)
{
	switch (verdict) {
	case LineVerdict::Empty:
		return "empty";
	case LineVerdict::MainFile:
		return "main_file";
	case LineVerdict::SummaryOpens:
		return "summary_opens";
	case LineVerdict::SummaryInside:
		return "summary_inside";
	case LineVerdict::SummaryCloses:
		return "summary_closes";
	case LineVerdict::Indented:
		return "indented";
	case LineVerdict::NoSeparator:
		return "no_separator";
	case LineVerdict::NumberRejected:
		return "number_rejected";
	case LineVerdict::Diagnostic:
		return "diagnostic";
	}
	return "?";
}

const char *VerdictReason(LineVerdict verdict)
{
	switch (verdict) {
	case LineVerdict::Empty:
		return "empty";
	case LineVerdict::MainFile:
		return "begins with \"Assembliere\"";
	case LineVerdict::SummaryOpens:
		return "holds \"Assemblierzeit\": opens the summary block";
	case LineVerdict::SummaryInside:
		return "inside the summary block";
	case LineVerdict::SummaryCloses:
		return "holds \"Restspeicher\": closes the summary block";
	case LineVerdict::Indented:
		return "begins with a space outside the summary block";
	case LineVerdict::NoSeparator:
		return "a diagnostic candidate without \" : \"";
	// Covers both a missing second " : " and a number field that does not convert.
	case LineVerdict::NumberRejected:
		return "no usable line number";
	case LineVerdict::Diagnostic:
		return "its line number converts";
	}
	return "?";
}
