// SPDX-License-Identifier: MIT
// The level and the kind of a message, from its column and text.
#include "decode/severity.h"

#include <gtest/gtest.h>

// Runs a table of column and text pairs through LevelOf and KindOf, then checks the names
// LevelName gives.
TEST(Severity, LevelAndKind)
{
	struct Case {
		// At 1 even "Fehler : im Summenblock" is a Note; at 256 the opening word decides, case
		// included, so "warnung" falls to Error.
		unsigned Column;
		// The :: is needed because the member hides the type's name.
		std::string_view Text;
		::Level Level;
		// The text before the first " : ", so "Fehler:x : y" gives "Fehler:x"; empty without that
		// separator or in column 1.
		std::string_view Kind;
	} cases[] = {
	    {256, "Fehler : Unbekannter Befehl", Level::Error, "Fehler"},
	    {256, "Schwerer Fehler : Klammer fehlt", Level::Error, "Schwerer Fehler"},
	    {256, "Warnung (Makro INIT) : Operand : gek\x81rzt", Level::Warning, "Warnung (Makro INIT)"},
	    {256, "Hinweis : Segment", Level::Note, "Hinweis"},
	    {256, "Warnungen:          2", Level::Warning, ""},
	    {256, "warnung : klein", Level::Error, "warnung"},
	    {256, "Fehler:x : y", Level::Error, "Fehler:x"},
	    {256, " : leer", Level::Error, ""},
	    {256, "", Level::Error, ""},
	    {7, "Hinweis", Level::Note, ""},
	    {1, "Fehler : im Summenblock", Level::Note, ""},
	    {1, "Warnungen:          2", Level::Note, ""},
	};
	for (const Case &c : cases) {
		EXPECT_EQ(LevelOf(c.Column, c.Text), c.Level) << c.Text;
		EXPECT_EQ(KindOf(c.Column, c.Text), c.Kind) << c.Text;
	}
	// STREQ compares characters; EXPECT_EQ would compare pointers.
	EXPECT_STREQ(LevelName(Level::Note), "note");
	EXPECT_STREQ(LevelName(Level::Warning), "warning");
	EXPECT_STREQ(LevelName(Level::Error), "error");
}
