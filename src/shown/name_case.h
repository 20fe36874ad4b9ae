// SPDX-License-Identifier: MIT
// DOS names compared with the host's without regard to case, as far as the
// code page's letters reach, and the folder separators found in a DOS name.
// What it needs of the code page (its letters, the first bytes of its
// two-byte characters) is learnt the first time it is asked, for the page
// open then.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// True when a and b (UTF-8) differ at most in the case of their letters.
bool EqualButCase(std::string_view a, std::string_view b);

// A hash of a UTF-8 name that is the same for names that differ only in
// case.
std::uint64_t FoldedHash(std::string_view name);

// A hash of the bytes themselves (FNV-1a), for tables keyed by a name or a
// path as it is.
std::uint64_t BytesHash(std::string_view bytes);

// Where the next folder separator is in the stream's name raw, from the
// character start from on: a 5C, or a 2F, which DOS takes as one too. The
// second bytes of two-byte characters are stepped over (in Shift-JIS, Big5
// and GBK one may be 5C; none is 2F). npos when there is none, and always
// in a page that does not keep ASCII.
size_t FindSeparator(std::string_view raw, size_t from);
