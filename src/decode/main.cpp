// asmfilter-decode: reads the host's message stream and writes each message
// as a line that people and editors read ("FILE:LINE:COLUMN: TEXT"), as JSON,
// or as a list of records for debugging. It checks the stream as it goes and
// says where and how a broken one breaks the rules.
#include "decode/escape.h"
#include "stream/record_writer.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

enum class OutputForm { Lines, Json, Records };

static const char *Program = "asmfilter-decode";
static const char *SourceName = "standard input";
static OutputForm Form = OutputForm::Lines;

static int InputFd;
static unsigned char Block[65536];
static size_t BlockLength;
static size_t BlockNext;
static long long Offset; // offset of the next byte to be read

// The last bytes read, to recognise a failure report at the end of a stream.
static constexpr size_t ReportLength = 33;
static unsigned char Recent[ReportLength];
static long long RecentCount;

static constexpr int StatusBroken = 1;
static constexpr int StatusTrouble = 2;
static constexpr int StatusFilterStopped = 3;

[[noreturn]] static void Usage(const std::string &message)
{
	std::fprintf(stderr, "%s: %s (see %s --help)\n", Program, message.c_str(), Program);
	std::exit(StatusTrouble);
}

// Flushes what was decoded so far; a write failure is trouble of its own.
static void FlushDecoded()
{
	if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
		std::fprintf(stderr, "%s: cannot write: %s\n", Program, std::strerror(errno));
		std::exit(StatusTrouble);
	}
}

[[noreturn]] static void Stop(int status, const std::string &message)
{
	FlushDecoded();
	std::fprintf(stderr, "%s: %s\n", Program, message.c_str());
	std::exit(status);
}

// The next byte of the stream, or -1 at its end.
static int NextByte()
{
	if (BlockNext == BlockLength) {
		ssize_t n;
		do
			n = read(InputFd, Block, sizeof Block);
		while (n < 0 && errno == EINTR);
		if (n < 0)
			Stop(StatusTrouble,
			     std::string("cannot read ") + SourceName + ": " + std::strerror(errno));
		if (n == 0)
			return -1;
		BlockLength = static_cast<size_t>(n);
		BlockNext = 0;
	}
	unsigned char b = Block[BlockNext++];
	Recent[RecentCount % ReportLength] = b;
	++RecentCount;
	++Offset;
	return b;
}

// The failure report the filter writes when it stops: "Runtime error NNN at
// SSSS:OOOO." and CR LF. Gives it without the line end, or "" if the last
// bytes read are not one.
static std::string RecentFailureReport()
{
	if (RecentCount < static_cast<long long>(ReportLength))
		return "";
	std::string r;
	for (size_t k = 0; k < ReportLength; ++k)
		r += static_cast<char>(Recent[(RecentCount + static_cast<long long>(k)) % ReportLength]);
	static const char Pattern[] = "Runtime error ddd at hhhh:hhhh.\r\n";
	for (size_t k = 0; k < ReportLength; ++k) {
		char p = Pattern[k];
		unsigned char c = static_cast<unsigned char>(r[k]);
		bool ok = p == 'd'   ? (c >= '0' && c <= '9')
		          : p == 'h' ? ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))
		                     : c == static_cast<unsigned char>(p);
		if (!ok)
			return "";
	}
	return r.substr(0, ReportLength - 2);
}

static std::string HexByte(int b)
{
	static const char Digits[] = "0123456789ABCDEF";
	return {Digits[(b >> 4) & 15], Digits[b & 15]};
}

// Ends on a stream that breaks a rule at byte at. When the stream has ended
// and its last bytes are the filter's failure report, that is what happened.
[[noreturn]] static void Broken(long long at, const std::string &expected, const std::string &found)
{
	std::string report = RecentFailureReport();
	if (!report.empty() && NextByte() < 0)
		Stop(StatusFilterStopped, "the filter stopped: " + report);
	Stop(StatusBroken, std::string(SourceName) + ": byte " + std::to_string(at) + ": expected " +
	                       expected + ", found " + found);
}

// Reads a text field up to its closing 00.
static std::string ReadText(const char *what)
{
	long long start = Offset;
	std::string text;
	for (;;) {
		long long at = Offset;
		int b = NextByte();
		if (b < 0)
			Broken(at,
			       std::string("the 00 that ends the ") + what + " begun at byte " +
			           std::to_string(start),
			       "the end of the stream");
		if (b == 0)
			return text;
		text += static_cast<char>(b);
	}
}

// Reads a 16-bit number, low byte first.
static unsigned ReadNumber(const char *what)
{
	unsigned value = 0;
	for (int k = 0; k < 2; ++k) {
		long long at = Offset;
		int b = NextByte();
		if (b < 0)
			Broken(at, std::string("the ") + what + " of a message record",
			       "the end of the stream");
		value |= static_cast<unsigned>(b) << (8 * k);
	}
	return value;
}

static void Emit(const std::string &line)
{
	std::fwrite(line.data(), 1, line.size(), stdout);
	if (std::ferror(stdout))
		FlushDecoded();
}

static std::string RecordPrefix(long long at, const char *kind)
{
	char buf[40];
	std::snprintf(buf, sizeof buf, "%lld %s", at, kind);
	return buf;
}

