// SPDX-License-Identifier: MIT
// The built filter on real input: how lines are cut, which lines are kept,
// and that the way the system delivers the bytes changes nothing.
#include "support/run_program.h"
#include "support/stream_bytes.h"

#include <gtest/gtest.h>

// Feeds byte strings to the built filter and compares its whole output stream with the expected
// one. A table pairs each input with the records it gives, and the first test runs every entry in
// a process of its own. The second joins most of those inputs into one long run and repeats it
// with the bytes delivered in pieces of several sizes. The last shows that command-line arguments
// change nothing.
static const std::string Filter = ASMFILTER_PATH;
static const std::string CrLf = "\r\n";

// Opens a summary block for a file with no name, so that every later line is
// sent whole and the line rules show in the output.
static const std::string Open = "Assemblierzeit" + CrLf;
// What Open gives while no main file has been named; cases that name one spell the record out with
// that name.
static std::string OpenRecords()
{
	return Summary("", "Assemblierzeit");
}

// The letters cycle, so a line cut one byte off ends differently: 255 bytes end in 'u', 256 in
// 'v'. A shorter result is a prefix of a longer one, which makes Numbered(255) just what a cut
// line of 300 bytes must leave.
static std::string Numbered(size_t n)
{
	std::string s;
	for (size_t i = 0; i < n; ++i)
		s += static_cast<char>('a' + i % 26);
	return s;
}

// Records holds the records alone; the test wraps them with Stream before comparing.
struct LineCase {
	const char *Name;
	std::string Input;
	std::string Records;
};

static std::vector<LineCase> Cases()
{
	// Kept as a separate string because a hex escape takes in every hex digit after it: "\x1ab"
	// would not be 0x1A followed by 'b'.
	const std::string z("\x1a", 1);
	// The explicit length is needed, since a string built from the bare literal would stop at the
	// zero and be empty.
	const std::string nul("\0", 1);
	// Lengths here count the whole line against the limit of 255 bytes. The longest main-file name
	// is 243, as the keyword takes 11 and the byte after it 1. In the case with LF line ends
	// nothing ends the line, so 14 keyword bytes, one LF and 240 of the 'q's remain.
	return {
	    {"empty input", "", ""},
	    {"first byte ends the input", z + "Assemblierzeit" + CrLf, ""},
	    {"line ends only", "\r\n\r\r\n\r", ""},
	    {"main-file line alone writes nothing", "Assembliere TEST.ASM" + CrLf, ""},
	    {"summary block with main files, blank and empty lines",
	     "Assembliere A.ASM\r\nAssemblierzeit 1 s\r\nFehler: 0\r\n\r\n   \r\nAssembliere B.ASM\r\n"
	     "Restspeicher 400 KB\r\nnachher\r\n",
	     Summary("A.ASM", "Assemblierzeit 1 s") + Summary("A.ASM", "Fehler: 0") +
	         Summary("A.ASM", "   ") + Summary("B.ASM", "Restspeicher 400 KB")},
	    {"main-file name loses keyword, next byte and blanks", "Assembliere\tA B\r\n" + Open,
	     Summary("AB", "Assemblierzeit")},
	    {"main-file byte after keyword goes whatever it is", "AssembliereX.ASM\r\n" + Open,
	     Summary(".ASM", "Assemblierzeit")},
	    {"keyword alone gives the empty name", "Assembliere A\r\nAssembliere\r\n" + Open,
	     Summary("", "Assemblierzeit")},
	    {"keyword alone at the very end", "Assembliere A\r\n" + Open + "Assembliere",
	     Summary("A", "Assemblierzeit")},
	    {"blanks before the keyword: no main-file line", "  Assembliere X\r\n" + Open,
	     Summary("", "Assemblierzeit")},
	    {"both keywords open the block", "Assemblierzeit Restspeicher\r\nnext\r\n",
	     Summary("", "Assemblierzeit Restspeicher") + Summary("", "next")},
	    {"main-file line inside the block neither sent nor closing",
	     "Assemblierzeit\r\nAssembliere Restspeicher\r\nx\r\nRestspeicher\r\ny\r\n",
	     Summary("", "Assemblierzeit") + Summary("Restspeicher", "x") +
	         Summary("Restspeicher", "Restspeicher")},
	    {"second start keyword inside the block", Open + "Assemblierzeit 2\r\nRestspeicher\r\nafter\r\n",
	     OpenRecords() + Summary("", "Assemblierzeit 2") + Summary("", "Restspeicher")},
	    {"several blocks", Open + "Restspeicher\r\nout\r\n" + Open + "in\r\n",
	     OpenRecords() + Summary("", "Restspeicher") + OpenRecords() + Summary("", "in")},
	    {"keywords match exactly", "assembliere X\r\nASSEMBLIERZEIT\r\nRestspeicher\r\n", ""},
	    {"leading blanks kept in summary", Open + " \tx \r\n", OpenRecords() + Summary("", " \tx ")},
	    {"CR LF", Open + "a\r\nb\r\n", OpenRecords() + Summary("", "a") + Summary("", "b")},
	    {"CR alone", Open + "a\rb\r", OpenRecords() + Summary("", "a") + Summary("", "b")},
	    {"no final line end", Open + "a\r\nb", OpenRecords() + Summary("", "a") + Summary("", "b")},
	    {"CR CR LF gives an empty line", Open + "a\r\r\nb",
	     OpenRecords() + Summary("", "a") + Summary("", "b")},
	    {"LF inside a line", Open + "a\nb\r\n", OpenRecords() + Summary("", "a\nb")},
	    {"LF before the CR", Open + "a\n\r\n", OpenRecords() + Summary("", "a\n")},
	    {"LF after CR LF begins the next line", Open + "a\r\n\nb",
	     OpenRecords() + Summary("", "a") + Summary("", "\nb")},
	    {"LF line ends: one line of 255 bytes", "Assemblierzeit\n" + std::string(600, 'q') + "\n",
	     Summary("", ("Assemblierzeit\n" + std::string(600, 'q')).substr(0, 255))},
	    {"lines of 254 and 255 bytes whole", Open + Numbered(254) + CrLf + Numbered(255) + CrLf,
	     OpenRecords() + Summary("", Numbered(254)) + Summary("", Numbered(255))},
	    {"lines of 256 and 300 bytes cut, next read normally",
	     Open + Numbered(256) + CrLf + Numbered(300) + "\rnext\r\n",
	     OpenRecords() + Summary("", Numbered(255)) + Summary("", Numbered(255)) + Summary("", "next")},
	    {"cut line ending at the input's end", Open + Numbered(400),
	     OpenRecords() + Summary("", Numbered(255))},
	    {"0x1A ends the input mid-line", Open + "a" + z + "b\r\nAssemblierzeit\r\n",
	     OpenRecords() + Summary("", "a")},
	    {"0x1A after 300 bytes", Open + Numbered(300) + z + "more\r\n",
	     OpenRecords() + Summary("", Numbered(255))},
	    {"0x1A right after a CR", Open + "a\r" + z + "\nb", OpenRecords() + Summary("", "a")},
	    {"block open at the end", Open + "x", OpenRecords() + Summary("", "x")},
	    {"zero bytes in texts go out as spaces",
	     "Assembliere A" + nul + "B\r\n" + Open + "x" + nul + "y\r\n",
	     Summary("A B", "Assemblierzeit") + Summary("A B", "x y")},
	    {"longest main-file name", "Assembliere " + Numbered(243) + CrLf + Open,
	     Summary(Numbered(243), "Assemblierzeit")},
	    {"line beginning with a space outside the block", " Assemblierzeit\r\n",
	     Summary("", " Assemblierzeit")},
	};
}

