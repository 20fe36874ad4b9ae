// Shows the bytes of a stream text so that each record stays on one line.
#pragma once

#include <string>

enum class EscapeStyle {
	Plain,  // printable ASCII and valid UTF-8 as they are; other bytes as \xHH
	Json,   // a JSON string body: valid UTF-8 kept, controls as \u00HH, other bytes as the text \xHH
	Quoted, // for debugging: printable ASCII only, with \" and \\; every other byte as \xHH
};

// Appends bytes to out in the given style.
void AppendEscaped(std::string &out, const std::string &bytes, EscapeStyle style);
