// SPDX-License-Identifier: MIT
// Host paths as the runner holds them: UTF-8 text, turned into the system's
// paths (UTF-16 on Windows) only where a file is opened.
#pragma once

#include <filesystem>
#include <string>

// The path the UTF-8 text names.
inline std::filesystem::path PathOf(const std::string &text)
{
	return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

// The path as UTF-8 text.
inline std::string TextOf(const std::filesystem::path &path)
{
	std::u8string text = path.u8string();
	return std::string(text.begin(), text.end());
}
