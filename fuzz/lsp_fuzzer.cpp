// SPDX-License-Identifier: MIT
// The language server's framing and request handling on any bytes: the
// input is split into the client's reads at places the first bytes choose,
// every whole message is handled by the protocol with builds left out, and
// what the server sends is read back. Checks that every message sent is a
// JSON-RPC 2.0 object, that every request gets exactly one answer with its
// id and every notification none, that a body that is not JSON gets -32700,
// and that the same bytes read in one piece give the same messages.
#include "serve/channel.h"
#include "serve/framing.h"
#include "serve/protocol.h"

#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

using nlohmann::json;

static std::vector<std::string> Sent;

static void Keep(std::string_view body)
{
	Sent.emplace_back(body);
}

static bool Configure(const std::string &workspace, bool, const std::vector<std::string> &, std::string &)
{
	if (workspace.empty())
		std::abort();
	return true;
}
static void Nothing() {}
static void Answered(std::string_view, bool) {}

static void Check(bool condition)
{
	if (!condition)
		std::abort();
}

// What one message must be answered with: nothing, or one answer with its id.
// Beside it the server may say something to the user or to the client's log
// (a workspace it cannot use), as notifications, which answer nothing.
static void CheckAnswers(std::string_view body, const Server &before, size_t from)
{
	json message = json::parse(body, nullptr, false);
	std::vector<json> answers;
	for (size_t k = from; k < Sent.size(); ++k) {
		json sent = json::parse(Sent[k], nullptr, false);
		Check(sent.is_object() && sent.value("jsonrpc", "") == "2.0");
		if (!sent.contains("id")) {
			std::string method = sent.value("method", "");
			Check(method == "window/showMessage" || method == "window/logMessage");
			continue;
		}
		Check(sent.contains("result") != sent.contains("error"));
		answers.push_back(std::move(sent));
	}
	if (message.is_discarded()) {
		Check(answers.size() == 1 && answers[0]["error"]["code"] == ParseError);
		return;
	}
	bool object = message.is_object() && message.value("jsonrpc", json()) == "2.0";
	bool hasMethod = object && message.contains("method") && message["method"].is_string();
	bool idValid = object && message.contains("id") &&
	               (message["id"].is_string() || message["id"].is_number_integer());
	if (hasMethod && idValid) {
		Check(answers.size() == 1 && answers[0]["id"] == message["id"]);
	} else if (hasMethod && !message.contains("id")) {
		Check(answers.empty());
	} else if (object && !message.contains("method") &&
	           (message.contains("result") || message.contains("error"))) {
		Check(answers.empty());
	} else {
		Check(answers.size() == 1);
	}
	(void)before;
}

// Reads data in pieces whose sizes come from sizes[] in turn (0: the rest),
// handling every frame; gives the messages sent.
static std::vector<std::string> Serve(const uint8_t *data, size_t size, const uint8_t *sizes,
                                      size_t sizeCount, bool check)
{
	Sent.clear();
	Server server;
	server.Hooks = {Configure, Nothing, Nothing, Nothing, Answered};
	server.Current = "/work";
	FrameReader frames;
	const char *bytes = reinterpret_cast<const char *>(data);
	size_t at = 0, turn = 0;
	while (at < size && !server.Ended) {
		size_t piece = sizeCount == 0 ? size - at : sizes[turn++ % sizeCount] % 64 + 1;
		piece = piece < size - at ? piece : size - at;
		std::string read(bytes + at, piece); // a read of its own, as from a pipe
		at += piece;
		for (size_t used = 0; used < read.size() && !server.Ended;) {
			Frame frame;
			used += TakeFrame(frames, read.data() + used, read.size() - used, frame);
			size_t from = Sent.size();
			if (frame.Kind == FrameKind::Message) {
				std::string body(frame.Body);
				Server before = server;
				HandleMessage(server, body);
				if (check)
					CheckAnswers(body, before, from);
			} else if (frame.Kind == FrameKind::TooLarge) {
				HandleTooLarge(server, frame.Length);
				Check(Sent.size() == from + 1);
			} else if (frame.Kind == FrameKind::BadHeader) {
				Check(!frame.Problem.empty());
				return Sent;
			}
		}
	}
	return Sent;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	SendClientMessagesTo(Keep);
	size_t sizeCount = size > 0 ? data[0] % 8 : 0;
	if (size < 1 + sizeCount)
		return 0;
	const uint8_t *sizes = data + 1;
	const uint8_t *input = data + 1 + sizeCount;
	size_t length = size - 1 - sizeCount;
	std::vector<std::string> inPieces = Serve(input, length, sizes, sizeCount, true);
	std::vector<std::string> whole = Serve(input, length, nullptr, 0, false);
	Check(inPieces == whole);
	return 0;
}
