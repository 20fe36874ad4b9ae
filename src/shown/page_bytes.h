// SPDX-License-Identifier: MIT
// What each byte of the code page gives when it stands alone, learnt from the
// converter the first time it is asked and kept until another page is opened.
// Both the escaping (a byte that is a control character) and the name lookup
// (the page's letters, its two-byte characters) ask it.
#pragma once

#include <cstddef>

// No code point: the byte does not convert on its own (the first byte of a
// two-byte character, or a byte the page does not use).
inline constexpr unsigned NoCodePoint = 0xFFFFFFFFu;

struct PageBytes {
	// The code point each byte converts to on its own, or NoCodePoint.
	unsigned Alone[256];
	// Whether a line shows the byte as the stream's byte rather than as what
	// it converts to: it converts on its own to a control character (00 to
	// 1F, 7F, 80 to 9F), other than the ASCII control of its own value, whose
	// escape would read as other bytes.
	bool ShownAsItself[256];
	// Some byte from 80 on does not convert on its own: the page has
	// characters of more than one byte (Shift-JIS, GBK, EUC, UTF-8, ...).
	bool LongCharacters;
};

// Forgets what was learnt; each OpenCodePage calls it.
void ForgetPageBytes();

// Changes each time what was learnt is forgotten, so that what others learn
// from the page can be learnt again for a new one.
unsigned PageBytesGeneration();

// What the open page's bytes give, learnt now if it was not yet.
const PageBytes &LearntPageBytes();
