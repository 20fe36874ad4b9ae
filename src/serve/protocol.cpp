// SPDX-License-Identifier: MIT
// Requests and notifications, read with nlohmann-json; answers written
// directly.
#include "serve/protocol.h"
#include "serve/channel.h"
#include "serve/file_uri.h"
#include "serve/framing.h"
#include "serve/published.h"
#include "shown/escape.h"

#include <nlohmann/json.hpp>

using nlohmann::json;

// The member name of an object, or null when value is no object or has none.
static const json *Member(const json &value, const char *name)
{
	if (!value.is_object())
		return nullptr;
	auto found = value.find(name);
	return found == value.end() ? nullptr : &*found;
}

// A member that is a string, or null.
static const std::string *StringMember(const json &value, const char *name)
{
	const json *member = Member(value, name);
	return member != nullptr && member->is_string() ? &member->get_ref<const std::string &>() : nullptr;
}

// The id as it goes back: the client's own, as JSON.
static std::string IdText(const json *id)
{
	return id == nullptr ? "null" : id->dump(-1, ' ', false, json::error_handler_t::replace);
}

static void SendResult(const json *id, std::string_view result)
{
	std::string body = "{\"jsonrpc\":\"2.0\",\"id\":" + IdText(id) + ",\"result\":";
	body += result;
	body += '}';
	SendToClient(body);
}

static void SendError(const json *id, int code, std::string_view message)
{
	std::string body = "{\"jsonrpc\":\"2.0\",\"id\":" + IdText(id) + ",\"error\":{\"code\":";
	AppendNumber(body, code);
	body += ",\"message\":\"";
	AppendJsonText(body, message);
	body += "\"}}";
	SendToClient(body);
}

// Says to the user that the workspace the client named is no folder of this
// machine, and where the builds run instead.
static void WarnOfWorkspace(const std::string &uri, const std::string &instead)
{
	ShowMessage(2, "asmfilter-lsp: the workspace " + uri +
	                   " is no folder of this machine (a file: URI is); the builds run in " + instead);
}

// The workspace folder: the first of workspaceFolders, else rootUri, else
// rootPath, else the folder the server runs in. A URI that names no folder
// here (another scheme or another host) is said, and passed over.
static std::string WorkspaceOf(const Server &server, const json &params)
{
	std::string path;
	std::string refused;
	std::string workspace = server.Current;
	const json *folders = Member(params, "workspaceFolders");
	const std::string *first = folders != nullptr && folders->is_array() && !folders->empty()
	                               ? StringMember(folders->front(), "uri")
	                               : nullptr;
	const std::string *root = StringMember(params, "rootUri");
	const std::string *rootPath = StringMember(params, "rootPath");
	if (first != nullptr && PathOfFileUri(*first, path)) {
		workspace = AbsolutePath(server.Current, path);
	} else if (root != nullptr && PathOfFileUri(*root, path)) {
		workspace = AbsolutePath(server.Current, path);
		refused = first != nullptr ? *first : "";
	} else if (rootPath != nullptr && !rootPath->empty()) {
		workspace = AbsolutePath(server.Current, *rootPath);
		refused = first != nullptr ? *first : root != nullptr ? *root : "";
	} else {
		refused = first != nullptr ? *first : root != nullptr ? *root : "";
	}
	if (!refused.empty())
		WarnOfWorkspace(refused, workspace);
	return workspace;
}

// Whether the client said capabilities.window.workDoneProgress: true.
static bool TakesProgress(const json &params)
{
	const json *capabilities = Member(params, "capabilities");
	const json *window = capabilities == nullptr ? nullptr : Member(*capabilities, "window");
	const json *progress = window == nullptr ? nullptr : Member(*window, "workDoneProgress");
	return progress != nullptr && progress->is_boolean() && progress->get<bool>();
}

// A string, as the member's setting; false when it is none.
static bool TakeString(const json &value, const std::string &member, std::string &out, std::string &problem)
{
	if (value.is_string() && !value.get_ref<const std::string &>().empty()) {
		out = value.get_ref<const std::string &>();
		return true;
	}
	problem = "initializationOptions." + member + " must be a string that is not empty";
	return false;
}

