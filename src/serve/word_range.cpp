// SPDX-License-Identifier: MIT
// Words found by their code points: the line and the message are read as
// code points once, each with where it begins in UTF-16 code units, and
// compared folded to lower case.
#include "serve/word_range.h"
#include "host/host_system.h"
#include "shown/code_page.h"
#include "shown/utf8.h"

#include <algorithm>

namespace
{

struct Text {
	std::vector<unsigned> Points; // folded to lower case
	std::vector<unsigned> Units;  // where each begins in UTF-16 code units; one more at the end
};

} // namespace

// A letter's lower case: ASCII and Latin-1's letters, which the code pages
// of DOS assemblers hold (ß has none other).
static unsigned Folded(unsigned c)
{
	if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
		return c + 0x20;
	return c;
}

// What a name is made of: letters, digits and _ ? @ $ . of ASCII, and the
// letters beyond it (not the signs, punctuation, box and block drawing).
static bool IsWordPoint(unsigned c)
{
	if (c < 0x80)
		return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
		       c == '_' || c == '?' || c == '@' || c == '$' || c == '.';
	return c >= 0xC0 && c != 0xD7 && c != 0xF7 && !(c >= 0x2000 && c < 0x3000) && c != 0xFFFD;
}

// The code points of UTF-8 text (a byte that is no UTF-8 as U+FFFD).
static Text Read(std::string_view utf8)
{
	Text text;
	unsigned units = 0;
	for (size_t k = 0; k < utf8.size();) {
		unsigned point = static_cast<unsigned char>(utf8[k]);
		size_t length = point < 0x80 ? 1 : Utf8SequenceAt(utf8, k, point);
		if (length == 0) {
			point = 0xFFFD;
			length = 1;
		}
		text.Points.push_back(Folded(point));
		text.Units.push_back(units);
		units += point >= 0x10000 ? 2 : 1;
		k += length;
	}
	text.Units.push_back(units);
	return text;
}

// Where the line's comment begins: its first ';' outside quotes; the line's
// end when it has none.
static size_t CommentStart(const Text &line)
{
	unsigned quote = 0;
	for (size_t k = 0; k < line.Points.size(); ++k) {
		unsigned c = line.Points[k];
		if (quote != 0) {
			quote = c == quote ? 0 : quote;
		} else if (c == '"' || c == '\'') {
			quote = c;
		} else if (c == ';') {
			return k;
		}
	}
	return line.Points.size();
}

// A text the message names: its code points from the message.
struct Named {
	size_t At, Length;
};

// The words of p[from, to) of two characters or more (a word's closing '.'
// is the sentence's, not the name's), skipping the first skip words.
static void AddWords(const std::vector<unsigned> &p, size_t from, size_t to, int skip,
                     std::vector<Named> &named)
{
	for (size_t k = from; k < to;) {
		if (!IsWordPoint(p[k])) {
			++k;
			continue;
		}
		size_t end = k;
		while (end < to && IsWordPoint(p[end]))
			++end;
		size_t last = end;
		while (last > k && p[last - 1] == '.')
			--last;
		if (skip-- <= 0 && last - k >= 2)
			named.push_back({k, last - k});
		k = end;
	}
}

// Where the kind ends: the message's first " : ", or 0 when it has none.
static size_t KindEnd(const std::vector<unsigned> &p)
{
	for (size_t k = 0; k + 3 <= p.size(); ++k)
		if (p[k] == ' ' && p[k + 1] == ':' && p[k + 2] == ' ')
			return k;
	return 0;
}

// What the message names, in the order they count: its quoted texts, then
// the words of its text behind the kind, then the kind's words behind its
// first (the level's, Fehler): the macro's name in "Fehler (INIT)".
static std::vector<Named> NamedTexts(const Text &message)
{
	std::vector<Named> named;
	const std::vector<unsigned> &p = message.Points;
	for (size_t k = 0; k < p.size(); ++k) {
		if (p[k] != '"' && p[k] != '\'')
			continue;
		size_t close = std::find(p.begin() + static_cast<long>(k) + 1, p.end(), p[k]) - p.begin();
		if (close == p.size())
			break;
		if (close > k + 1)
			named.push_back({k + 1, close - k - 1});
		k = close;
	}
	size_t kind = KindEnd(p);
	AddWords(p, kind, p.size(), 0, named);
	AddWords(p, 0, kind, 1, named);
	return named;
}

