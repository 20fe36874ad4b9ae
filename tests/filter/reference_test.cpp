// SPDX-License-Identifier: MIT
// The filter, in process with its input and output in memory, against the
// plain reference filter: lines built from the pieces of the diagnostic form,
// lines around the 255-byte cut, the sample log and the fuzz corpus, read in
// blocks of several sizes.
#include "memory_system.h"
#include "reference_filter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

static std::string Hex(const std::string &bytes)
{
	static const char digits[] = "0123456789ABCDEF";
	std::string out;
	for (unsigned char c : bytes) {
		out += digits[c >> 4];
		out += digits[c & 15];
		out += ' ';
	}
	return out;
}

// Runs the filter over input with reads of blockSize bytes (0: sizes that
// vary). To a file the stream must go out in whole pieces of 128 bytes and
// the rest at the end, whichever records fill the buffer; a device must get
// the same bytes.
static std::string Filter(const std::string &input, int blockSize)
{
	MemoryRun run;
	run.Input = reinterpret_cast<const unsigned char *>(input.data());
	run.InputSize = input.size();
	run.BlockSize = blockSize;
	run.Seed = 12345;
	MemoryResult result = RunFilterInMemory(run);
	EXPECT_EQ(result.ExitStatus, 0);
	EXPECT_EQ(static_cast<size_t>(result.Writes), (result.Output.size() + 127) / 128);
	run.OutputIsDevice = true;
	MemoryResult device = RunFilterInMemory(run);
	EXPECT_EQ(device.ExitStatus, 0);
	EXPECT_TRUE(device.Output == result.Output) << "a device got other bytes";
	return result.Output;
}

static std::string Reference(const std::string &input)
{
	return ReferenceStream(reinterpret_cast<const std::uint8_t *>(input.data()), input.size());
}

// On a mismatch, finds the first line whose stream differs, for a readable
// report.
static void ExpectSameStream(const std::vector<std::string> &lines, int blockSize)
{
	std::string input;
	for (const std::string &line : lines)
		input += line + "\r\n";
	if (Filter(input, blockSize) == Reference(input))
		return;
	for (const std::string &line : lines) {
		std::string one = line + "\r\n";
		std::string real = Filter(one, blockSize);
		std::string reference = Reference(one);
		if (real != reference) {
			ADD_FAILURE()
			    << "line '" << line << "' (" << line.size() << " bytes), reads of " << blockSize
			    << "\nfilter:    " << Hex(real) << "\nreference: " << Hex(reference);
			return;
		}
	}
	ADD_FAILURE() << "the streams differ, but no single line shows it";
}

// The reference itself, on the worked example of a diagnostic line.
TEST(ReferenceFilter, WorkedExample)
{
	const std::string expected("BI#PIP#OK\0"
	                           "\0A.ASM\0"
	                           "\x01\x0C\x00\x00\x01K : text\0"
	                           "\x7F",
	                           10 + 7 + 14 + 1);
	EXPECT_EQ(Hex(Reference("A.ASM : K in Zeile 12 : text\r\n")), Hex(expected));
}

// Every line of up to four pieces of the diagnostic form, in every order: the
// separators, spaces, "Zeile", numbers, blanks, zero bytes and stray colons
// meet each other at every position.
TEST(FilterAgainstReference, LinesFromPieces)
{
	const std::vector<std::string> pieces = {
	    "X", " : ", " ", "Zeile", "12", "$1F", "-", "\t", "ab", ":", std::string("\0", 1), " (x)",
	};
	std::vector<std::string> lines = {""};
	std::vector<std::string> shorter = {""};
	for (int length = 1; length <= 4; ++length) {
		std::vector<std::string> longer;
		for (const std::string &head : shorter)
			for (const std::string &piece : pieces)
				longer.push_back(head + piece);
		lines.insert(lines.end(), longer.begin(), longer.end());
		shorter = longer;
	}
	// A file field and a kind in front, with and without "Zeile", so that
	// each combination reaches the later steps of the parser.
	std::vector<std::string> candidates;
	for (const std::string &line : lines) {
		candidates.push_back("F : K Zeile " + line);
		candidates.push_back("F : K " + line);
	}
	ExpectSameStream(lines, 128);
	ExpectSameStream(candidates, 128);
	ExpectSameStream(candidates, 0);
}

// Lines that reach, meet and pass 255 bytes with the filler in each field, so
// that every cut of the line falls on every part of the form.
TEST(FilterAgainstReference, LinesAroundTheCut)
{
	std::vector<std::string> lines;
	for (int n = 225; n <= 262; ++n) {
		const std::string fill(static_cast<size_t>(n - 20), 'f');
		lines.push_back(fill + " : K Zeile 12 : msg");
		lines.push_back("F : " + fill + " Zeile 12 : msg");
		lines.push_back("F : K " + fill + "Zeile 12 : msg");
		lines.push_back("F : K Zeile 12 " + fill + " : msg");
		lines.push_back("F : K Zeile 12 : " + fill);
		lines.push_back("F : K" + fill + " Zeile 1 : ");
		lines.push_back("F : K Zeile" + std::string(static_cast<size_t>(n - 11), ' ') + "1 : m");
		lines.push_back("F : K " + std::string(static_cast<size_t>(n - 6), 'a'));
		lines.push_back(std::string(static_cast<size_t>(n - 3), 'f') + " : ");
		lines.push_back("F : " + std::string(static_cast<size_t>(n - 4), 'k'));
		lines.push_back("F : K Zeile 1" + std::string(static_cast<size_t>(n - 16), ' ') + " : ");
		lines.push_back("Assemblierzeit " + fill);
		lines.push_back("Assembliere " + std::string(static_cast<size_t>(n - 12), ' ') + "A.ASM");
	}
	for (int blockSize : {128, 1, 7, 0})
		ExpectSameStream(lines, blockSize);
}

