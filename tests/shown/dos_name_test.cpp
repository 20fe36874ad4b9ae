// SPDX-License-Identifier: MIT
// Which file fields of a log are DOS file names, and which are the words of
// a line that only holds " : " (a banner).
#include "shown/dos_name.h"

#include <gtest/gtest.h>

TEST(DosName, Table)
{
	struct Case {
		std::string_view Raw;
		bool Dos;
	} cases[] = {
	    {"MAIN.ASM", true},
	    {"main.asm", true},
	    {"IO.INC", true},
	    {"MAKEFILE", true},
	    {"README.", true},
	    {"12345678.123", true},
	    {"INC\\IO.INC", true},
	    {"INC/IO.INC", true},
	    {"C:\\INC\\IO.INC", true},
	    {"c:MAIN.ASM", true},
	    {"\\PROJ\\MAIN.ASM", true},
	    {".\\MAIN.ASM", true},
	    {"..\\COMMON\\MACROS.INC", true},
	    {"SUB\\..\\MAIN.ASM", true},
	    {"$$TMP~1.A_@", true},
	    {"\x9A"
	     "BER.ASM",
	     true}, // CP437's Ü
	    {"NW-Makroassembler2.0(C)1991", false},
	    {"NW-Makroassembler 2.0 (C) 1991", false},
	    {"LONGFILENAME.ASM", false},
	    {"A..B", false},
	    {"B:FLOPPY.ASM", true},
	    {"A_1$~.MAC", true},
	    {"Makroassembler", false},
	    {"123456789.ASM", false},
	    {"MAIN.ASMX", false},
	    {"MAIN.A.B", false},
	    {".ASM", false},
	    {"", false},
	    {"C:", false},
	    {"C:\\", false},
	    {"INC\\", false},
	    {"INC\\\\IO.INC", false},
	    {"..", false},
	    {"INC\\..", false},
	    {"MAIN+1.ASM", false},
	    {"A*.ASM", false},
	    {"MAIN.ASM:", false},
	    {"1:MAIN.ASM", false},
	    {"\"MAIN.ASM\"", false},
	};
	for (const Case &c : cases)
		EXPECT_EQ(IsDosFileName(c.Raw), c.Dos) << c.Raw;
}
