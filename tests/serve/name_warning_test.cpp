// SPDX-License-Identifier: MIT
// Which file fields are DOS file names, and so are looked for: a name that
// is not there is warned of, a banner's words never are.
#include "serve/name_warning.h"

#include <gtest/gtest.h>

namespace
{

TEST(DosFileName, NamesAndWhatOnlyLooksLikeOne)
{
	for (const char *name : {"MAIN.ASM", "C:\\PROJ\\MAIN.ASM", "c:\\main.asm", "INC\\IO.INC", "..\\X.INC",
	                         "\\ROOT.ASM", "MAKEFILE", "A_1$~.MAC", "B:FLOPPY.ASM"})
		EXPECT_TRUE(IsDosFileName(name)) << name;
	for (const char *name : {"NW-Makroassembler 2.0 (C) 1991", "LONGFILENAME.ASM", "MAIN.ASMX", "MAIN.",
	                         ".ASM", "", "C:", "C:\\", "INC\\", "A..B", "SRC/MAIN.ASM", "MAIN.A.B", ".."})
		EXPECT_FALSE(IsDosFileName(name)) << name;
}

} // namespace
