// Shows the bytes of a stream text so that each record stays on one line.
#pragma once

#include "shown/text_limit.h"

#include <string>
#include <string_view>

enum class EscapeStyle {
	Plain,  // printable ASCII and valid UTF-8 as they are; other bytes as \xHH
	Json,   // a JSON string body: valid UTF-8 kept, controls as \u00HH, other bytes as the text \xHH
	Quoted, // the raw view: printable ASCII only, with \" and \\; every other byte as \xHH
};

// The most one AppendShown call appends: eight characters for each byte of
// the longest text (a byte that becomes a C1 control shows as \xC2\x85).
inline constexpr size_t MaxShownLength = 8 * MaxTextLength;

// Appends raw stream bytes to out in the given style. Plain and Json first
// convert them from the chosen code page to UTF-8 (bytes that do not convert
// come out as \xHH); Quoted shows the raw bytes. Appends at most
// MaxShownLength characters, so that a string reserved for it never grows.
void AppendShown(std::string &out, std::string_view raw, EscapeStyle style);

// Appends bytes that are the host's own (a folder's or a file's name, meant
// as UTF-8) in the given style, escaped as AppendShown escapes converted
// text but not converted. Appends at most MaxShownLength characters.
void AppendHostShown(std::string &out, std::string_view bytes, EscapeStyle style);

// Percent-encodes what out holds from start on: every byte for which kept is
// false becomes %HH. A run with nothing to encode (the usual case) is left
// where it is. At most MaxShownLength bytes may follow start.
void PercentEncodeFrom(std::string &out, size_t start, bool (*kept)(unsigned char));
