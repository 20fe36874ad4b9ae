// SPDX-License-Identifier: MIT
// The DOS command line: converted into the program's code page with the
// host's converter (the one that shows the program's texts, run the other
// way), and checked byte by byte.
#include "dosbox/dos_command.h"

#include "dosbox/host_paths.h"
#include "shown/code_page.h"

#include <filesystem>
#include <map>

// A character's UTF-8 bytes mapped to its bytes in the code page; filled
// once, for the characters beyond ASCII.
static std::map<std::string, std::string> Bytes;
static bool Identity; // the page is UTF-8 itself
static bool TableMade;

// The code page converted byte by byte (and pair by pair, for a byte that
// begins a character of two) to UTF-8, read backwards.
static void MakeTable()
{
	TableMade = true;
	char out[64];
	size_t length = 0;
	const std::string euro = "\xE2\x82\xAC";
	if (ConvertWhole(euro, out, sizeof out, length) && std::string(out, length) == euro) {
		Identity = true;
		return;
	}
	for (int b = 0x80; b < 0x100; ++b) {
		std::string one(1, static_cast<char>(b));
		if (ConvertWhole(one, out, sizeof out, length) && length > 0) {
			Bytes.emplace(std::string(out, length), one);
			continue;
		}
		for (int t = 0x40; t < 0xFF; ++t) {
			std::string two = one + static_cast<char>(t);
			if (ConvertWhole(two, out, sizeof out, length) && length > 0)
				Bytes.emplace(std::string(out, length), two);
		}
	}
}

bool OpenDosCodePage(const std::string &name, std::string &error)
{
	if (!OpenCodePage(name.c_str())) {
		error = "unknown encoding " + name;
		return false;
	}
	if (!CodePageKeepsAscii()) {
		error = "the encoding " + name + " is no DOS code page (it writes ASCII otherwise)";
		return false;
	}
	return true;
}

// The length of the UTF-8 character that begins with b (1 for a byte that
// begins none).
static size_t CharacterLength(unsigned char b)
{
	return b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
}

bool InDosCodePage(const std::string &text, std::string &bytes)
{
	bytes.clear();
	for (size_t k = 0; k < text.size();) {
		unsigned char b = static_cast<unsigned char>(text[k]);
		if (b < 0x80) {
			bytes += text[k++];
			continue;
		}
		if (!TableMade)
			MakeTable();
		size_t n = CharacterLength(b);
		std::string character = text.substr(k, n);
		if (Identity) {
			bytes += character;
		} else {
			auto found = Bytes.find(character);
			if (found == Bytes.end())
				return false;
			bytes += found->second;
		}
		k += n;
	}
	return true;
}

// Joins the words with single spaces, each after a space when leading.
static std::string Joined(std::vector<std::string>::const_iterator from,
                          std::vector<std::string>::const_iterator to, bool leading)
{
	std::string text;
	for (auto word = from; word != to; ++word) {
		if (leading || word != from)
			text += ' ';
		text += *word;
	}
	return text;
}

bool MakeDosCommandLine(const std::vector<std::string> &command, const std::string &encoding,
                        std::string &line, std::string &error)
{
	std::string given = Joined(command.begin(), command.end(), false);
	if (!InDosCodePage(given, line)) {
		error = "the command line cannot be written in " + encoding + ": " + given;
		return false;
	}
	if (line.find_first_of("<>|") != std::string::npos) {
		error =
		    "the DOS command line cannot hold < > or | (its output is redirected already): " + given;
		return false;
	}
	size_t quotes = 0;
	for (char c : line) {
		unsigned char b = static_cast<unsigned char>(c);
		quotes += c == '"';
		if (b < 0x20 || b == 0x7F) {
			error = "the DOS command line cannot hold control characters";
			return false;
		}
	}
	// DOSBox's shell reads an open double quote to the end of the line, and
	// the redirection with it.
	if (quotes % 2 != 0) {
		error = "the DOS command line cannot hold a double quote that is not closed: " + given;
		return false;
	}
	std::string tail;
	InDosCodePage(Joined(command.begin() + 1, command.end(), true), tail);
	if (tail.size() > 126) {
		error = "the arguments are too long: DOS passes at most 126 bytes of them";
		return false;
	}
	return true;
}

// ASCII letters in upper case, as DOS compares names.
static std::string Upper(std::string text)
{
	for (char &c : text)
		if (c >= 'a' && c <= 'z')
			c = static_cast<char>(c - 'a' + 'A');
	return text;
}

// The entry of the host folder that DOS calls name, or an empty path.
static std::filesystem::path EntryOf(const std::filesystem::path &folder, const std::string &name)
{
	std::error_code failure;
	std::string wanted = Upper(name);
	for (const auto &entry : std::filesystem::directory_iterator(folder, failure))
		if (Upper(TextOf(entry.path().filename())) == wanted)
			return entry.path();
	return {};
}

std::string BatchFileOf(const std::string &program, const std::string &root, const std::vector<Mount> &mounts)
{
	size_t cut = program.find_last_of("\\:");
	std::string base = cut == std::string::npos ? program : program.substr(cut + 1);
	if (base.empty() || base.find('.') != std::string::npos)
		return {};
	std::string path = program.substr(0, program.size() - base.size());
	char drive = 'C';
	if (path.size() >= 2 && path[1] == ':') {
		drive = Upper(path.substr(0, 1))[0];
		path = path.substr(2);
	}
	std::filesystem::path folder;
	if (drive == 'C')
		folder = PathOf(root);
	for (const Mount &mount : mounts)
		if (mount.Letter == drive)
			folder = PathOf(mount.Folder);
	if (folder.empty())
		return {};
	size_t start = 0;
	while (start < path.size()) {
		size_t end = path.find('\\', start);
		if (end == std::string::npos)
			end = path.size();
		if (end > start) {
			folder = EntryOf(folder, path.substr(start, end - start));
			if (folder.empty())
				return {};
		}
		start = end + 1;
	}
	for (const char *extension : {".COM", ".EXE", ".BAT"}) {
		std::filesystem::path entry = EntryOf(folder, base + extension);
		std::error_code failure;
		if (entry.empty() || !std::filesystem::is_regular_file(entry, failure))
			continue;
		return std::string(extension) == ".BAT" ? TextOf(entry) : std::string();
	}
	return {};
}
