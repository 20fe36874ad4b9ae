// SPDX-License-Identifier: MIT
// The default form, as compilers write it and editors read it:
// FILE:LINE:COLUMN: LEVEL: TEXT, without the column where the filter gave
// none (its column 256), FILE:LINE: LEVEL: TEXT, as GCC writes a message
// without one, and FILE: LEVEL: TEXT for a message without a line.
#include "decode/form.h"
#include "decode/output.h"
#include "shown/escape.h"
#include "shown/file_name.h"

#include <cstring>

// The filter's "no particular column".
static constexpr unsigned NoColumn = 256;

// Writes n in decimal backwards from end; gives where it begins.
static char *DigitsBefore(char *end, unsigned n)
{
	do {
		*--end = static_cast<char>('0' + n % 10);
		n /= 10;
	} while (n != 0);
	return end;
}

// The part between file and text is put together in a small array and
// appended at once: this is the decoder's most common path.
void AppendLineAfterFile(std::string &out, const ShownMessage &message)
{
	char middle[48];
	char *end = middle + 24;
	char *start = end;
	if (!message.Unnumbered) {
		if (message.Column != NoColumn) {
			start = DigitsBefore(start, message.Column);
			*--start = ':';
		}
		start = DigitsBefore(start, message.Line);
		*--start = ':';
	}
	const char *level = LevelName(message.Level);
	size_t levelLength = std::strlen(level);
	*end++ = ':';
	*end++ = ' ';
	std::memcpy(end, level, levelLength);
	end += levelLength;
	*end++ = ':';
	*end++ = ' ';
	out.append(start, static_cast<size_t>(end - start));
	if (message.OwnWords)
		AppendWords(out, message.Text);
	else
		AppendShown(out, message.Text, EscapeStyle::Plain);
	out += '\n';
}

void LinesMessage(const ShownMessage &message)
{
	std::string &out = OutputText();
	AppendFileName(out, message.File, PlainShowing);
	AppendLineAfterFile(out, message);
	MessageWritten();
}
