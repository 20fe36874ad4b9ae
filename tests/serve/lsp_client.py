# SPDX-License-Identifier: MIT
"""A scripted client of the Language Server Protocol for the tests: starts
the server, writes framed messages to it and reads what it sends, with a
time limit on every wait."""
import json
import os
import queue
import signal
import subprocess
import threading
import time


class Client:
    """The server as a child process, with a thread that reads its messages."""

    def __init__(self, command, cwd=None, env=None):
        self.process = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, cwd=cwd, env=env)
        self.messages = queue.Queue()
        self.seen = []  # every message read, in order
        self.stderr = b""
        self.next_id = 1
        threading.Thread(target=self._read, daemon=True).start()
        self.errors_read = threading.Thread(target=self._read_errors, daemon=True)
        self.errors_read.start()

    def _read(self):
        out = self.process.stdout
        while True:
            length = None
            while True:
                line = out.readline()
                if not line:
                    self.messages.put(None)
                    return
                if line == b"\r\n":
                    break
                name, _, value = line.decode("ascii").partition(":")
                if name.strip().lower() == "content-length":
                    length = int(value.strip())
            body = out.read(length)
            message = json.loads(body.decode("utf-8"))
            message["_at"] = time.monotonic()  # when it arrived, for tests of timing
            self.messages.put(message)

    def _read_errors(self):
        self.stderr = self.process.stderr.read()

    def send_raw(self, data):
        self.process.stdin.write(data)
        self.process.stdin.flush()

    def send(self, message):
        body = json.dumps(message).encode("utf-8")
        self.send_raw(b"Content-Length: %d\r\n\r\n" % len(body) + body)

    def request(self, method, params=None):
        """Sends a request; gives its id."""
        message_id = self.next_id
        self.next_id += 1
        message = {"jsonrpc": "2.0", "id": message_id, "method": method}
        if params is not None:
            message["params"] = params
        self.send(message)
        return message_id

    def notify(self, method, params=None):
        message = {"jsonrpc": "2.0", "method": method}
        if params is not None:
            message["params"] = params
        self.send(message)

    def receive(self, timeout=10):
        """The next message, or None at the end of the server's output."""
        message = self.messages.get(timeout=timeout)
        if message is not None:
            self.seen.append(message)
        return message

    def wait_for(self, match, timeout=20):
        """Reads messages until one for which match is true; gives it."""
        deadline = time.monotonic() + timeout
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                raise AssertionError("timed out waiting; seen: %s" % json.dumps(self.seen[-10:]))
            try:
                message = self.receive(left)
            except queue.Empty:
                continue
            if message is None:
                raise AssertionError("the server ended; stderr: %s" % self.stderr.decode(errors="replace"))
            if match(message):
                return message

    def response(self, message_id, timeout=20):
        return self.wait_for(lambda m: m.get("id") == message_id and "method" not in m, timeout)

    def initialize(self, root, capabilities=None, folders=True, options=None):
        """Sends initialize (with options as initializationOptions, unless
        None) and, when it was answered well, initialized; gives the answer."""
        params = {"processId": os.getpid(), "rootUri": uri_of(root),
                  "capabilities": capabilities or {}}
        if folders:
            params["workspaceFolders"] = [{"uri": uri_of(root), "name": "tree"}]
        if options is not None:
            params["initializationOptions"] = options
        answer = self.response(self.request("initialize", params))
        if "error" not in answer:
            self.notify("initialized", {})
        return answer

    def build_end(self, timeout=30):
        """Answers a build's request for a progress token (the client said it
        takes progress) and waits for the progress's end: the build has
        ended and what it found is published. Gives the end's message."""
        create = self.wait_for(lambda m: m.get("method") == "window/workDoneProgress/create", timeout)
        self.send({"jsonrpc": "2.0", "id": create["id"], "result": None})
        token = create["params"]["token"]
        finish = self.wait_for(lambda m: m.get("method") == "$/progress" and m["params"]["token"] == token and
                               m["params"]["value"]["kind"] == "end", timeout)
        return finish["params"]["value"].get("message")

    def collect(self, seconds):
        """Every message that comes within seconds."""
        got = []
        deadline = time.monotonic() + seconds
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                return got
            try:
                message = self.receive(left)
            except queue.Empty:
                return got
            if message is None:
                return got
            got.append(message)

    def close(self, timeout=10):
        """Closes the input and gives the exit status."""
        try:
            self.process.stdin.close()
        except BrokenPipeError:
            pass
        status = self.process.wait(timeout)
        self.errors_read.join(timeout)
        return status


def uri_of(path):
    """A file: URI of an absolute path, percent-encoded."""
    from urllib.parse import quote
    if len(path) > 1 and path[1] == ":":
        return "file:///" + path[0] + ":" + quote(path[2:].replace("\\", "/"))
    return "file://" + quote(path)


def path_of(uri):
    from urllib.parse import unquote
    assert uri.startswith("file://"), uri
    path = unquote(uri[len("file://"):])
    if len(path) > 2 and path[0] == "/" and path[2] == ":":
        path = path[1:].replace("/", "\\")
    return path


# The ways a client ends a server, each giving the server's status.

def shutdown_and_exit(client):
    client.response(client.request("shutdown"), timeout=60)
    client.notify("exit")
    return client.close(60)


def terminate(client):
    client.process.send_signal(signal.SIGTERM)
    status = client.process.wait(60)
    client.close(60)
    return status


def end_of_input(client):
    return client.close(60)
