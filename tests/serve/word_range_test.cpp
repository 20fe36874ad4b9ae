// SPDX-License-Identifier: MIT
// The word a message names, found in its source line: a table of message
// texts and source lines (both in CP437, as the assembler and its sources
// have them) and the range an editor underlines, in UTF-16 code units.
#include "serve/word_range.h"
#include "shown/code_page.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>

namespace
{

class WordRangeTest : public testing::Test
{
      protected:
	void SetUp() override { ASSERT_TRUE(OpenCodePage("CP437")); }
	void TearDown() override { CloseCodePage(); }
};

struct Case {
	const char *What;
	const char *Message; // CP437
	const char *Line;    // CP437
	bool Found;
	unsigned Start, End;
};

const Case Cases[] = {
    {"a quoted name", "Fehler : Symbol \"PORTB\" nicht definiert", "\tMOV AL,PORTB", true, 8, 13},
    {"single quotes", "Fehler : Unbekannter Befehl 'MOVX'", "  MOVX AX,BX", true, 2, 6},
    {"the quoted text before the words", "Fehler : Operand AX: \"BX\" erwartet", "\tMOV AX,BX", true, 8, 10},
    {"a unique word, no quotes", "Fehler : Symbol PORTB nicht definiert.", "OUT PORTB,AL", true, 4, 9},
    {"a word that stands twice: whole line", "Fehler : Symbol X2 doppelt", "X2 DW X2", false, 0, 0},
    {"a word inside a longer one does not count", "Fehler : Symbol PORT nicht definiert", "MOV AL,PORTB",
     false, 0, 0},
    {"case does not count", "Fehler : Symbol \"portb\" nicht definiert", "MOV AL,PortB", true, 7, 12},
    {"a word only in the comment", "Warnung : Sprungziel WEIT zu weit", "JMP FAR_AWAY ; nach WEIT", true, 20,
     24},
    {"the code before the comment", "Warnung : Sprung WEIT", "JMP WEIT ; WEIT", true, 4, 8},
    {"a ';' in quotes is no comment", "Fehler : Zeichen 'Q' unbekannt", "DB ';',Q", true, 7, 8},
    {"tabs are one unit each", "Fehler : Symbol \"ZIEL\" nicht definiert", "\t\tJMP\t\tZIEL", true, 7, 11},
    {"umlauts count one UTF-16 unit each", "Fehler : Symbol \"Z\x84HLER\" nicht definiert",
     "\x9a\x94\x81:\tINC Z\x8EHLER", true, 9, 15},
    {"the macro's name in the kind", "Fehler (INIT) : Operand erwartet", "\tINIT 5", true, 1, 5},
    {"the level is no name", "Warnung : Sprungziel zu weit", ";!Warnung : Sprungziel zu weit", true, 12, 22},
    {"the message's words before the kind's", "Fehler (INIT) : Operand DX", "\tINIT DX", true, 6, 8},
    {"nothing named: whole line", "Fehler : Zeile zu lang", "\tNOP", false, 0, 0},
    {"one letter is no word", "Fehler : Register A", "MOV A,B", false, 0, 0},
};

TEST_F(WordRangeTest, RangeOfTheNamedWord)
{
	for (const Case &c : Cases) {
		std::string message, line;
		AppendConverted(message, c.Message);
		AppendConverted(line, c.Line);
		WordRange range = FindWordRange(message, line);
		EXPECT_EQ(range.Found, c.Found) << c.What;
		if (c.Found && range.Found) {
			EXPECT_EQ(range.Start, c.Start) << c.What;
			EXPECT_EQ(range.End, c.End) << c.What;
		}
	}
}

// A character beyond the Basic Multilingual Plane takes two UTF-16 units.
TEST_F(WordRangeTest, ColumnsInUtf16Units)
{
	WordRange range = FindWordRange("Symbol \"X1\"", "DB '\xF0\x9F\x98\x80',X1");
	ASSERT_TRUE(range.Found);
	EXPECT_EQ(range.Start, 8u);
	EXPECT_EQ(range.End, 10u);
}

// The line read from the file: CR LF lines, a line past the end, a file
// with a zero byte (no text), one that cannot be read and a FIFO (whose open
// would wait for a writer that never comes) keep the line.
TEST_F(WordRangeTest, LinesOfTheSourceFile)
{
	std::filesystem::path folder = std::filesystem::temp_directory_path() / "asmfilter-word-range";
	std::filesystem::create_directories(folder);
	std::string text = (folder / "main.asm").string(), binary = (folder / "main.obj").string();
	std::ofstream(text, std::ios::binary) << "\tORG 100h\r\n\tMOV AL,PORTB\r\n\x1A\r\nJUNK PORTB\r\n";
	std::ofstream(binary, std::ios::binary) << std::string("MOV AL,PORTB\r\n\0", 15);
	const char *message = "Fehler : Symbol \"PORTB\" nicht definiert";

	SourceFile file;
	LoadSourceFile(file, text);
	WordRange range = MessageRange(file, 2, message, false);
	EXPECT_TRUE(range.Found);
	EXPECT_EQ(range.Start, 8u);
	EXPECT_EQ(range.End, 13u);
	EXPECT_FALSE(MessageRange(file, 4, message, false).Found) << "behind the 0x1A";
	EXPECT_FALSE(MessageRange(file, 99, message, false).Found) << "past the end";
	EXPECT_FALSE(MessageRange(file, 0, message, false).Found) << "line 0";
	LoadSourceFile(file, binary);
	EXPECT_FALSE(MessageRange(file, 1, message, false).Found) << "a binary file";
	LoadSourceFile(file, folder.string());
	EXPECT_FALSE(MessageRange(file, 1, message, false).Found) << "a folder";
	LoadSourceFile(file, (folder / "none.asm").string());
	EXPECT_FALSE(MessageRange(file, 1, message, false).Found) << "no such file";
	std::string fifo = (folder / "pipe.asm").string();
	ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
	LoadSourceFile(file, fifo);
	EXPECT_FALSE(MessageRange(file, 1, message, false).Found) << "a FIFO";
	LoadSourceFile(file, "/dev/zero");
	EXPECT_FALSE(MessageRange(file, 1, message, false).Found) << "a device";
	std::filesystem::remove_all(folder);
}

} // namespace
