// SPDX-License-Identifier: MIT
// The shape of a DOS file name, checked byte by byte.
#include "shown/dos_name.h"

// A byte DOS takes in a name or an extension.
static bool IsNameByte(unsigned char b)
{
	if (b >= 0x80 || (b >= '0' && b <= '9') || ((b | 0x20) >= 'a' && (b | 0x20) <= 'z'))
		return true;
	for (char c : std::string_view("!#$%&'()-@^_`{}~"))
		if (b == static_cast<unsigned char>(c))
			return true;
	return false;
}

// Whether a part is a name of one to eight bytes with an optional '.' and
// up to three more.
static bool IsEightThree(std::string_view part)
{
	size_t dot = part.find('.');
	std::string_view name = part.substr(0, dot);
	std::string_view extension =
	    dot == std::string_view::npos ? std::string_view() : part.substr(dot + 1);
	if (name.empty() || name.size() > 8 || extension.size() > 3)
		return false;
	for (char c : name)
		if (!IsNameByte(static_cast<unsigned char>(c)))
			return false;
	for (char c : extension)
		if (!IsNameByte(static_cast<unsigned char>(c)))
			return false;
	return true;
}

bool IsDosFileName(std::string_view raw)
{
	if (raw.size() >= 2 && raw[1] == ':' && ((raw[0] | 0x20) >= 'a' && (raw[0] | 0x20) <= 'z'))
		raw.remove_prefix(2);
	if (!raw.empty() && (raw[0] == '\\' || raw[0] == '/'))
		raw.remove_prefix(1);
	for (;;) {
		size_t end = raw.find_first_of("\\/");
		std::string_view part = raw.substr(0, end);
		bool last = end == std::string_view::npos;
		bool folderStep = part == "." || part == "..";
		if (last)
			return !folderStep && IsEightThree(part);
		if (!folderStep && !IsEightThree(part))
			return false;
		raw.remove_prefix(end + 1);
	}
}

bool NamesNoFile(std::string_view field)
{
	return !field.empty() && !IsDosFileName(field);
}