static void ShowFile(long long at, const std::string &name)
{
	if (Form != OutputForm::Records)
		return;
	std::string line = RecordPrefix(at, "file") + " \"";
	AppendEscaped(line, name, EscapeStyle::Quoted);
	Emit(line + "\"\n");
}

static void ShowMessage(long long at, const std::string &file, unsigned line, unsigned column,
                        const std::string &text)
{
	std::string out;
	switch (Form) {
	case OutputForm::Lines:
		AppendEscaped(out, file, EscapeStyle::Plain);
		out += ":" + std::to_string(line) + ":" + std::to_string(column) + ": ";
		AppendEscaped(out, text, EscapeStyle::Plain);
		break;
	case OutputForm::Json:
		out = "{\"file\":\"";
		AppendEscaped(out, file, EscapeStyle::Json);
		out += "\",\"line\":" + std::to_string(line) + ",\"column\":" + std::to_string(column) +
		       ",\"text\":\"";
		AppendEscaped(out, text, EscapeStyle::Json);
		out += "\"}";
		break;
	case OutputForm::Records:
		out = RecordPrefix(at, "message") + " line " + std::to_string(line) + " column " +
		      std::to_string(column) + " \"";
		AppendEscaped(out, text, EscapeStyle::Quoted);
		out += "\"";
		break;
	}
	Emit(out + "\n");
}

// Reads and checks the whole stream, showing each record as it is complete.
static void DecodeStream()
{
	for (size_t k = 0; k < sizeof StreamSignature; ++k) {
		long long at = Offset;
		int b = NextByte();
		if (b != StreamSignature[k])
			Broken(at, "the signature \"BI#PIP#OK\" and 00",
			       b < 0 ? "the end of the stream" : HexByte(b));
	}
	if (Form == OutputForm::Records)
		Emit(RecordPrefix(0, "signature") + "\n");

	std::string file;
	for (;;) {
		long long at = Offset;
		int kind = NextByte();
		if (kind < 0)
			Broken(at, "a record or the end marker 7F", "the end of the stream");
		if (kind == NewFileRecord) {
			file = ReadText("file name");
			ShowFile(at, file);
		} else if (kind == MessageRecord) {
			unsigned line = ReadNumber("line number");
			unsigned column = ReadNumber("column");
			std::string text = ReadText("message text");
			ShowMessage(at, file, line, column, text);
		} else if (kind == EndRecord) {
			if (Form == OutputForm::Records)
				Emit(RecordPrefix(at, "end") + "\n");
			break;
		} else {
			// A failure report where a record should begin: read on to see
			// whether the stream ends with it.
			for (size_t k = 1; k < ReportLength && NextByte() >= 0; ++k) {
			}
			Broken(at, "a record kind (00, 01 or 7F)", HexByte(kind));
		}
	}
	long long at = Offset;
	if (NextByte() >= 0) {
		long long extra = 1;
		while (NextByte() >= 0)
			++extra;
		Broken(at, "the end of the stream after the end marker",
		       std::to_string(extra) + " more bytes");
	}
}

static void ShowHelp()
{
	std::printf("Usage: %s [--json | --records] [FILE]\n"
	            "Decode an asmfilter message stream from FILE, or from standard input when FILE\n"
	            "is missing or '-', and check it as it is read.\n"
	            "\n"
	            "  (default)   one line per message: FILE:LINE:COLUMN: TEXT\n"
	            "  --json      one JSON object per line per message: file, line, column, text\n"
	            "  --records   every record with its byte offset, for debugging a stream\n"
	            "  --help      show this help and exit\n"
	            "  --version   show the version and exit\n"
	            "\n"
	            "Bytes that would not show on a line are written as \\xHH.\n"
	            "Exit status: 0 a complete, well-formed stream; 1 the stream breaks a rule\n"
	            "(the message names the byte offset); 2 a usage error, or the input cannot be\n"
	            "read or the output written; 3 the filter stopped and left its failure report.\n",
	            Program);
}

int main(int argc, char **argv)
{
	const char *path = nullptr;
	bool optionsEnded = false;
	bool json = false, records = false;
	for (int i = 1; i < argc; ++i) {
		std::string arg = argv[i];
		if (!optionsEnded && arg == "--") {
			optionsEnded = true;
		} else if (!optionsEnded && arg == "--help") {
			ShowHelp();
			FlushDecoded();
			return 0;
		} else if (!optionsEnded && arg == "--version") {
			std::printf("%s %s\n", Program, ASMFILTER_VERSION);
			FlushDecoded();
			return 0;
		} else if (!optionsEnded && arg == "--json") {
			json = true;
		} else if (!optionsEnded && arg == "--records") {
			records = true;
		} else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
			Usage("unknown option '" + arg + "'");
		} else if (path != nullptr) {
			Usage("more than one input named");
		} else {
			path = argv[i];
		}
	}
	if (json && records)
		Usage("--json and --records cannot be combined");
	Form = json ? OutputForm::Json : records ? OutputForm::Records : OutputForm::Lines;

	InputFd = 0;
	if (path != nullptr && std::strcmp(path, "-") != 0) {
		InputFd = open(path, O_RDONLY);
		if (InputFd < 0) {
			std::fprintf(stderr, "%s: cannot open '%s': %s\n", Program, path,
			             std::strerror(errno));
			return StatusTrouble;
		}
		SourceName = path;
	}
	DecodeStream();
	FlushDecoded();
	return 0;
}
