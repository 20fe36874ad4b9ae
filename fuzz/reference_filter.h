// SPDX-License-Identifier: MIT
// The filter's rules written out step by step in the plainest way, for tests
// only: the input line rules over the whole input at once, the line
// classification, the parser's literal steps on texts with text operations of
// its own (a byte loop for each rule), and the stream encoding. The real
// filter works on positions and runs; this is what it must agree with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The stream of a complete run over input: signature, records, end marker.
std::string ReferenceStream(const std::uint8_t *input, std::size_t size);
