// SPDX-License-Identifier: MIT
// Diagnostic candidates through the built filter, to the records they give,
// byte for byte.
#include "filter/candidate_cases.h"
#include "support/run_program.h"
#include "support/stream_bytes.h"

#include <gtest/gtest.h>

static const std::string Filter = ASMFILTER_PATH;

TEST(DiagnosticParser, CandidatesToRecords)
{
	for (const CandidateCase &c : CandidateCases()) {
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
