// SPDX-License-Identifier: MIT
// File names to URIs, by the decoder's own lookup and URIs, and the
// workspace's URI back to its path.
#include "serve/file_uri.h"
#include "host/host_system.h"
#include "shown/file_name.h"
#include "shown/folder_listing.h"

#include <filesystem>

// Windows' paths begin with a drive letter; POSIX ones with '/'.
static bool WindowsPaths()
{
	return HostFolderSeparator() == '\\';
}

// The workspace as the client names it, and as the system spells it.
static std::string GivenWorkspace, SpeltWorkspace;

bool StartUriNaming(const NameFolders &folders, const std::string &workspace, std::string &problem)
{
	GivenWorkspace = workspace;
	std::error_code error;
	std::u8string spelt =
	    std::filesystem::canonical(
	        std::filesystem::path(std::u8string(workspace.begin(), workspace.end())), error)
	        .u8string();
	SpeltWorkspace = error ? workspace : std::string(spelt.begin(), spelt.end());
	StopNameLookup();
	NameFolderTrouble trouble;
	if (StartNameLookup(folders, trouble))
		return true;
	bool isWorkspace = trouble.Option != nullptr && folders.Dir != nullptr &&
	                   trouble.Folder == folders.Dir && GivenWorkspace == folders.Dir;
	if (trouble.Option == nullptr)
		problem = "cannot find the current folder";
	else if (isWorkspace)
		problem = "the workspace folder '" + GivenWorkspace + "'";
	else
		problem = std::string(trouble.Option) + " '" + trouble.Folder + "'";
	problem += std::string(": ") + HostErrorText(trouble.Error);
	return false;
}

void NameDiagnosticFile(std::string_view raw, std::string &uri, std::string &path)
{
	uri.clear();
	path.clear();
	AppendFileUri(uri, raw, false);
	if (!PathOfFileUri(uri, path)) {
		path.clear();
		return;
	}
	if (SpeltWorkspace == GivenWorkspace)
		return;
	char separator = HostFolderSeparator();
	bool inside = path.starts_with(SpeltWorkspace) &&
	              (path.size() == SpeltWorkspace.size() || path[SpeltWorkspace.size()] == separator ||
	               SpeltWorkspace.back() == separator);
	if (!inside)
		return;
	path = GivenWorkspace + path.substr(SpeltWorkspace.size());
	uri.clear();
	AppendPathFileUri(uri, path);
}

bool IsAbsolutePath(std::string_view path)
{
	if (!WindowsPaths())
		return !path.empty() && path.front() == '/';
	bool drive = path.size() >= 3 && ((path[0] | 0x20) >= 'a' && (path[0] | 0x20) <= 'z') &&
	             path[1] == ':' && (path[2] == '\\' || path[2] == '/');
	return drive || path.starts_with("\\\\");
}

std::string AbsolutePath(const std::string &folder, const std::string &path)
{
	if (IsAbsolutePath(path) || folder.empty())
		return path;
	char separator = HostFolderSeparator();
	std::string joined = folder;
	if (joined.back() != separator && joined.back() != '/')
		joined += separator;
	return joined + path;
}

static int HexValue(char c)
{
	if (c >= '0' && c <= '9')
		return c - '0';
	c = static_cast<char>(c | 0x20);
	return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// %HH decoded; a '%' not followed by two hexadecimal digits is kept.
static std::string PercentDecoded(std::string_view text)
{
	std::string out;
	for (size_t k = 0; k < text.size(); ++k) {
		int high = k + 2 < text.size() && text[k] == '%' ? HexValue(text[k + 1]) : -1;
		int low = high >= 0 ? HexValue(text[k + 2]) : -1;
		if (low < 0) {
			out += text[k];
			continue;
		}
		out += static_cast<char>(high * 16 + low);
		k += 2;
	}
	return out;
}

// Whether a and b are the same but for the case of ASCII letters, as a URI's
// host is compared.
static bool EqualAsciiIgnoringCase(std::string_view a, std::string_view b)
{
	if (a.size() != b.size())
		return false;
	for (size_t k = 0; k < a.size(); ++k)
		if ((a[k] >= 'A' && a[k] <= 'Z' ? a[k] | 0x20 : a[k]) !=
		    (b[k] >= 'A' && b[k] <= 'Z' ? b[k] | 0x20 : b[k]))
			return false;
	return true;
}

// A file: URI names its path in one of RFC 8089's forms: "file:/p" (no
// authority), "file:///p" (an empty one) or "file://host/p".
bool PathOfFileUri(std::string_view uri, std::string &path)
{
	static constexpr std::string_view Scheme = "file:";
	if (uri.size() < Scheme.size())
		return false;
	for (size_t k = 0; k < Scheme.size(); ++k)
		if ((uri[k] | (k < 4 ? 0x20 : 0)) != Scheme[k])
			return false;
	uri.remove_prefix(Scheme.size());
	std::string_view authority;
	if (uri.starts_with("//")) {
		uri.remove_prefix(2);
		size_t slash = uri.find('/');
		authority = uri.substr(0, slash);
		uri = slash == std::string_view::npos ? std::string_view("/") : uri.substr(slash);
	} else if (!uri.starts_with("/")) {
		return false;
	}
	std::string_view rest = uri;
	size_t query = rest.find_first_of("?#");
	rest = rest.substr(0, query);
	bool windows = WindowsPaths();
	bool local = authority.empty() || EqualAsciiIgnoringCase(authority, "localhost");
	if (!local && !windows)
		return false;
	std::string decoded = PercentDecoded(rest);
	if (windows) {
		for (char &c : decoded)
			c = c == '/' ? '\\' : c;
		// "\C:\x" is the drive's path; a host makes a share "\\host\x".
		if (!local)
			decoded = "\\\\" + PercentDecoded(authority) + decoded;
		else if (decoded.size() >= 3 && decoded[2] == ':')
			decoded.erase(0, 1);
	}
	while (decoded.size() > 1 && decoded.back() == HostFolderSeparator() &&
	       !(windows && decoded.size() == 3 && decoded[1] == ':'))
		decoded.pop_back();
	path = decoded;
	return !path.empty();
}
