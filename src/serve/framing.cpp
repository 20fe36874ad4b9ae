// SPDX-License-Identifier: MIT
// Splitting the client's byte stream into messages, with bounds on the
// header and the body.
#include "serve/framing.h"

#include <cstring>

static constexpr std::string_view HeaderEnd = "\r\n\r\n";

// The value of Content-Length in a whole header (its fields' names compared
// without regard to case, as the protocol's header fields are); false with
// the problem said when there is none, or it is not a number, or twice.
static bool ContentLength(std::string_view header, unsigned long long &length, std::string &problem)
{
	bool found = false;
	while (!header.empty()) {
		size_t end = header.find("\r\n");
		std::string_view line = header.substr(0, end);
		header.remove_prefix(end == std::string_view::npos ? header.size() : end + 2);
		if (line.empty())
			continue;
		size_t colon = line.find(':');
		if (colon == std::string_view::npos) {
			problem = "a header line without ':'";
			return false;
		}
		std::string_view name = line.substr(0, colon);
		std::string_view value = line.substr(colon + 1);
		static constexpr std::string_view Wanted = "content-length";
		bool isLength = name.size() == Wanted.size();
		for (size_t k = 0; isLength && k < name.size(); ++k)
			isLength = (name[k] | 0x20) == Wanted[k] || (name[k] == '-' && Wanted[k] == '-');
		if (!isLength)
			continue;
		if (found) {
			problem = "a header with two Content-Length fields";
			return false;
		}
		while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
			value.remove_prefix(1);
		while (!value.empty() && (value.back() == ' ' || value.back() == '\t'))
			value.remove_suffix(1);
		if (value.empty() || value.size() > 18 ||
		    value.find_first_not_of("0123456789") != std::string_view::npos) {
			problem = "a Content-Length that is not a number: '" +
			          std::string(value.substr(0, 40)) + "'";
			return false;
		}
		length = 0;
		for (char c : value)
			length = length * 10 + static_cast<unsigned>(c - '0');
		found = true;
	}
	if (!found)
		problem = "a header with no Content-Length";
	return found;
}

// Takes header bytes up to and with the empty line that ends the header.
static size_t TakeHeader(FrameReader &reader, const char *input, size_t n, Frame &frame)
{
	// The end may begin in the bytes held already: look from three before.
	size_t before = reader.Header.size();
	size_t from = before < 3 ? 0 : before - 3;
	size_t room = MaxHeaderBytes - before;
	size_t piece = n < room ? n : room;
	reader.Header.append(input, piece);
	size_t end = reader.Header.find(HeaderEnd, from);
	if (end == std::string::npos) {
		if (reader.Header.size() < MaxHeaderBytes) {
			frame.Kind = FrameKind::NeedMore;
			return piece;
		}
		frame.Kind = FrameKind::BadHeader;
		frame.Problem = "a header of more than " + std::to_string(MaxHeaderBytes) + " bytes";
		return piece;
	}
	size_t taken = end + HeaderEnd.size() - before;
	unsigned long long length = 0;
	if (!ContentLength(std::string_view(reader.Header).substr(0, end + 2), length, frame.Problem)) {
		frame.Kind = FrameKind::BadHeader;
		return taken;
	}
	reader.Header.clear();
	reader.InBody = true;
	reader.BodyLength = reader.Left = length;
	reader.Skipping = length > MaxMessageBytes;
	reader.Body.clear();
	frame.Kind = FrameKind::NeedMore;
	return taken;
}

// Takes body bytes: a whole body in input is given as it lies; a split one
// is gathered; a too large one is counted off.
static size_t TakeBody(FrameReader &reader, const char *input, size_t n, Frame &frame)
{
	size_t piece = n < reader.Left ? n : static_cast<size_t>(reader.Left);
	reader.Left -= piece;
	frame.Kind = FrameKind::NeedMore;
	if (reader.Skipping) {
		if (reader.Left == 0) {
			reader.InBody = false;
			frame.Kind = FrameKind::TooLarge;
			frame.Length = reader.BodyLength;
		}
		return piece;
	}
	if (reader.Left == 0 && reader.Body.empty()) {
		reader.InBody = false;
		frame.Kind = FrameKind::Message;
		frame.Body = std::string_view(input, piece);
		return piece;
	}
	reader.Body.append(input, piece);
	if (reader.Left == 0) {
		reader.InBody = false;
		frame.Kind = FrameKind::Message;
		frame.Body = reader.Body;
	}
	return piece;
}

size_t TakeFrame(FrameReader &reader, const char *input, size_t n, Frame &frame)
{
	size_t taken = 0;
	frame.Kind = FrameKind::NeedMore;
	while (taken < n || (reader.InBody && reader.Left == 0)) {
		if (!reader.Body.empty() && !reader.InBody)
			reader.Body.clear();
		taken += reader.InBody ? TakeBody(reader, input + taken, n - taken, frame)
		                       : TakeHeader(reader, input + taken, n - taken, frame);
		if (frame.Kind != FrameKind::NeedMore)
			return taken;
	}
	return taken;
}
