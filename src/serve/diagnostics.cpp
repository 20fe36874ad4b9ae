// SPDX-License-Identifier: MIT
// Diagnostics as the protocol has them: a range from (line - 1, column - 1)
// to the start of the next line, so that a message without a column covers
// its line, unless it names a word of that line, which its range then
// covers; the decoder's level as the severity; the decoder's text.
#include "serve/diagnostics.h"
#include "decode/form.h"
#include "serve/channel.h"
#include "serve/file_uri.h"
#include "serve/published.h"
#include "shown/escape.h"
#include "shown/file_name.h"

#include <algorithm>
#include <cstring>

// The filter's "no particular column".
static constexpr unsigned NoColumn = 256;

// The protocol's severities.
static int SeverityOf(Level level)
{
	switch (level) {
	case Level::Error:
		return 1;
	case Level::Warning:
		return 2;
	case Level::Note:
		return 3;
	}
	return 1;
}

// The file a name means: the last one again (messages follow their file
// record), or found by its URI, or a new one.
static FileDiagnostics &FileOf(DiagnosticSet &set, std::string_view raw)
{
	if (set.AnyFile && raw == set.LastRaw)
		return set.Files[set.LastFile];
	std::string uri, path;
	NameDiagnosticFile(raw, uri, path);
	auto found = set.ByUri.find(uri);
	size_t place = set.Files.size();
	if (found == set.ByUri.end()) {
		set.ByUri.emplace(uri, place);
		FileDiagnostics file;
		file.Uri = std::move(uri);
		file.Path = std::move(path);
		file.Raw.assign(raw.data(), raw.size());
		set.Files.push_back(std::move(file));
	} else {
		place = found->second;
	}
	set.LastRaw.assign(raw.data(), raw.size());
	set.LastFile = place;
	set.AnyFile = true;
	return set.Files[place];
}

// Appends a range over a whole line from character, lines counted from 0;
// or, with word found, over the word's columns.
static void AppendRange(std::string &out, unsigned line, unsigned character, WordRange word = {})
{
	out += "{\"start\":{\"line\":";
	AppendNumber(out, line);
	out += ",\"character\":";
	AppendNumber(out, word.Found ? word.Start : character);
	out += "},\"end\":{\"line\":";
	AppendNumber(out, static_cast<long long>(line) + (word.Found ? 0 : 1));
	out += ",\"character\":";
	AppendNumber(out, word.Found ? word.End : 0);
	out += "}}";
}

// The range of a message without a column: the word it names in its source
// line, read from the file once for all its messages (within the bounds of
// what is loaded in all).
static WordRange RangeOf(DiagnosticSet &set, FileDiagnostics &file, const ShownMessage &message)
{
	if (message.Line == 0 || (message.Column != 0 && message.Column != NoColumn) || file.Path.empty())
		return {};
	if (file.Source == nullptr) {
		file.Source = std::make_unique<SourceFile>();
		if (set.SourceBytes + MaxSourceBytes <= MaxSourceBytesInAll) {
			LoadSourceFile(*file.Source, file.Path);
			set.SourceBytes += file.Source->Bytes.size();
		}
	}
	return MessageRange(*file.Source, message.Line, message.Text, message.OwnWords);
}

// Keeps a text's bytes in the store; a text never spans two blocks (the
// reader's longest is far shorter than one).
static const char *KeepText(DiagnosticSet &set, std::string_view text)
{
	if (text.size() > TextBlockSize - set.BlockUsed) {
		set.Blocks.push_back(std::make_unique<char[]>(std::max(TextBlockSize, text.size())));
		set.BlockUsed = 0;
	}
	char *kept = set.Blocks.back().get() + set.BlockUsed;
	if (!text.empty())
		std::memcpy(kept, text.data(), text.size());
	set.BlockUsed += text.size();
	return kept;
}

