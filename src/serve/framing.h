// SPDX-License-Identifier: MIT
// The messages of the Language Server Protocol on a byte stream: a header of
// "Name: value" lines, each ended by CR LF, an empty line, and a body of
// exactly Content-Length bytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The largest body the server takes; a larger one is read past, not held.
inline constexpr size_t MaxMessageBytes = 8 * 1024 * 1024;
// The longest header, up to and with its empty line.
inline constexpr size_t MaxHeaderBytes = 8192;

enum class FrameKind {
	NeedMore, // every byte given was taken; no message is whole yet
	Message,  // Body holds a whole message
	TooLarge, // a message of Length bytes was read past
	BadHeader // the header has no valid Content-Length (Problem says how)
};

struct Frame {
	FrameKind Kind;
	std::string_view Body; // valid until the next TakeFrame
	unsigned long long Length;
	std::string Problem;
};

struct FrameReader {
	bool InBody = false;
	std::string Header;                // the header so far
	std::string Body;                  // a body that spans two pieces of input
	unsigned long long BodyLength = 0; // of the body being read
	unsigned long long Left = 0;       // its bytes still to come
	bool Skipping = false;             // a body too large, read past
};

// Takes bytes from input[0..n) until a message is whole or the bytes are
// used up; gives how many it took. A body that lies whole in input is given
// as a view of it. After BadHeader nothing more may be taken.
size_t TakeFrame(FrameReader &reader, const char *input, size_t n, Frame &frame);
