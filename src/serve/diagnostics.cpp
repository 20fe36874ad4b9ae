// Diagnostics as the protocol has them: a range from (line - 1, column - 1)
// to the start of the next line, so that a message without a column covers
// its line; the decoder's level as the severity; the decoder's text.
#include "serve/diagnostics.h"
#include "serve/channel.h"
#include "serve/file_uri.h"
#include "shown/escape.h"

#include <algorithm>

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
		set.Files.push_back(FileDiagnostics{std::move(uri), {}, 0, 0});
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
	AppendJsonNumber(out, line);
	out += ",\"character\":";
	AppendJsonNumber(out, character);
	out += "},\"end\":{\"line\":";
	AppendJsonNumber(out, static_cast<long long>(line) + 1);
	out += ",\"character\":0}}";
}

void AddDiagnostic(DiagnosticSet &set, const BuildMessage &message)
{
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
	if (file.Count == MaxDiagnosticsPerFile) {
		++file.More;
		return;
	}
	std::string &out = file.Items;
	if (file.Count++ > 0)
		out += ',';
	out += "{\"range\":";
	unsigned line = message.Line > 0 ? message.Line - 1 : 0;
	unsigned column = message.Column > 0 && message.Column != NoColumn ? message.Column - 1 : 0;
	AppendRange(out, line, column);
	out += ",\"severity\":";
	AppendJsonNumber(out, SeverityOf(message.Level));
	out += ",\"source\":\"asmfilter\",\"message\":\"";
	AppendShown(out, message.Text, EscapeStyle::Json);
	out += "\"}";
}

// One publishDiagnostics message for uri with the items given.
static void Publish(std::string_view uri, std::string_view items, size_t more)
{
	std::string body =
	    "{\"jsonrpc\":\"2.0\",\"method\":\"textDocument/publishDiagnostics\",\"params\":{\"uri\":\"";
	body += uri;
	body += "\",\"diagnostics\":[";
	body += items;
	if (more > 0) {
		body += items.empty() ? "" : ",";
		body += "{\"range\":";
		AppendRange(body, 0, 0);
		body += ",\"severity\":3,\"source\":\"asmfilter\",\"message\":\"";
		AppendJsonNumber(body, static_cast<long long>(more));
		body += more == 1 ? " more message of this file is not shown"
		                  : " more messages of this file are not shown";
		body += " (at most ";
		AppendJsonNumber(body, MaxDiagnosticsPerFile);
		body += " a file)\"}";
	}
	body += "]}}";
	SendToClient(body);
}

void PublishDiagnostics(const DiagnosticSet &set, std::vector<std::string> &published)
{
	for (const FileDiagnostics &file : set.Files)
		Publish(file.Uri, file.Items, file.More);
	for (const std::string &uri : published)
		if (set.ByUri.find(uri) == set.ByUri.end())
			Publish(uri, {}, 0);
	published.clear();
	for (const FileDiagnostics &file : set.Files)
		published.push_back(file.Uri);
}