// The client's initializationOptions as the command line's options:
// "dir" (a folder), "drive" (an object of drive letters and folders, or a
// list of "X=DIR" as --drive takes them), "encoding" (a code page's name)
// and "build" (the command and its arguments, a list of words). Nothing
// else is taken, so that a misspelt member is said rather than passed over.
static bool ClientSettings(const json &options, std::vector<std::string> &settings, std::string &problem)
{
	if (options.is_null())
		return true;
	if (!options.is_object()) {
		problem = "initializationOptions must be an object (build, dir, drive, encoding)";
		return false;
	}
	std::string value;
	for (const auto &[member, given] : options.items()) {
		if (member == "dir" || member == "encoding") {
			if (!TakeString(given, member, value, problem))
				return false;
			settings.insert(settings.end(), {"--" + member, value});
		} else if (member == "drive" && given.is_object()) {
			for (const auto &[letter, folder] : given.items()) {
				if (!TakeString(folder, "drive." + letter, value, problem))
					return false;
				settings.insert(settings.end(), {"--drive", letter + "=" + value});
			}
		} else if (member == "drive" && given.is_array()) {
			for (const json &drive : given) {
				if (!TakeString(drive, "drive", value, problem))
					return false;
				settings.insert(settings.end(), {"--drive", value});
			}
		} else if (member == "drive") {
			problem =
			    "initializationOptions.drive must be an object of drive letters and folders";
			return false;
		} else if (member != "build") {
			problem = "initializationOptions: unknown member '" + member +
			          "' (the server takes build, dir, drive and encoding)";
			return false;
		}
	}
	const json *build = Member(options, "build");
	if (build == nullptr)
		return true;
	if (!build->is_array() || build->empty()) {
		problem = "initializationOptions.build must be a list of words, the command first";
		return false;
	}
	settings.push_back("--");
	for (const json &word : *build) {
		if (!word.is_string()) {
			problem = "initializationOptions.build must be a list of words, the command first";
			return false;
		}
		settings.push_back(word.get<std::string>());
	}
	return true;
}

static const char Capabilities[] =
    "{\"capabilities\":{\"positionEncoding\":\"utf-16\",\"textDocumentSync\":{\"openClose\":true,\"change\":"
    "0,"
    "\"save\":{\"includeText\":false}},\"hoverProvider\":true,"
    "\"executeCommandProvider\":{\"commands\":[\"asmfilter.build\"]}},"
    "\"serverInfo\":{\"name\":\"asmfilter-lsp\",\"version\":\"" ASMFILTER_VERSION "\"}}";

// A client whose settings cannot be taken is answered with an error and
// may initialize again.
static void Initialize(Server &server, const json *id, const json &params)
{
	std::vector<std::string> settings;
	std::string problem;
	const json *options = Member(params, "initializationOptions");
	if ((options != nullptr && !ClientSettings(*options, settings, problem)) ||
	    !server.Hooks.Configure(WorkspaceOf(server, params), TakesProgress(params), settings, problem)) {
		SendError(id, InvalidParams, problem);
		return;
	}
	server.State = Phase::Initialized;
	SendResult(id, Capabilities);
}

static void ExecuteCommand(Server &server, const json *id, const json &params)
{
	const std::string *command = StringMember(params, "command");
	if (command == nullptr || *command != "asmfilter.build") {
		SendError(id, InvalidParams,
		          "unknown command '" + (command == nullptr ? std::string() : *command) +
		              "' (the server has asmfilter.build)");
		return;
	}
	server.Hooks.Build();
	SendResult(id, "null");
}

// The document's URI of a request's or notification's params, or null.
static const std::string *DocumentUri(const json &params)
{
	const json *document = Member(params, "textDocument");
	return document == nullptr ? nullptr : StringMember(*document, "uri");
}

// A position's member that is a number from 0 on.
static bool PositionMember(const json &position, const char *name, unsigned &value)
{
	const json *member = Member(position, name);
	if (member == nullptr || !member->is_number_unsigned() ||
	    member->get<unsigned long long>() > 0xFFFFFFFFu)
		return false;
	value = member->get<unsigned>();
	return true;
}

// The console line(s) and the build behind the diagnostics at a position,
// as plain text; null where there is none.
static void Hover(const json *id, const json &params)
{
	const std::string *uri = DocumentUri(params);
	const json *position = Member(params, "position");
	unsigned line = 0, character = 0;
	if (uri == nullptr || position == nullptr || !PositionMember(*position, "line", line) ||
	    !PositionMember(*position, "character", character)) {
		SendError(id, InvalidParams, "textDocument/hover needs textDocument.uri and a position");
		return;
	}
	std::string text;
	if (!HoverAt(*uri, line, character, text)) {
		SendResult(id, "null");
		return;
	}
	std::string result = "{\"contents\":{\"kind\":\"plaintext\",\"value\":\"";
	AppendJsonText(result, text);
	result += "\"}}";
	SendResult(id, result);
}