// A summary line as the lines form shows it, kept for the build's log.
static void KeepSummary(DiagnosticSet &set, const ShownMessage &message)
{
	if (set.Summary.size() == MaxSummaryLines) {
		++set.SummaryLeftOut;
		return;
	}
	std::string line;
	AppendFileName(line, message.File, PlainShowing);
	AppendLineAfterFile(line, message);
	if (!line.empty() && line.back() == '\n')
		line.pop_back();
	set.Summary.push_back(std::move(line));
}

void AddDiagnostic(const ShownMessage &message, void *context)
{
	DiagnosticSet &set = *static_cast<DiagnosticSet *>(context);
	if (IsSummary(message)) {
		KeepSummary(set, message);
		return;
	}
	switch (message.Level) {
	case Level::Error:
		++set.Errors;
		break;
	case Level::Warning:
		++set.Warnings;
		break;
	case Level::Note:
		++set.Notes;
		break;
	}
	// Past the bounds over all files nothing more is kept, not even a new
	// file's name.
	size_t bytes = message.Text.size() + set.Console.size();
	if (set.Kept >= MaxDiagnosticsInAll || bytes > MaxTextBytesInAll - set.TextBytes) {
		++set.LeftOutInAll;
		return;
	}
	FileDiagnostics *file = &FileOf(set, message.File);
	if (file->Messages.size() == MaxDiagnosticsPerFile) {
		++file->More;
		file->Changed = true;
		return;
	}
	StoredMessage stored{};
	stored.Text = KeepText(set, message.Text);
	stored.TextLength = static_cast<unsigned>(message.Text.size());
	stored.Console = set.Console.data() == nullptr ? nullptr : KeepText(set, set.Console);
	stored.ConsoleLength = static_cast<unsigned>(set.Console.size());
	stored.Line = static_cast<unsigned short>(message.Line);
	stored.Column = static_cast<unsigned short>(message.Column);
	stored.Level = message.Level;
	stored.Words = message.OwnWords;
	stored.Range = RangeOf(set, *file, message);
	file->Messages.push_back(stored);
	file->Changed = true;
	++set.Kept;
	set.TextBytes += bytes;
}

bool AnyDiagnostic(const DiagnosticSet &set)
{
	return set.Errors + set.Warnings + set.Notes > 0;
}

// Appends one diagnostic: its range, severity, source and text.
static void AppendDiagnostic(std::string &out, const StoredMessage &message)
{
	out += "{\"range\":";
	unsigned line = message.Line > 0 ? message.Line - 1u : 0u;
	unsigned column = message.Column > 0 && message.Column != NoColumn ? message.Column - 1u : 0u;
	AppendRange(out, line, column, message.Range);
	out += ",\"severity\":";
	AppendNumber(out, SeverityOf(message.Level));
	out += ",\"source\":\"asmfilter\",\"message\":\"";
	std::string_view text(message.Text, message.TextLength);
	if (message.Words)
		AppendJsonWords(out, text);
	else
		AppendShown(out, text, EscapeStyle::Json);
	out += "\"}";
}

// Appends a note at the top of a file, after its diagnostics.
static void AppendNote(std::string &body, bool first, size_t count, const char *oneText, const char *manyText,
                       size_t bound, const char *where)
{
	body += first ? "" : ",";
	body += "{\"range\":";
	AppendRange(body, 0, 0);
	body += ",\"severity\":3,\"source\":\"asmfilter\",\"message\":\"";
	AppendNumber(body, static_cast<long long>(count));
	body += count == 1 ? oneText : manyText;
	body += " (at most ";
	AppendNumber(body, static_cast<long long>(bound));
	body += where;
	body += ")\"}";
}

// The body of each publication, kept for the next one so that its room is
// made once.
static std::string Body;

