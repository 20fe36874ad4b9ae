// The default form, as compilers write it and editors read it:
// FILE:LINE:COLUMN: LEVEL: TEXT
#include "decode/form.h"
#include "decode/output.h"
#include "shown/escape.h"
#include "shown/file_name.h"

#include <cstring>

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
void LinesMessage(const ShownMessage &message)
{
	std::string &out = OutputText();
	AppendFileName(out, message.File, PlainShowing);
	char middle[48];
	char *end = middle + 24;
	char *start = DigitsBefore(end, message.Column);
	*--start = ':';
	start = DigitsBefore(start, message.Line);
	*--start = ':';
	const char *level = LevelName(message.Level);
	size_t levelLength = std::strlen(level);
	*end++ = ':';
	*end++ = ' ';
	std::memcpy(end, level, levelLength);
	end += levelLength;
	*end++ = ':';
	*end++ = ' ';
	out.append(start, static_cast<size_t>(end - start));
	AppendShown(out, message.Text, EscapeStyle::Plain);
	out += '\n';
	MessageWritten();
}