// The input ends at its first 0x1A, wherever the reads cut it.
TEST(FilterAgainstReference, EndMarkInsideALine)
{
	const std::string z("\x1a", 1);
	const std::string log = "A : K Zeile 1 : one\r\nB : K Zeile 2 : two\r\nAssemblierzeit 1 s\r\n";
	for (size_t at = 0; at <= log.size(); ++at) {
		const std::string input =
		    log.substr(0, at) + z + log.substr(at) + z + "C : K Zeile 3 : x\r\n";
		for (int blockSize : {128, 1, 5, 0})
			EXPECT_EQ(Hex(Filter(input, blockSize)), Hex(Reference(input)))
			    << "0x1A at " << at << ", reads of " << blockSize;
	}
}

// A zero byte in each field of a line between two clean ones, with a filler in
// front that moves it across every block boundary: the records that fit in the
// buffer and those stored piece by piece both go out with the zero blanked.
TEST(FilterAgainstReference, ZeroBytesWhereverTheBlocksCut)
{
	const std::string zero("\0", 1);
	const std::vector<std::string> lines = {
	    "F" + zero + "G : K Zeile 1 : m",    "F : K" + zero + " Zeile 2 : m",
	    "F : K Zeile 3 (x" + zero + ") : m", "F : K Zeile 4 : m" + zero + "n",
	    zero + "Assemblierzeit 1 s",
	};
	for (const std::string &line : lines) {
		for (size_t fill = 0; fill <= 140; ++fill) {
			const std::string input = std::string(fill, 'f') + "\r\nA : K Zeile 5 : clean\r\n" +
			                          line + "\r\nB : K Zeile 6 : clean\r\n";
			for (int blockSize : {128, 7})
				ASSERT_EQ(Hex(Filter(input, blockSize)), Hex(Reference(input)))
				    << "filler " << fill << ", reads of " << blockSize;
		}
	}
}

// The reader's own edges. With reads of 128 bytes, a CR, a CR LF, an LF and
// a 0x1A fall on every place of the first blocks, the first and the last
// byte of a block among them, and a line is cut at 255 inside a block. A log
// of some ten thousand lines of every length makes the reader move the line
// begun so far to the front of its buffer, with every kind of line there.
TEST(FilterAgainstReference, BlockEdges)
{
	const std::string z("\x1a", 1);
	for (int lead : {0, 1, 100, 127}) {
		for (int length = 0; length <= 300; ++length) {
			const std::string line =
			    length < 16
			        ? std::string(static_cast<size_t>(length), 'f')
			        : "F : K Zeile 1 : " + std::string(static_cast<size_t>(length - 16), 'm');
			for (const std::string &end :
			     {std::string("\r"), std::string("\r\n"), std::string("\n"), z}) {
				const std::string input = std::string(static_cast<size_t>(lead), 'p') + "\r" +
				                          line + end + "G : K Zeile 2 : x\r\n";
				ASSERT_EQ(Hex(Filter(input, 128)), Hex(Reference(input)))
				    << "first line " << lead << " bytes, then " << length << ", end "
				    << Hex(end);
			}
		}
	}
	std::string log;
	for (int k = 0; k < 10000; ++k) {
		const size_t length = static_cast<size_t>(k * 7 % 301);
		switch (k % 4) {
		case 0:
			log += "F : K Zeile " + std::to_string(k) + " : " + std::string(length, 'm') + "\r\n";
			break;
		case 1:
			log += std::string(length, 'x') + "\r";
			break;
		case 2:
			log += "Assemblierzeit " + std::string(length, 's') + "\r\n";
			break;
		default:
			log += "Assembliere A.ASM\r\n" + std::string(length, ' ') + "\r\n";
		}
	}
	for (int blockSize : {128, 7, 0})
		EXPECT_TRUE(Filter(log, blockSize) == Reference(log)) << "reads of " << blockSize;
}

// Whole logs: the sample and every input of the filter fuzzer's corpus.
TEST(FilterAgainstReference, LogsAndCorpus)
{
	std::vector<std::filesystem::path> files = {std::filesystem::path(ASMFILTER_SOURCE_DIR) /
	                                            "examples/session.log"};
	for (const auto &entry : std::filesystem::directory_iterator(
	         std::filesystem::path(ASMFILTER_SOURCE_DIR) / "fuzz/corpus/filter"))
		files.push_back(entry.path());
	for (const auto &file : files) {
		std::ifstream in(file, std::ios::binary);
		ASSERT_TRUE(in) << file;
		const std::string input((std::istreambuf_iterator<char>(in)),
		                        std::istreambuf_iterator<char>());
		for (int blockSize : {128, 1, 0})
			EXPECT_EQ(Hex(Filter(input, blockSize)), Hex(Reference(input)))
			    << file << ", reads of " << blockSize;
	}
}
