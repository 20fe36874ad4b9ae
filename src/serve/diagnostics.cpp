// SPDX-License-Identifier: MIT
// Diagnostics as the protocol has them: a range from (line - 1, column - 1)
// to the start of the next line, so that a message without a column covers
// its line; the decoder's level as the severity; the decoder's text.
#include "serve/diagnostics.h"
#include "serve/channel.h"
#include "serve/file_uri.h"
#include "shown/escape.h"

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
	std::string uri;
	AppendDiagnosticUri(uri, raw);
	auto found = set.ByUri.find(uri);
	size_t place = set.Files.size();
	if (found == set.ByUri.end()) {
		set.ByUri.emplace(uri, place);
		set.Files.push_back(FileDiagnostics{std::move(uri), {}, 0});
	} else {
		place = found->second;
	}
	set.LastRaw.assign(raw.data(), raw.size());
	set.LastFile = place;
	set.AnyFile = true;
	return set.Files[place];
}

// Appends a range over a whole line from character, lines counted from 0.
static void AppendRange(std::string &out, unsigned line, unsigned character)
{
	out += "{\"start\":{\"line\":";
	AppendNumber(out, line);
	out += ",\"character\":";
	AppendNumber(out, character);
	out += "},\"end\":{\"line\":";
	AppendNumber(out, static_cast<long long>(line) + 1);
	out += ",\"character\":0}}";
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

void AddDiagnostic(const ShownMessage &message, void *context)
{
	DiagnosticSet &set = *static_cast<DiagnosticSet *>(context);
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
	FileDiagnostics &file = FileOf(set, message.File);
	if (file.Messages.size() == MaxDiagnosticsPerFile) {
		++file.More;
		return;
	}
	file.Messages.push_back(
	    StoredMessage{KeepText(set, message.Text), static_cast<unsigned>(message.Text.size()),
	                  static_cast<unsigned short>(message.Line),
	                  static_cast<unsigned short>(message.Column), message.Level, message.OwnWords});
}

// Appends one diagnostic: its range, severity, source and text.
static void AppendDiagnostic(std::string &out, const StoredMessage &message)
{
	out += "{\"range\":";
	unsigned line = message.Line > 0 ? message.Line - 1u : 0u;
	unsigned column = message.Column > 0 && message.Column != NoColumn ? message.Column - 1u : 0u;
	AppendRange(out, line, column);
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

// The body of each publication, kept for the next one so that its room is
// made once.
static std::string Body;

// One publishDiagnostics message for uri with the messages given.
static void Publish(std::string_view uri, const std::vector<StoredMessage> &messages, size_t more)
{
	std::string &body = Body;
	body.clear();
	body += "{\"jsonrpc\":\"2.0\",\"method\":\"textDocument/publishDiagnostics\",\"params\":{\"uri\":\"";
	body += uri;
	body += "\",\"diagnostics\":[";
	for (size_t k = 0; k < messages.size(); ++k) {
		if (k > 0)
			body += ',';
		AppendDiagnostic(body, messages[k]);
	}
	if (more > 0) {
		body += messages.empty() ? "" : ",";
		body += "{\"range\":";
		AppendRange(body, 0, 0);
		body += ",\"severity\":3,\"source\":\"asmfilter\",\"message\":\"";
		AppendNumber(body, static_cast<long long>(more));
		body += more == 1 ? " more message of this file is not shown"
		                  : " more messages of this file are not shown";
		body += " (at most ";
		AppendNumber(body, MaxDiagnosticsPerFile);
		body += " a file)\"}";
	}
	body += "]}}";
	SendToClient(body);
}

void PublishDiagnostics(const DiagnosticSet &set, std::vector<std::string> &published)
{
	static const std::vector<StoredMessage> NoMessages;
	for (const FileDiagnostics &file : set.Files)
		Publish(file.Uri, file.Messages, file.More);
	for (const std::string &uri : published)
		if (set.ByUri.find(uri) == set.ByUri.end())
			Publish(uri, NoMessages, 0);
	published.clear();
	for (const FileDiagnostics &file : set.Files)
		published.push_back(file.Uri);
}
