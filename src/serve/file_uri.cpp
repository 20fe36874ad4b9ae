// File names to URIs and back. The stream's name is shown as the decoder
// shows it on a line (the same lookup), made absolute from the workspace,
// then percent-encoded; the host's separator becomes '/'.
#include "serve/file_uri.h"
#include "shown/folder_listing.h"

static std::string Workspace;
static bool LookupStarted;

void StartUriNaming(const NameFolders &folders, bool resolve, const std::string &workspace)
{
	Workspace = workspace;
	if (resolve) {
		StartNameLookup(folders);
		LookupStarted = true;
	} else if (LookupStarted) {
		StopNameLookup();
		LookupStarted = false;
	}
}

// Windows' paths begin with a drive letter; POSIX ones with '/'.
static bool WindowsPaths()
{
	return HostFolderSeparator() == '\\';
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

// The bytes a URI's path keeps as they are: the unreserved ones and '/'.
static bool KeptInUri(unsigned char c)
{
	return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
	       c == '.' || c == '_' || c == '~' || c == '/';
}

// A Windows path's drive keeps its colon: file:///C:/x.
void AppendDiagnosticUri(std::string &out, std::string_view raw)
{
	static const char Hex[] = "0123456789ABCDEF";
	std::string shown;
	AppendFileName(shown, raw, PlainShowing);
	std::string path = AbsolutePath(Workspace, shown);
	bool windows = WindowsPaths();
	out += "file://";
	size_t start = 0;
	if (windows && path.starts_with("\\\\")) {
		start = 2; // a share: file://host/share/...
	} else if (windows) {
		out += '/';
		if (path.size() >= 2 && path[1] == ':') {
			out.append(path, 0, 2);
			start = 2;
		}
	}
	for (size_t k = start; k < path.size(); ++k) {
		unsigned char c = static_cast<unsigned char>(path[k]);
		if (windows && c == '\\')
			c = '/';
		if (KeptInUri(c)) {
			out += static_cast<char>(c);
		} else {
			char escaped[3] = {'%', Hex[c >> 4], Hex[c & 15]};
			out.append(escaped, 3);
		}
	}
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

bool PathOfFileUri(std::string_view uri, std::string &path)
{
	static constexpr std::string_view Scheme = "file://";
	if (uri.size() < Scheme.size())
		return false;
	for (size_t k = 0; k < Scheme.size(); ++k)
		if ((uri[k] | (k < 4 ? 0x20 : 0)) != Scheme[k])
			return false;
	uri.remove_prefix(Scheme.size());
	size_t slash = uri.find('/');
	std::string_view authority = uri.substr(0, slash);
	std::string_view rest = slash == std::string_view::npos ? std::string_view("/") : uri.substr(slash);
	size_t query = rest.find_first_of("?#");
	rest = rest.substr(0, query);
	bool windows = WindowsPaths();
	bool local = authority.empty() || authority == "localhost";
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
