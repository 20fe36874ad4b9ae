// SPDX-License-Identifier: MIT
// A name is looked for where the lookup put it: the path its URI names.
#include "serve/name_warning.h"
#include "shown/dos_name.h"
#include "shown/escape.h"

#include <cstring>
#include <filesystem>

// Whether path names something here.
static bool Exists(const std::string &path)
{
	// The overload of exists that takes an error code returns false when the lookup fails, where
	// the other would throw, so a path that cannot be looked up counts as not there.
	std::error_code error;
	return !path.empty() &&
	       std::filesystem::exists(std::filesystem::path(std::u8string(path.begin(), path.end())), error);
}

bool NowhereWarning(const DiagnosticSet &set, const std::string &dir, const std::string (&drives)[26],
                    std::string &text)
{
	for (const FileDiagnostics &file : set.Files) {
		// A name that is not in DOS form is passed over even when its file is missing. An empty
		// Path never exists, so it gets the warning, without the part in parentheses.
		if (!IsDosFileName(file.Raw) || Exists(file.Path))
			continue;
		text = "asmfilter-lsp: the build names ";
		AppendShown(text, file.Raw, EscapeStyle::Plain);
		text += ", which is no file here";
		if (!file.Path.empty())
			text += " (" + file.Path + ")";
		text += ": its messages show on no file";
		bool drive = file.Raw.size() >= 2 && file.Raw[1] == ':';
		// Setting bit 0x20 folds the letter's case: for C:\X, 'C' (0x43) becomes 'c' (0x63), less
		// 'a' gives 2, so drives[2] is read and name is "C" again. The index stays within 0 to 25
		// only for an ASCII letter.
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
