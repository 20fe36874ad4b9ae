// One line on standard error, formatted into a fixed buffer.
#include "host/host_message.h"

#include "host/host_system.h"

#include <cstdio>

void HostSayLine(const char *program, const char *format, va_list args)
{
	char line[8192];
	int start = std::snprintf(line, sizeof line, "%s: ", program);
	if (start < 0)
		start = 0;
	int n = std::vsnprintf(line + start, sizeof line - static_cast<size_t>(start) - 1, format, args);
	size_t length = static_cast<size_t>(start) + (n < 0 ? 0 : static_cast<size_t>(n));
	if (length > sizeof line - 2)
		length = sizeof line - 2;
	line[length++] = '\n';
	int ignored = 0;
	HostWriteAll(HostStandardError, line, length, ignored);
}
