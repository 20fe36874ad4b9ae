// SPDX-License-Identifier: MIT
// Builders for the bytes of an expected message stream.
#pragma once

#include <cstdint>
#include <string>

inline const std::string Signature("BI#PIP#OK\0", 10);
inline const std::string EndMarker("\x7f", 1);

inline std::string FileRecord(const std::string &name)
{
	return std::string(1, '\0') + name + std::string(1, '\0');
}

inline std::string Message(std::uint16_t line, std::uint16_t column, const std::string &text)
{
	std::string r(1, '\x01');
	r += static_cast<char>(line & 0xFF);
	r += static_cast<char>(line >> 8);
	r += static_cast<char>(column & 0xFF);
	r += static_cast<char>(column >> 8);
	return r + text + std::string(1, '\0');
}

// A summary line of file: its file record and the message at line 1, column 1.
inline std::string Summary(const std::string &file, const std::string &text)
{
	return FileRecord(file) + Message(1, 1, text);
}

// A diagnostic message: column 256, text "KIND : MESSAGE".
inline std::string Diagnostic(std::uint16_t line, const std::string &kind, const std::string &text)
{
	return Message(line, 256, kind + " : " + text);
}

// The whole stream of a complete run.
inline std::string Stream(const std::string &records)
{
	return Signature + records + EndMarker;
}

// Shows bytes as hex, for readable failure messages.
inline std::string Hex(const std::string &bytes)
{
	static const char digits[] = "0123456789ABCDEF";
	std::string out;
	for (unsigned char c : bytes) {
		if (!out.empty())
			out += ' ';
		out += digits[c >> 4];
		out += digits[c & 15];
	}
	return out;
}