TEST(LineRules, ByteExactStreams)
{
	for (const LineCase &c : Cases()) {
		RunOptions options;
		options.Input = c.Input;
		RunResult r = RunProgram(Filter, options);
		EXPECT_EQ(r.ExitStatus, 0) << c.Name;
		EXPECT_EQ(Hex(r.Output), Hex(Stream(c.Records))) << c.Name;
	}
}

// The same bytes, delivered in reads of other sizes, give the same stream: a
// CR at the end of one read and an LF at the start of the next are one line
// end, and a 0x1A or a cut line may straddle two reads.
TEST(LineRules, ReadSizesChangeNothing)
{
	// Inputs with 0x1A are left out because that byte would end the run and hide all cases after
	// it. An open block and the main-file name carry over from one case to the next, so the
	// expected stream comes from a run in one piece, not from the table's records.
	std::string all;
	for (const LineCase &c : Cases())
		if (c.Input.find('\x1a') == std::string::npos)
			all += c.Input + CrLf;
	// Both lines are longer than 128 bytes, so they span reads at every piece size below. The 0x1A
	// comes last, straight after a CR, with bytes behind it that lie past the input's end.
	all += Open + Numbered(130) + "\r\n\n" + Numbered(129) + "\r" + std::string("\x1a", 1) + "tail";

	RunOptions whole;
	whole.Input = all;
	whole.In = InputKind::File;
	RunResult expected = RunProgram(Filter, whole);
	ASSERT_EQ(expected.ExitStatus, 0);

	for (int chunk : {1, 2, 3, 7, 13, 127, 128}) {
		// A sequenced-packet socket keeps the pieces apart, one to a read, while a pipe may join
		// pieces that are waiting together.
		for (InputKind kind : {InputKind::SeqPacket, InputKind::Pipe}) {
			RunOptions options;
			options.Input = all;
			options.ChunkSize = chunk;
			options.In = kind;
			RunResult r = RunProgram(Filter, options);
			EXPECT_EQ(r.ExitStatus, 0) << "pieces of " << chunk;
			EXPECT_EQ(r.Output, expected.Output) << "pieces of " << chunk;
		}
	}
}

TEST(LineRules, ArgumentsAreIgnored)
{
	RunOptions options;
	options.Input = Open;
	// An option and a readable file are among these, so a filter that acted on its arguments would
	// show it in the output or the status.
	options.Args = {"--help", "-x", "/etc/passwd"};
	RunResult r = RunProgram(Filter, options);
	EXPECT_EQ(r.ExitStatus, 0);
	EXPECT_EQ(Hex(r.Output), Hex(Stream(OpenRecords())));
}
