// Diagnostic lines are not handled yet: a candidate writes nothing.
#include "filter/diagnostic_parser.h"

void ParseDiagnosticLine() {}

bool TextToInt32(const BoundedText &, std::int32_t &value)
{
	value = 0;
	return false;
}
