// SPDX-License-Identifier: MIT
// One line on standard error, formatted into a fixed buffer.
#include "host/host_message.h"

#include "host/host_system.h"

#include <cstdio>
#include <cstring>

void HostSayLine(const char *program, const char *format, va_list args)
{
	char line[8192];
	int start = std::snprintf(line, sizeof line, "%s: ", program);
	if (start < 0)
		start = 0;
	int n = std::vsnprintf(line + start, sizeof line - static_cast<size_t>(start) - 1, format, args);
	size_t length = static_cast<size_t>(start) + (n < 0 ? 0 : static_cast<size_t>(n));
	// vsnprintf returns the length the whole message would have had, so a cut one is brought back
	// to the 8190 characters the buffer holds.
	if (length > sizeof line - 2)
		length = sizeof line - 2;
	// Takes the place of the terminating NUL; the write goes by length.
	line[length++] = '\n';
	int ignored = 0;
	HostWriteAll(HostStandardError, line, length, ignored);
}

// A UTF-8 continuation byte, which no cut may come before.
static bool Continues(char c)
{
	return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

SaidText Said(const char *text)
{
	SaidText said;
	size_t length = std::strlen(text);
	if (length <= MaxSaidText) {
		std::memcpy(said.Text, text, length + 1);
		return said;
	}
	size_t head = MaxSaidText / 2;
	// text[head] is the first byte left out; while it continues a character, the cut moves back to
	// that character's start.
	while (head > 0 && Continues(text[head]))
		--head;
	// Keeps the last 97 bytes: a 300-byte text gives head 100 and tail 203, so 100 + 3 + 97 = 200.
	size_t tail = length - (MaxSaidText - 3 - MaxSaidText / 2);
	while (tail < length && Continues(text[tail]))
		++tail;
	std::memcpy(said.Text, text, head);
	std::memcpy(said.Text + head, "...", 3);
	// The extra byte is the NUL.
	std::memcpy(said.Text + head + 3, text + tail, length - tail + 1);
	return said;
}
