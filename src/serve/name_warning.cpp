// SPDX-License-Identifier: MIT
// A name is looked for where the lookup put it: the path its URI names.
#include "serve/name_warning.h"
#include "shown/escape.h"

#include <cstring>
#include <filesystem>

// Whether c may stand in a DOS file name's part.
static bool DosNameByte(unsigned char c)
{
	return c > ' ' && c != 0x7F && std::strchr("\"*+,/:;<=>?[]|.\\", c) == nullptr;
}

// Whether part is an 8.3 name: 1 to 8 characters, then optionally '.' and 1
// to 3 more.
static bool DosNamePart(std::string_view part)
{
	size_t dot = part.find('.');
	std::string_view name = part.substr(0, dot);
	std::string_view extension =
	    dot == std::string_view::npos ? std::string_view() : part.substr(dot + 1);
	if (name.empty() || name.size() > 8 || extension.size() > 3 ||
	    (dot != std::string_view::npos && extension.empty()))
		return false;
	for (std::string_view piece : {name, extension})
		for (char c : piece)
			if (!DosNameByte(static_cast<unsigned char>(c)))
				return false;
	return true;
}

bool IsDosFileName(std::string_view text)
{
	if (text.size() >= 2 && text[1] == ':' && ((text[0] | 0x20) >= 'a' && (text[0] | 0x20) <= 'z'))
		text.remove_prefix(2);
	if (text.starts_with('\\'))
		text.remove_prefix(1);
	if (text.empty())
		return false;
	for (;;) {
		size_t slash = text.find('\\');
		std::string_view part = text.substr(0, slash);
		if (!(part == "." || part == ".." || DosNamePart(part)))
			return false;
		if (slash == std::string_view::npos)
			return part != "." && part != "..";
		text.remove_prefix(slash + 1);
	}
}

// Whether path names something here.
static bool Exists(const std::string &path)
{
	std::error_code error;
	return !path.empty() &&
	       std::filesystem::exists(std::filesystem::path(std::u8string(path.begin(), path.end())), error);
}

bool NowhereWarning(const DiagnosticSet &set, const std::string &dir, const std::string (&drives)[26],
                    std::string &text)
{
	for (const FileDiagnostics &file : set.Files) {
		if (!IsDosFileName(file.Raw) || Exists(file.Path))
			continue;
		text = "asmfilter-lsp: the build names ";
		AppendShown(text, file.Raw, EscapeStyle::Plain);
		text += ", which is no file here";
		if (!file.Path.empty())
			text += " (" + file.Path + ")";
		text += ": its messages show on no file";
		bool drive = file.Raw.size() >= 2 && file.Raw[1] == ':';
		int letter = drive ? (file.Raw[0] | 0x20) - 'a' : -1;
		std::string name = drive ? std::string(1, static_cast<char>('A' + letter)) : std::string();
		if (drive && drives[letter].empty())
			text += "; no folder is given for drive " + name + ": give it with --drive " + name +
			        "=DIR (initializationOptions.drive {\"" + name + "\": \"DIR\"})";
		else if (drive)
			text += "; drive " + name + ": is " + drives[letter] + ": if the assembler's " +
			        name + ": was another folder, give it with --drive " + name +
			        "=DIR (initializationOptions.drive)";
		else
			text += "; names start in " + dir +
			        ": if the assembler ran in another folder, give it with --dir DIR "
			        "(initializationOptions.dir)";
		return true;
	}
	return false;
}
