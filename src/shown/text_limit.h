// SPDX-License-Identifier: MIT
// The longest text the host tools take from the stream.
#pragma once

#include <cstddef>

// No text field the filter writes is longer than 513 bytes; a longer one than
// this breaks the stream.
inline constexpr size_t MaxTextLength = 65536;
