// SPDX-License-Identifier: MIT
// The lists and hovers by the path of their file, so that a URI the client
// spells otherwise (percent-encoded otherwise, a drive's letter in other
// case) still finds them.
#include "serve/published.h"
#include "serve/channel.h"
#include "serve/file_uri.h"
#include "shown/folder_listing.h"

#include <mutex>
#include <unordered_map>

namespace
{

struct Kept {
	std::string Body;
	std::vector<HoverText> Hovers;
	std::string Build; // what each hover ends with
};

} // namespace

static std::mutex KeptLock;
static std::unordered_map<std::string, Kept> ByPath;

// The key of a URI: its path (on Windows, whose names know no case, with
// ASCII letters folded: c:\x is C:\X), or the URI itself when it names
// none here.
static std::string KeyOf(std::string_view uri)
{
	std::string path;
	if (!PathOfFileUri(uri, path))
		return std::string(uri);
	if (HostFolderSeparator() == '\\')
		for (char &c : path)
			c = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 0x20) : c;
	return path;
}

void SendPublication(const std::string &uri, std::string_view body, bool cleared)
{
	std::string key = KeyOf(uri);
	std::lock_guard<std::mutex> lock(KeptLock);
	if (cleared)
		ByPath.erase(key);
	else
		ByPath[key].Body.assign(body);
	SendToClient(body);
}

void KeepHovers(const std::string &uri, std::vector<HoverText> hovers, bool first, std::string_view build)
{
	std::string key = KeyOf(uri);
	std::lock_guard<std::mutex> lock(KeptLock);
	Kept &kept = ByPath[key];
	if (first)
		kept.Hovers.clear();
	for (HoverText &hover : hovers)
		kept.Hovers.push_back(std::move(hover));
	kept.Build.assign(build);
}

void PublishAgain(std::string_view uri)
{
	std::string key = KeyOf(uri);
	std::lock_guard<std::mutex> lock(KeptLock);
	auto found = ByPath.find(key);
	if (found != ByPath.end() && !found->second.Body.empty())
		SendToClient(found->second.Body);
}

bool HoverAt(std::string_view uri, unsigned line, unsigned character, std::string &text)
{
	std::string key = KeyOf(uri);
	std::lock_guard<std::mutex> lock(KeptLock);
	auto found = ByPath.find(key);
	if (found == ByPath.end())
		return false;
	bool any = false;
	for (const HoverText &hover : found->second.Hovers) {
		if (hover.Line != line || character < hover.Start ||
		    (!hover.ToLineEnd && character > hover.End))
			continue;
		text += any ? "\n\n" : "";
		text += hover.Text;
		text += "\n\n";
		text += found->second.Build;
		any = true;
	}
	return any;
}