// One publishDiagnostics message for a file; the first file of the set also
// says what the bounds over all files left out.
static void Publish(const DiagnosticSet &set, const FileDiagnostics &file)
{
	std::string &body = Body;
	body.clear();
	body += "{\"jsonrpc\":\"2.0\",\"method\":\"textDocument/publishDiagnostics\",\"params\":{\"uri\":\"";
	body += file.Uri;
	body += "\",\"diagnostics\":[";
	for (size_t k = 0; k < file.Messages.size(); ++k) {
		if (k > 0)
			body += ',';
		AppendDiagnostic(body, file.Messages[k]);
	}
	bool first = file.Messages.empty();
	if (file.More > 0) {
		AppendNote(body, first, file.More, " more message of this file is not shown",
		           " more messages of this file are not shown", MaxDiagnosticsPerFile, " a file");
		first = false;
	}
	if (&file == &set.Files.front() && set.LeftOutInAll > 0)
		AppendNote(body, first, set.LeftOutInAll, " more message of this build is not shown",
		           " more messages of this build are not shown", MaxDiagnosticsInAll,
		           " and 4 MiB of text in all");
	body += "]}}";
	SendPublication(file.Uri, body, false);
}

// An empty list for uri.
static void Clear(std::string_view uri)
{
	std::string &body = Body;
	body.clear();
	body += "{\"jsonrpc\":\"2.0\",\"method\":\"textDocument/publishDiagnostics\",\"params\":{\"uri\":\"";
	body += uri;
	body += "\",\"diagnostics\":[]}}";
	SendPublication(std::string(uri), body, true);
}

// The text a hover shows for a message: the assembler's console line it
// came from (its lines, when LF alone split it), or the message's text when
// the build wrote the stream.
static std::string HoverTextOf(const StoredMessage &message)
{
	std::string text;
	if (message.Console != nullptr) {
		std::string_view line(message.Console, message.ConsoleLength);
		while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
			line.remove_suffix(1);
		AppendConverted(text, line);
	} else if (message.Words) {
		text.assign(message.Text, message.TextLength);
	} else {
		AppendConverted(text, std::string_view(message.Text, message.TextLength));
	}
	for (char &c : text)
		c = c == '\r' ? '\n' : c;
	return text;
}

// Keeps the hovers of a file's diagnostics not kept yet, at their ranges,
// and build for them all: a file's messages only grow during a build, so
// each hover is made once.
static void KeepHoversOf(FileDiagnostics &file, std::string_view build)
{
	std::vector<HoverText> hovers;
	hovers.reserve(file.Messages.size() - file.Hovers);
	for (size_t k = file.Hovers; k < file.Messages.size(); ++k) {
		const StoredMessage &message = file.Messages[k];
		HoverText hover{};
		hover.Line = message.Line > 0 ? message.Line - 1u : 0u;
		hover.Start = message.Range.Found                                ? message.Range.Start
		              : message.Column > 0 && message.Column != NoColumn ? message.Column - 1u
		                                                                 : 0u;
		hover.End = message.Range.End;
		hover.ToLineEnd = !message.Range.Found;
		hover.Text = HoverTextOf(message);
		hovers.push_back(std::move(hover));
	}
	KeepHovers(file.Uri, std::move(hovers), file.Hovers == 0, build);
	file.Hovers = file.Messages.size();
}

// The first file carries the note of what the bounds over all files left
// out: it changes whenever that count does.
static size_t LeftOutPublished;

void PublishChanged(DiagnosticSet &set)
{
	if (!set.Files.empty() && set.LeftOutInAll != LeftOutPublished) {
		set.Files.front().Changed = true;
		LeftOutPublished = set.LeftOutInAll;
	}
	for (FileDiagnostics &file : set.Files) {
		if (!file.Changed)
			continue;
		if (!set.Build.empty())
			KeepHoversOf(file, set.Build);
		Publish(set, file);
		file.Changed = false;
	}
}

void PublishDiagnostics(DiagnosticSet &set, std::vector<std::string> &published, std::string_view build)
{
	// Every hover now says how the build ended.
	for (FileDiagnostics &file : set.Files)
		KeepHoversOf(file, build);
	set.Build.clear();
	PublishChanged(set);
	LeftOutPublished = 0;
	for (const std::string &uri : published)
		if (set.ByUri.find(uri) == set.ByUri.end())
			Clear(uri);
	published.clear();
	for (FileDiagnostics &file : set.Files) {
		published.push_back(file.Uri);
		file.Source.reset();
	}
	set.SourceBytes = 0;
}
