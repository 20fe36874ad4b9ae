// Diagnostic candidates through the built filter, to the records they give,
// byte for byte.
#include "support/run_program.h"
#include "support/stream_bytes.h"

#include <gtest/gtest.h>

static const std::string Filter = ASMFILTER_PATH;

struct CandidateCase {
	std::string Line;
	std::string Records;
};

TEST(DiagnosticParser, CandidatesToRecords)
{
	const std::string X = FileRecord("X");
	const CandidateCase cases[] = {
	    // The usual forms.
	    {"A.ASM : K in Zeile 12 : text", FileRecord("A.ASM") + Diagnostic(12, "K", "text")},
	    {"A.ASM : K Zeile 12 : text", FileRecord("A.ASM") + Diagnostic(12, "K", "text")},
	    {"X : K Zeile 7 x y : text", X + Diagnostic(7, "K (x y)", "text")},
	    {"X : K Zeile12 : T", X + Diagnostic(12, "K", "T")},
	    {"X : K Zeile 300 : t", X + Diagnostic(300, "K", "t")},
	    // No separator, or not the one expected.
	    {"no separator here", ""},
	    {"X: K Zeile 5 : T", FileRecord("X:KZeile5")},
	    {"X : K Zeile 5 :T", X},
	    {"X :K Zeile 5 : T", FileRecord("X:KZeile5")},
	    {"X : ", X},
	    // The file field loses its blanks; it may come out empty.
	    {"my file.asm\t : K Zeile 3 : T", FileRecord("myfile.asm") + Diagnostic(3, "K", "T")},
	    {"\t : K Zeile 3 : T", FileRecord("") + Diagnostic(3, "K", "T")},
	    {"\tX : K Zeile 3 : T", X + Diagnostic(3, "K", "T")},
	    // The kind field.
	    {"X :  K Zeile 3 : T", X + Diagnostic(3, "", "T")},
	    {"X : K", X},
	    {"X : KZeile 3 : T", X},
	    // No "Zeile": four bytes after the kind's space go instead.
	    {"X : K abc12 : T", X + Diagnostic(2, "K", "T")},
	    {"X : K 12 : T", X},
	    {"X : K zeile 12 : T", X},
	    {"X : K Zeilen 12 : T", X},
	    // The line-number field.
	    {"X : K Zeile : T", X},
	    {"X : K Zeile  : T", X},
	    {"X : K Zeile    : T", X},
	    {"X : K Zeile 12 abc def : T", X + Diagnostic(12, "K (abc def)", "T")},
	    {"X : K Zeile 12  : T", X + Diagnostic(12, "K ()", "T")},
	    {"X : K Zeile 12  x : T", X + Diagnostic(12, "K ( x)", "T")},
	    {"X : K Zeile 12 (x) : T", X + Diagnostic(12, "K ((x))", "T")},
	    {"X : K Zeile 5 Zeile 6 : T", X + Diagnostic(5, "K (Zeile 6)", "T")},
	    {"X : K Zeile - 5 : T", X},
	    {"X : K Zeile\t12 : T", X},
	    {"X : K Zeile 12\t : T", X},
	    {"X : K Zeile -1 : T", X + Diagnostic(65535, "K", "T")},
	    {"X : K Zeile $1F : T", X + Diagnostic(31, "K", "T")},
	    {"X : K Zeile 70000 : T", X + Diagnostic(4464, "K", "T")},
	    {"X : K Zeile 2147483648 : T", X},
	    {"X : K Zeile 0 : T", X + Diagnostic(0, "K", "T")},
	    // The message text is the rest of the line, separators included.
	    {"X : K Zeile 5 : a : b", X + Diagnostic(5, "K", "a : b")},
	    {"X : K Zeile 12 : ", X + Diagnostic(12, "K", "")},
	    {"A : B : C Zeile 5 : D", FileRecord("A") + Diagnostic(5, "B", "D")},
	    // A zero byte in a text goes out as a space.
	    {std::string("X : K\0 Zeile 1 : a\0b", 20), X + Diagnostic(1, "K ", "a b")},
	    {std::string("X : K\0Q Zeile 1 : T", 19), X + Diagnostic(1, std::string("K Q"), "T")},
	};
	for (const CandidateCase &c : cases) {
		RunOptions options;
		options.Input = c.Line + "\r\n";
		RunResult r = RunProgram(Filter, options);
		EXPECT_EQ(r.ExitStatus, 0) << "'" << c.Line << "'";
		EXPECT_EQ(Hex(r.Output), Hex(Stream(c.Records))) << "'" << c.Line << "'";
	}
}

