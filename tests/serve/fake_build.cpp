// SPDX-License-Identifier: MIT
// A build for the language server's tests, for Linux and Windows alike:
//
//   fake_build [--count FILE] [--sleep MS] [--errors TEXT] [--child FILE]
//              [--pause MS] [--status N] OUTPUT
//
// Adds "start" to FILE, says TEXT on standard error, waits MS
// milliseconds, writes the bytes of OUTPUT to standard output, adds "end"
// to FILE and ends with status N (3 unless given, as an assembler that found
// errors). With --pause it writes OUTPUT a line at a time (up to each LF),
// waiting MS milliseconds after each but the last. With --child it first
// starts a copy of itself that touches FILE every 100 ms for a minute: a
// process of the build that the server must end with it.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <process.h>
#else
#include <unistd.h>
#endif

static void Note(const char *file, const char *what)
{
	if (file == nullptr)
		return;
	std::ofstream out(file, std::ios::app);
	out << what << "\n";
}

// Touches file every 100 ms for a minute.
static int Heartbeat(const char *file)
{
	for (int k = 0; k < 600; ++k) {
		std::ofstream(file, std::ios::trunc) << k << "\n";
		std::this_thread::sleep_for(std::chrono::milliseconds(100));
	}
	return 0;
}

// Starts a copy of this program beating into file, without waiting for it.
static void StartChild(const char *self, const char *file)
{
#ifdef _WIN32
	_spawnl(_P_NOWAIT, self, self, "--beat", file, nullptr);
#else
	if (fork() == 0) {
		execl(self, self, "--beat", file, static_cast<char *>(nullptr));
		_exit(127);
	}
#endif
}

int main(int argc, char **argv)
{
	const char *count = nullptr, *errors = nullptr, *child = nullptr, *output = nullptr;
	int sleep = 0, pause = -1, status = 3;
	for (int i = 1; i < argc; ++i) {
		if (std::strcmp(argv[i], "--beat") == 0 && i + 1 < argc)
			return Heartbeat(argv[i + 1]);
		if (std::strcmp(argv[i], "--count") == 0 && i + 1 < argc)
			count = argv[++i];
		else if (std::strcmp(argv[i], "--sleep") == 0 && i + 1 < argc)
			sleep = std::atoi(argv[++i]);
		else if (std::strcmp(argv[i], "--pause") == 0 && i + 1 < argc)
			pause = std::atoi(argv[++i]);
		else if (std::strcmp(argv[i], "--status") == 0 && i + 1 < argc)
			status = std::atoi(argv[++i]);
		else if (std::strcmp(argv[i], "--errors") == 0 && i + 1 < argc)
			errors = argv[++i];
		else if (std::strcmp(argv[i], "--child") == 0 && i + 1 < argc)
			child = argv[++i];
		else
			output = argv[i];
	}
#ifdef _WIN32
	_setmode(1, _O_BINARY);
#endif
	Note(count, "start");
	if (child != nullptr)
		StartChild(argv[0], child);
	if (errors != nullptr)
		std::fprintf(stderr, "%s\n", errors);
	std::fflush(stderr);
	std::this_thread::sleep_for(std::chrono::milliseconds(sleep));
	if (output != nullptr) {
		std::ifstream in(output, std::ios::binary);
		std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
		for (size_t at = 0; at < bytes.size();) {
			size_t lineEnd = pause < 0 ? std::string::npos : bytes.find('\n', at);
			size_t n = lineEnd == std::string::npos ? bytes.size() - at : lineEnd + 1 - at;
			std::fwrite(bytes.data() + at, 1, n, stdout);
			std::fflush(stdout);
			at += n;
			if (pause >= 0 && at < bytes.size())
				std::this_thread::sleep_for(std::chrono::milliseconds(pause));
		}
	}
	Note(count, "end");
	return status;
}