// Where the named text stands in line[from, to) as a whole word (bounded by
// no word's character on a side that is one), when it stands there exactly
// once; npos otherwise.
static size_t OnlyPlace(const Text &message, Named named, const Text &line, size_t from, size_t to)
{
	const unsigned *word = message.Points.data() + named.At;
	bool wordStarts = IsWordPoint(word[0]), wordEnds = IsWordPoint(word[named.Length - 1]);
	size_t found = std::string_view::npos;
	for (size_t k = from; k + named.Length <= to; ++k) {
		if (!std::equal(word, word + named.Length, line.Points.begin() + static_cast<long>(k)))
			continue;
		if (wordStarts && k > 0 && IsWordPoint(line.Points[k - 1]))
			continue;
		if (wordEnds && k + named.Length < line.Points.size() &&
		    IsWordPoint(line.Points[k + named.Length]))
			continue;
		if (found != std::string_view::npos)
			return std::string_view::npos;
		found = k;
	}
	return found;
}

WordRange FindWordRange(std::string_view message, std::string_view line)
{
	Text said = Read(message), source = Read(line);
	std::vector<Named> named = NamedTexts(said);
	size_t comment = CommentStart(source);
	size_t parts[2][2] = {{0, comment}, {comment, source.Points.size()}};
	for (const auto &part : parts)
		for (const Named &text : named) {
			size_t at = OnlyPlace(said, text, source, part[0], part[1]);
			if (at != std::string_view::npos)
				return {true, source.Units[at], source.Units[at + text.Length]};
		}
	return {};
}

void AppendConverted(std::string &out, std::string_view raw)
{
	char piece[1024];
	const char *in = raw.data();
	size_t left = raw.size();
	StartConversion();
	while (left > 0) {
		bool bad = false;
		const char *before = in;
		size_t n = ConvertSome(in, left, piece, sizeof piece, bad);
		out.append(piece, n);
		if (bad || (n == 0 && in == before)) {
			out += "\xEF\xBF\xBD";
			++in;
			--left;
		}
	}
	for (size_t n; (n = ConvertRest(piece, sizeof piece)) > 0;)
		out.append(piece, n);
}

void LoadSourceFile(SourceFile &file, const std::string &path)
{
	if (file.Path == path)
		return;
	file.Path = path;
	file.Readable = false;
	file.Bytes.clear();
	file.Starts.clear();
	int error = 0;
	int in = HostOpenRegularFile(path.c_str(), error);
	if (in < 0)
		return;
	unsigned char piece[65536];
	bool ok = true;
	for (;;) {
		long n = HostRead(in, piece, sizeof piece, error);
		if (n <= 0 || file.Bytes.size() + static_cast<size_t>(n) > MaxSourceBytes) {
			ok = n == 0;
			break;
		}
		file.Bytes.append(reinterpret_cast<const char *>(piece), static_cast<size_t>(n));
	}
	HostCloseInput(in);
	file.Bytes.resize(std::min(file.Bytes.size(), file.Bytes.find('\x1A')));
	if (!ok || file.Bytes.find('\0') != std::string::npos) {
		file.Bytes.clear();
		return;
	}
	file.Readable = true;
	file.Starts.push_back(0);
	for (size_t k = 0; k < file.Bytes.size(); ++k)
		if (file.Bytes[k] == '\n' && k + 1 < file.Bytes.size())
			file.Starts.push_back(k + 1);
}

bool SourceLine(const SourceFile &file, unsigned number, std::string_view &line)
{
	if (!file.Readable || number == 0 || number > file.Starts.size() || file.Bytes.empty())
		return false;
	size_t start = file.Starts[number - 1];
	size_t end = number < file.Starts.size() ? file.Starts[number] : file.Bytes.size();
	line = std::string_view(file.Bytes).substr(start, end - start);
	while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
		line.remove_suffix(1);
	return true;
}

WordRange MessageRange(const SourceFile &file, unsigned number, std::string_view text, bool words)
{
	std::string_view raw;
	if (!SourceLine(file, number, raw))
		return {};
	std::string line, message;
	AppendConverted(line, raw);
	if (words)
		message.assign(text);
	else
		AppendConverted(message, text);
	return FindWordRange(message, line);
}