TEST(DiagnosticParser, EveryCandidateWritesItsOwnFileRecord)
{
	RunOptions options;
	options.Input = "A : K Zeile 1 : x\r\nA : K Zeile 2 : y\r\nA : K : z\r\nB : W Zeile 3 : w\r\n";
	RunResult r = RunProgram(Filter, options);
	EXPECT_EQ(Hex(r.Output), Hex(Stream(FileRecord("A") + Diagnostic(1, "K", "x") + FileRecord("A") +
	                                    Diagnostic(2, "K", "y") + FileRecord("A") + FileRecord("B") +
	                                    Diagnostic(3, "W", "w"))));
}

// The longest kind and message a line can carry: the kind grows by its extra
// text, and the joined message text is never cut.
TEST(DiagnosticParser, LongFieldsAreNotCut)
{
	const std::string kind(100, 'k');
	const std::string extra(60, 'e');
	const std::string head = "X : " + kind + " Zeile 9 " + extra + " : ";
	const std::string message(255 - head.size(), 'm');
	const std::string line = head + message;
	ASSERT_EQ(line.size(), 255u);
	RunOptions options;
	options.Input = line + "\r\n";
	RunResult r = RunProgram(Filter, options);
	EXPECT_EQ(Hex(r.Output),
	          Hex(Stream(FileRecord("X") + Diagnostic(9, kind + " (" + extra + ")", message))));

	// A file name of 251 bytes.
	const std::string name(251, 'n');
	options.Input = name + " : K\r\n";
	r = RunProgram(Filter, options);
	EXPECT_EQ(Hex(r.Output), Hex(Stream(FileRecord(name))));
}

// The bundled sample log: several files, errors and warnings, lines to drop
// and a summary block.
TEST(DiagnosticParser, SampleSession)
{
	RunOptions options;
	options.Input = ReadFile(ASMFILTER_SOURCE_DIR "/examples/session.log");
	options.In = InputKind::File;
	RunResult r = RunProgram(Filter, options);
	const std::string main = "MAIN.ASM";
	const std::string io = "IO.INC";
	const std::string expected =
	    FileRecord(main) + Diagnostic(17, "Fehler", "Unbekannter Befehl \"MOVX\"") + FileRecord(main) +
	    Diagnostic(42, "Warnung", "Sprungziel zu weit entfernt, langer Sprung erzeugt") + FileRecord(io) +
	    Diagnostic(8, "Fehler", "Symbol \"PORTB\" nicht definiert") + FileRecord(io) +
	    Diagnostic(23, "Warnung (Makro INIT)", "Operand wird auf 8 Bit gek\x81rzt") + FileRecord(main) +
	    Diagnostic(103, "Fehler", "Symbol \"START\" doppelt definiert") + FileRecord(main) +
	    Diagnostic(118, "Hinweis", "Segment TEXT beginnt nicht auf Wortgrenze") +
	    Summary(main, "Assemblierzeit:     0.42 Sekunden") + Summary(main, "Zeilen gesamt:      1532") +
	    Summary(main, "Fehler:             3") + Summary(main, "Warnungen:          2") +
	    Summary(main, "Restspeicher:       412 KByte");
	EXPECT_EQ(r.ExitStatus, 0);
	EXPECT_EQ(Hex(r.Output), Hex(Stream(expected)));
}
