// SPDX-License-Identifier: MIT
// asmfilter: turns an assembler's German console messages on standard input
// into the host's message stream on standard output. It takes no arguments
// and ignores any.
#include "filter/driver.h"

int main()
{
	RunFilter();
}