static void HandleRequest(Server &server, const json *id, const std::string &method, const json &params)
{
	if (server.State == Phase::ShutDown) {
		SendError(id, InvalidRequest, "the server is shut down: only exit is taken");
		return;
	}
	if (method == "initialize") {
		if (server.State != Phase::Waiting)
			SendError(id, InvalidRequest, "initialize was received already");
		else
			Initialize(server, id, params);
		return;
	}
	if (server.State == Phase::Waiting) {
		SendError(id, ServerNotInitialized, "the server is not initialized: initialize comes first");
		return;
	}
	if (method == "shutdown") {
		server.Hooks.Stop();
		server.State = Phase::ShutDown;
		SendResult(id, "null");
	} else if (method == "workspace/executeCommand") {
		ExecuteCommand(server, id, params);
	} else if (method == "textDocument/hover") {
		Hover(id, params);
	} else {
		SendError(id, MethodNotFound, "unknown method '" + method + "'");
	}
}

// Notifications get no answer; one the server does not know is ignored, and
// before initialize only exit is taken.
static void HandleNotification(Server &server, const std::string &method, const json &params)
{
	if (method == "exit") {
		server.Ended = true;
		server.ExitStatus = server.State == Phase::ShutDown ? 0 : 1;
		return;
	}
	if (method == "initialized" && server.State == Phase::Initialized) {
		server.State = Phase::Running;
		server.Hooks.Start();
	} else if (method == "textDocument/didSave" &&
	           (server.State == Phase::Running || server.State == Phase::Initialized)) {
		server.Hooks.Build();
	} else if (method == "textDocument/didOpen" && server.State == Phase::Running) {
		// A client keeps no diagnostics for a file it has not opened: the
		// file's last list goes again.
		if (const std::string *uri = DocumentUri(params))
			PublishAgain(*uri);
	}
}

// An answer of the client to a request of the server's.
static void HandleResponse(Server &server, const json &message)
{
	const json *id = Member(message, "id");
	if (id == nullptr || !id->is_string())
		return;
	server.Hooks.Answered(id->get_ref<const std::string &>(), Member(message, "error") == nullptr);
}

// Values nested deeper than this are left out as the message is read, so
// that its memory stays near its size (no message of the protocol nests so
// deep).
static constexpr int MaxJsonDepth = 64;

static bool NotTooDeep(int depth, json::parse_event_t, json &)
{
	return depth <= MaxJsonDepth;
}

void HandleMessage(Server &server, std::string_view body)
{
	json message = json::parse(body, NotTooDeep, false);
	if (message.is_discarded()) {
		SendError(nullptr, ParseError, "the message is not JSON");
		return;
	}
	const json *id = Member(message, "id");
	const json *method = Member(message, "method");
	const std::string *version = StringMember(message, "jsonrpc");
	bool idValid = id != nullptr && (id->is_string() || id->is_number_integer());
	if (!message.is_object() || version == nullptr || *version != "2.0") {
		SendError(idValid ? id : nullptr, InvalidRequest, "the message is no JSON-RPC 2.0 object");
		return;
	}
	if (method == nullptr) {
		if (Member(message, "result") != nullptr || Member(message, "error") != nullptr)
			HandleResponse(server, message);
		else
			SendError(idValid ? id : nullptr, InvalidRequest,
			          "a message with neither method nor result");
		return;
	}
	if (!method->is_string() || (id != nullptr && !idValid)) {
		SendError(idValid ? id : nullptr, InvalidRequest,
		          "a request whose method or id is not valid");
		return;
	}
	static const json NoParams = json::object();
	const json *params = Member(message, "params");
	const std::string &name = method->get_ref<const std::string &>();
	if (id != nullptr)
		HandleRequest(server, id, name, params != nullptr ? *params : NoParams);
	else
		HandleNotification(server, name, params != nullptr ? *params : NoParams);
}

void HandleTooLarge(Server &, unsigned long long length)
{
	SendError(nullptr, InvalidRequest,
	          "a message of " + std::to_string(length) + " bytes: the server takes at most " +
	              std::to_string(MaxMessageBytes));
}

void HandleEndOfInput(Server &server)
{
	server.Ended = true;
	server.ExitStatus = server.State == Phase::ShutDown ? 0 : 1;
}
