// SPDX-License-Identifier: MIT
// Undoes the percent-encoding of URIs and workflow-command properties, for
// tests that read the decoder's output back.
#pragma once

#include <cctype>
#include <string>

// The bytes a percent-encoded text stands for. With unreservedOnly, ok turns
// false at any byte a URI must have encoded (all but the unreserved ones,
// '/' and %HH).
inline std::string PercentDecoded(const std::string &text, bool &ok, bool unreservedOnly = true)
{
	std::string out;
	ok = true;
	for (size_t i = 0; i < text.size(); ++i) {
		unsigned char c = static_cast<unsigned char>(text[i]);
		bool escape = c == '%' && i + 2 < text.size() &&
		              std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
		              std::isxdigit(static_cast<unsigned char>(text[i + 2]));
		if (escape) {
			out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
			i += 2;
			continue;
		}
		bool unreserved = std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
		ok = ok && (unreserved || !unreservedOnly);
		out += static_cast<char>(c);
	}
	return out;
}

inline std::string PercentDecoded(const std::string &text)
{
	bool ok = true;
	return PercentDecoded(text, ok, false);
}
