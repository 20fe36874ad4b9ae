// SPDX-License-Identifier: MIT
// A stand-in for a runner of the DOS assembler, for the Windows tests under
// Wine, where no DOSBox runs:
//
//   fake_runner [--log FILE] [--status N] [--go FILE] [--interrupted] [ARGUMENT]...
//
// Writes the bytes of FILE (standin.log in the current folder unless given)
// to standard output and ends with status N (the number in standin.status,
// else 0). With --go it writes FILE's first line, then waits until the file
// GO exists, then writes the rest: a slow assembler. With --interrupted it
// ends after writing as a program that Ctrl-C ended does, with status
// 0xC000013A (STATUS_CONTROL_C_EXIT). Without the log it says so on standard
// error and ends with 127, as a runner whose assembler is missing. Other
// arguments (ASM.EXE MAIN.ASM) are taken as a runner takes them, and left.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

// Writes bytes to standard output at once.
static void Write(const std::string &bytes)
{
	std::fwrite(bytes.data(), 1, bytes.size(), stdout);
	std::fflush(stdout);
}

int main(int argc, char **argv)
{
#ifdef _WIN32
	_setmode(_fileno(stdout), _O_BINARY);
#endif
	std::string log = "standin.log", go;
	int status = -1;
	bool interrupted = false;
	for (int i = 1; i < argc; ++i) {
		if (std::strcmp(argv[i], "--log") == 0 && i + 1 < argc)
			log = argv[++i];
		else if (std::strcmp(argv[i], "--status") == 0 && i + 1 < argc)
			status = std::atoi(argv[++i]);
		else if (std::strcmp(argv[i], "--go") == 0 && i + 1 < argc)
			go = argv[++i];
		else if (std::strcmp(argv[i], "--interrupted") == 0)
			interrupted = true;
	}
	std::ifstream in(log, std::ios::binary);
	if (!in) {
		std::fprintf(stderr, "fake_runner: no %s: the assembler is missing\n", log.c_str());
		return 127;
	}
	std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	if (status < 0) {
		std::ifstream number("standin.status");
		if (!(number >> status))
			status = 0;
	}
	size_t cut = go.empty() ? bytes.size() : bytes.find('\n');
	cut = cut == std::string::npos ? bytes.size() : cut + (go.empty() ? 0 : 1);
	Write(bytes.substr(0, cut));
	if (!go.empty()) {
		while (!std::ifstream(go))
			std::this_thread::sleep_for(std::chrono::milliseconds(10));
		Write(bytes.substr(cut));
	}
	return interrupted ? static_cast<int>(0xC000013AU) : status;
}
