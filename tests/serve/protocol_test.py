#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The language server under a scripted client, on real builds: the
lifecycle and its errors, diagnostics against the decoder's --json on the
same stream, clearing, coalescing, shutdown that leaves no process, the
stream and the console log as build output, trouble and progress, the
ranges on the words messages name, hover, a file opened after the build,
and names that lead nowhere.

    protocol_test.py GROUP BIN_DIR FAKE_BUILD [EMULATOR...]

BIN_DIR holds asmfilter-lsp, asmfilter-decode and asmfilter (with .exe and
an EMULATOR such as Wine for the Windows build). GROUP is one of the
groups below, or all."""
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from lsp_client import Client, path_of, uri_of  # noqa: E402
from processes import alive, processes_naming  # noqa: E402

GROUP, BIN, FAKE_BUILD = sys.argv[1], sys.argv[2], sys.argv[3]
EMULATOR = sys.argv[4:]
WINDOWS = bool(EMULATOR)
SUFFIX = ".exe" if WINDOWS else ""
SERVER = os.path.join(BIN, "asmfilter-lsp" + SUFFIX)
DECODER = os.path.join(BIN, "asmfilter-decode" + SUFFIX)

SIGNATURE = b"BI#PIP#OK\x00"
END = b"\x7f"


def file_record(name):
    return b"\x00" + name + b"\x00"


def message(line, column, text):
    return b"\x01" + bytes([line & 0xFF, line >> 8, column & 0xFF, column >> 8]) + text + b"\x00"


def diagnostic(line, kind, text):
    return message(line, 256, kind + b" : " + text)


def host_path(path):
    """The path as the server sees it: under Wine, on drive Z:."""
    return "Z:" + path.replace("/", "\\") if WINDOWS else path


class Failure(Exception):
    pass


def check(condition, what):
    if not condition:
        raise Failure(what)


class Workspace:
    """A temporary folder with the build's output file in it."""

    def __init__(self):
        self.root = tempfile.mkdtemp(prefix="asmfilter-lsp-")
        self.output = os.path.join(self.root, "build.out")
        self.count = os.path.join(self.root, "count.txt")
        self.write(SIGNATURE + END)

    def write(self, data, name="build.out"):
        with open(os.path.join(self.root, name), "wb") as f:
            f.write(data)

    def builds(self):
        if not os.path.exists(self.count):
            return []
        with open(self.count) as f:
            return f.read().split()

    def remove(self):
        shutil.rmtree(self.root, ignore_errors=True)


def server(ws, build_args=(), options=(), command=None):
    """The server for the workspace, its build the fake one on build.out."""
    build = command or [host_path(FAKE_BUILD) if WINDOWS else FAKE_BUILD, "--count",
                        host_path(ws.count), *build_args, host_path(ws.output)]
    return Client(EMULATOR + [SERVER, *options, "--", *build], cwd=ws.root)


def start(ws, build_args=(), options=(), capabilities=None, command=None):
    client = server(ws, build_args, options, command)
    client.initialize(host_path(ws.root), capabilities)
    return client


def publications(messages):
    return [m["params"] for m in messages if m.get("method") == "textDocument/publishDiagnostics"]


def wait_published(client, count, timeout=20):
    """The next count publishDiagnostics, by URI."""
    got = {}
    for _ in range(count):
        m = client.wait_for(lambda m: m.get("method") == "textDocument/publishDiagnostics", timeout)
        got[m["params"]["uri"]] = m["params"]["diagnostics"]
    return got


def end(client, status=0):
    answer = client.response(client.request("shutdown"))
    check(answer.get("result", "missing") is None, "shutdown answered %s" % answer)
    client.notify("exit")
    got = client.close()
    check(got == status, "exit status %s, expected %s; stderr: %s" % (got, status, client.stderr))
    # In normal running the server's words go to the client, none to standard error.
    check(WINDOWS or client.stderr == b"", "the server wrote on standard error: %s" % client.stderr)


def decode_json(ws, stream, options=()):
    """The decoder's --json of stream, run in the workspace with it as
    --dir (unless options give one); a path relative to it (a file inside
    it, or a name taken as written) is joined to it, as the server gives
    every file absolute."""
    root = host_path(ws.root)
    folder = [] if "--dir" in options else ["--dir", root]
    result = subprocess.run(EMULATOR + [DECODER, "--json", *folder, *options], input=stream, capture_output=True,
                            cwd=ws.root)
    messages = [json.loads(line) for line in result.stdout.decode("utf-8").splitlines()]
    separator = "\\" if WINDOWS else "/"
    for m in messages:
        if "--no-resolve" in options and not WINDOWS:
            m["file"] = m["file"].replace("\\", "/")  # a URI's separators are '/'; on POSIX so are the path's
        absolute = m["file"][1:3] == ":\\" if WINDOWS else m["file"].startswith("/")
        if not absolute:
            m["file"] = root + separator + m["file"]
    return messages


# ---- The lifecycle and its errors.

def test_usage_errors():
    for args in (["--", ""], ["--bogus", "--", "x"], ["--dir"], ["--drive", "1=x", "--", "x"],
                 ["--encoding", "NO-SUCH-PAGE", "--", "x"], ["--encoding", "UTF-16", "--", "x"]):
        result = subprocess.run(EMULATOR + [SERVER, *args], capture_output=True, stdin=subprocess.DEVNULL)
        lines = result.stderr.decode().splitlines()
        check(result.returncode == 2, "%s: status %d" % (args, result.returncode))
        check(len(lines) == 1 and lines[0].startswith("asmfilter-lsp: "), "%s: %s" % (args, lines))
        check(result.stdout == b"", "%s wrote to standard output" % args)


def test_lifecycle_errors():
    ws = Workspace()
    try:
        client = server(ws)
        early = client.request("workspace/executeCommand", {"command": "asmfilter.build"})
        check(client.response(early)["error"]["code"] == -32002, "a request before initialize")
        client.notify("textDocument/didSave", {"textDocument": {"uri": uri_of(host_path(ws.root))}})
        client.send_raw(b"Content-Length: 9\r\n\r\n{not json")
        check(client.wait_for(lambda m: "error" in m)["error"]["code"] == -32700, "a body that is not JSON")
        answer = client.initialize(host_path(ws.root))
        capabilities = answer["result"]["capabilities"]
        check(capabilities["textDocumentSync"]["save"] == {"includeText": False} and
              capabilities["textDocumentSync"]["change"] == 0 and
              capabilities["textDocumentSync"]["openClose"] is True, "textDocumentSync: %s" % capabilities)
        check(capabilities.get("hoverProvider") is True, "hoverProvider: %s" % capabilities)
        check(capabilities["executeCommandProvider"]["commands"] == ["asmfilter.build"], "commands")
        client.notify("workspace/didChangeConfiguration", {"settings": {}})
        check(client.response(client.request("textDocument/definition", {}))["error"]["code"] == -32601,
              "an unknown request")
        check(client.response(client.request("initialize", {}))["error"]["code"] == -32600, "initialize twice")
        check(client.response(client.request("workspace/executeCommand", {"command": "x"}))["error"]["code"] ==
              -32602, "an unknown command")
        for body in (b"[1,2]", b'{"jsonrpc":"1.0","id":7,"method":"x"}', b'{"jsonrpc":"2.0","id":{},"method":"x"}'):
            client.send_raw(b"Content-Length: %d\r\n\r\n" % len(body) + body)
            check(client.wait_for(lambda m: "error" in m)["error"]["code"] == -32600, "invalid: %s" % body)
        # A message larger than the server takes is read past and answered.
        big = 8 * 1024 * 1024 + 1
        client.send_raw(b"Content-Length: %d\r\n\r\n" % big + b" " * big)
        error = client.wait_for(lambda m: "error" in m)
        check(error["error"]["code"] == -32600 and error["id"] is None, "too large: %s" % error)
        executed = client.request("workspace/executeCommand", {"command": "asmfilter.build"})
        check(client.response(executed).get("result", 0) is None, "executeCommand's answer")
        end_id = client.request("shutdown")
        client.response(end_id)
        check(client.response(client.request("textDocument/hover", {}))["error"]["code"] == -32600,
              "a request after shutdown")
        client.notify("exit")
        check(client.close() == 0, "exit after shutdown")
        # Notifications before initialize got no answer: every error above was matched in turn.
        errors = [m for m in client.seen if "error" in m]
        check(len(errors) == 10, "answers with errors: %s" % errors)
    finally:
        ws.remove()


def test_exit_and_end_of_input():
    ws = Workspace()
    try:
        cases = [("exit without shutdown", lambda c: c.notify("exit"), 1),
                 ("end of input", lambda c: None, 1),
                 ("end of input after shutdown", lambda c: c.response(c.request("shutdown")), 0)]
        for what, act, status in cases:
            client = start(ws)
            act(client)
            got = client.close()
            check(got == status, "%s: status %s" % (what, got))
    finally:
        ws.remove()


def test_bad_headers():
    ws = Workspace()
    try:
        for header in (b"Content-Type: x\r\n\r\n{}", b"Content-Length: ten\r\n\r\n{}",
                       b"Content-Length 2\r\n\r\n{}", b"X" * 9000):
            client = server(ws)
            client.send_raw(header)
            got = client.process.wait(10)
            client.close()
            lines = client.stderr.decode().splitlines()
            check(got == 1, "%s: status %s" % (header[:30], got))
            check(len(lines) == 1 and "asmfilter-lsp: " in lines[0], "%s: %s" % (header[:30], lines))
    finally:
        ws.remove()


def test_client_gone():
    """A client that stops reading: the server says so, stops the build and
    ends with 1."""
    ws = Workspace()
    try:
        ws.write(TREE_STREAM)
        beat = os.path.join(ws.root, "beat.txt")
        read_end, write_end = os.pipe()
        build = [host_path(FAKE_BUILD) if WINDOWS else FAKE_BUILD, "--sleep", "1000", "--child", host_path(beat),
                 host_path(ws.output)]
        process = subprocess.Popen(EMULATOR + [SERVER, "--", *build], stdin=subprocess.PIPE, stdout=write_end,
                                   stderr=subprocess.PIPE, cwd=ws.root)
        os.close(write_end)
        initialize = {"jsonrpc": "2.0", "id": 1, "method": "initialize",
                      "params": {"rootUri": uri_of(host_path(ws.root)), "capabilities": {}}}
        for message in (initialize, {"jsonrpc": "2.0", "method": "initialized", "params": {}}):
            body = json.dumps(message).encode()
            process.stdin.write(b"Content-Length: %d\r\n\r\n" % len(body) + body)
        process.stdin.flush()
        check(os.read(read_end, 65536).startswith(b"Content-Length:"), "no answer to initialize")
        os.close(read_end)
        status = process.wait(30)
        errors = process.stderr.read().decode()
        check(status == 1 and "cannot write to the client" in errors, "status %d: %s" % (status, errors))
        if os.path.exists(beat):
            before = os.path.getmtime(beat)
            time.sleep(1)
            check(os.path.getmtime(beat) == before, "the build's child still runs")
        process.stdin.close()
    finally:
        ws.remove()


# ---- Diagnostics: a small tree of DOS-named files, against the decoder.

def make_tree(ws):
    for folder in ("inc", "Src/Sub"):
        os.makedirs(os.path.join(ws.root, folder), exist_ok=True)
    for name in ("main.asm", "inc/io.inc", "Src/Sub/Neu.asm", "\u00fcber.asm", "a b%.asm"):
        with open(os.path.join(ws.root, name), "w") as f:
            f.write("\n".join(str(k) for k in range(1, 200)) + "\n")


TREE_STREAM = (SIGNATURE + file_record(b"MAIN.ASM") + diagnostic(17, b"Fehler", b'Unbekannter Befehl "MOVX"') +
               file_record(b"INC\\IO.INC") + diagnostic(8, b"Warnung", b"Operand wird auf 8 Bit gek\x81rzt") +
               file_record(b"SRC\\SUB\\NEU.ASM") + diagnostic(3, b"Hinweis", b"Segment beginnt nicht") +
               message(4, 7, b"Fehler : in Spalte 7") +
               file_record(b"\x9aBER.ASM") + diagnostic(5, b"Fehler", b"Steuerzeichen \x01 und \\") +
               file_record(b"A B%.ASM") + diagnostic(6, b"Warnung (Makro INIT)", b"x") +
               file_record(b"NOCH.ASM") + diagnostic(0, b"Fehler", b"Zeile 0") +
               file_record(b"KEIN.ASM") +  # a line the filter could not number
               file_record(b"MAIN.ASM") + diagnostic(42, b"Warnung", b"Sprungziel") +
               message(1, 1, b"Assemblierzeit:     0.42 Sekunden") + message(1, 1, b"Restspeicher:  412 KByte") +
               file_record(b"INC\\IO.INC") + END)


def expected_diagnostics(ws, stream, options=()):
    """The decoder's --json as diagnostics by path, in order."""
    severity = {"error": 1, "warning": 2, "note": 3}
    by_path = {}
    for m in decode_json(ws, stream, options):
        if m["column"] == 1:
            continue  # a summary line goes to the log, not to the problems
        column = 0 if m["column"] in (0, 256) else m["column"] - 1
        line = max(m["line"] - 1, 0)
        by_path.setdefault(m["file"], []).append(
            {"range": {"start": {"line": line, "character": column}, "end": {"line": line + 1, "character": 0}},
             "severity": severity[m["level"]], "source": "asmfilter", "message": m["text"]})
    return by_path


def test_diagnostics_match_the_decoder():
    """The tree's stream, with the names looked up, taken as written, and
    looked up from another folder than the workspace."""
    ws = Workspace()
    try:
        make_tree(ws)
        ws.write(TREE_STREAM)
        inc = host_path(os.path.join(ws.root, "inc"))
        for options, decoder_options, files in (([], [], 7), (["--no-resolve"], ["--no-resolve"], 7),
                                                (["--dir", "inc"], ["--dir", inc], 7)):
            expected = expected_diagnostics(ws, TREE_STREAM, decoder_options)
            check(len(expected) == files, "%s: the decoder named %s" % (options, list(expected)))
            client = start(ws, options=options)
            got = {path_of(uri): diagnostics for uri, diagnostics in wait_published(client, len(expected)).items()}
            for path, diagnostics in expected.items():
                check(path in got, "%s: no diagnostics for %s; got %s" % (options, path, list(got)))
                check(got[path] == diagnostics, "%s: %s:\n%s\nexpected\n%s" % (options, path, got[path], diagnostics))
            if not WINDOWS and not options:
                check(os.path.join(ws.root, "inc/io.inc") in got, "inc/io.inc found by its case")
            end(client)
    finally:
        ws.remove()


def test_initialization_options():
    """The client's initializationOptions in place of the command line's:
    the build, the drives, the folder and the code page, each replacing the
    command line's; settings that cannot be taken answer initialize with an
    error, after which the client may initialize again."""
    ws = Workspace()
    try:
        make_tree(ws)
        stream = (SIGNATURE + file_record(b"C:\\MAIN.ASM") + diagnostic(17, b"Fehler", b"gek\x81rzt") +
                  file_record(b"IO.INC") + diagnostic(8, b"Warnung", b"y") + END)
        ws.write(stream)
        build = [host_path(FAKE_BUILD) if WINDOWS else FAKE_BUILD, host_path(ws.output)]
        root = host_path(ws.root)
        settings = {"build": build, "drive": {"C": "."}, "dir": "inc", "encoding": "ISO-8859-1"}
        expected = expected_diagnostics(ws, stream, ["--drive", "C=" + root, "--dir", host_path(
            os.path.join(ws.root, "inc")), "--encoding", "ISO-8859-1"])
        check(len(expected) == 2 and any(p.endswith("io.inc") for p in expected), "the decoder: %s" % expected)
        for command_line in ([], ["--drive", "C=elsewhere", "--dir", "nowhere", "--", "no-such-build-command"]):
            client = Client(EMULATOR + [SERVER, *command_line], cwd=ws.root)
            answer = client.initialize(root, options=settings)
            check("result" in answer, "%s: initialize answered %s" % (command_line, answer))
            got = {path_of(u): d for u, d in wait_published(client, 2).items()}
            check(got == expected, "%s: %s" % (command_line, got))
            end(client)
        # A list of drives as --drive takes them; the code page left as it was.
        client = Client(EMULATOR + [SERVER, "--", "no-such-build-command"], cwd=ws.root)
        client.initialize(root, options={"build": build, "drive": ["c=" + root], "dir": "inc"})
        got = {path_of(u): d for u, d in wait_published(client, 2).items()}
        check(got == expected_diagnostics(ws, stream, ["--drive", "C=" + root, "--dir", host_path(
            os.path.join(ws.root, "inc"))]), "drives as a list: %s" % got)
        end(client)

        for options, said in (
                ({}, "no build command: give it after -- or as initializationOptions.build"),
                (None, "no build command"),
                ([], "initializationOptions must be an object"),
                ({"build": "make"}, "initializationOptions.build must be a list of words"),
                ({"build": []}, "initializationOptions.build must be a list of words"),
                ({"build": ["make", 1]}, "initializationOptions.build must be a list of words"),
                ({"build": build, "drives": {"C": "."}}, "unknown member 'drives'"),
                ({"build": build, "drive": "C=."}, "initializationOptions.drive must be an object"),
                ({"build": build, "drive": {"1": "."}}, "--drive takes a drive letter and a folder (C=DIR), not '1=.'"),
                ({"build": build, "drive": {"C": ""}}, "initializationOptions.drive.C must be a string"),
                ({"build": build, "encoding": "NO-SUCH-PAGE"}, "unknown code page 'NO-SUCH-PAGE'"),
                # Refused where they are given, not by every build after.
                # (Windows knows no such code page at all.)
                ({"build": build, "encoding": "UTF-16"},
                 "unknown code page 'UTF-16'" if WINDOWS else
                 "the code page 'UTF-16' is none a DOS program writes: it does not keep ASCII"),
                ({"build": build, "drive": {"C": "C=/etc"}}, "initializationOptions.drive C: 'C=/etc' is no folder"),
                ({"build": build, "drive": ["C=no-such-folder"]},
                 "initializationOptions.drive C: 'no-such-folder' is no folder"),
                ({"build": build, "dir": "main.asm"}, "initializationOptions.dir 'main.asm' is no folder")):
            client = Client(EMULATOR + [SERVER], cwd=ws.root)
            answer = client.initialize(root, options=options)
            error = answer.get("error", {})
            check(error.get("code") == -32602 and said in error.get("message", ""), "%s: %s" % (options, answer))
            if options == {}:
                # Initialized again with a build: it runs.
                client.initialize(root, options={"build": build, "drive": {"C": "."}})
                check(len(wait_published(client, 2)) == 2, "a second initialize")
                end(client)
            else:
                client.notify("exit")
                check(client.close() == 1, "%s: exit without shutdown" % options)
    finally:
        ws.remove()


def test_folder_that_is_none():
    """A workspace or --dir that is no folder is said, and nothing runs."""
    ws = Workspace()
    try:
        missing = host_path(os.path.join(ws.root, "no-such-folder"))
        for options, root, said in (([], missing, "the workspace folder '%s'" % missing),
                                    (["--dir", missing], host_path(ws.root), "--dir '%s'" % missing)):
            client = server(ws, options=options)
            client.initialize(root)
            shown = client.wait_for(lambda m: m.get("method") == "window/showMessage")
            check(said in shown["params"]["message"], "%s: %s" % (options, shown))
            end(client)
        check(ws.builds() == [], "a build ran: %s" % ws.builds())
    finally:
        ws.remove()


def test_workspace_through_a_link():
    """A workspace the client names through a symbolic link: the files keep
    the client's spelling, so that it finds its documents."""
    if WINDOWS:
        return
    ws = Workspace()
    link = ws.root + "-link"
    try:
        make_tree(ws)
        os.symlink(ws.root, link)
        ws.write(TREE_STREAM)
        client = server(ws)
        client.initialize(link)
        got = wait_published(client, 7)
        inside = [uri for uri in got if not uri.endswith("/NOCH.ASM")]
        check(all(path_of(uri).startswith(link + "/") for uri in got), "not from the link: %s" % list(got))
        check(os.path.join(link, "inc/io.inc") in [path_of(u) for u in inside], "inc/io.inc: %s" % list(got))
        end(client)
    finally:
        if os.path.islink(link):
            os.remove(link)
        ws.remove()


def test_many_diagnostics_of_one_file():
    ws = Workspace()
    try:
        ws.write(SIGNATURE + file_record(b"BIG.ASM") +
                 b"".join(diagnostic(k, b"Fehler", b"x") for k in range(1, 1004)) + END)
        client = start(ws)
        diagnostics = list(wait_published(client, 1).values())[0]
        check(len(diagnostics) == 1001, "%d diagnostics" % len(diagnostics))
        check(diagnostics[999]["range"]["start"]["line"] == 999, "the 1000th")
        check(diagnostics[1000]["severity"] == 3 and diagnostics[1000]["message"].startswith("3 more messages"),
              "the note: %s" % diagnostics[1000])
        end(client)
    finally:
        ws.remove()


# ---- Clearing and coalescing.

def save(client, ws):
    client.notify("textDocument/didSave", {"textDocument": {"uri": uri_of(host_path(os.path.join(ws.root, "x.asm")))}})


def built(client, mark):
    """Waits for the end of the build that began after client.seen[:mark];
    gives what it published, by URI."""
    client.build_end()
    got = {}
    for m in publications(client.seen[mark:]):
        got[m["uri"]] = m["diagnostics"]
    return got


def test_clearing():
    ws = Workspace()
    try:
        two = SIGNATURE + file_record(b"A.ASM") + diagnostic(1, b"Fehler", b"a") + file_record(b"B.ASM") + \
            diagnostic(2, b"Fehler", b"b") + END
        ws.write(two)
        client = start(ws, capabilities=PROGRESS)
        first = built(client, 0)
        check(len(first) == 2 and all(len(d) == 1 for d in first.values()), "first build: %s" % first)
        ws.write(SIGNATURE + file_record(b"A.ASM") + diagnostic(3, b"Warnung", b"a") + END)
        mark = len(client.seen)
        save(client, ws)
        second = built(client, mark)
        cleared = [uri for uri, d in second.items() if d == []]
        check(len(cleared) == 1 and (cleared[0].endswith("/B.ASM") or cleared[0].endswith("/b.asm")),
              "B is cleared: %s" % second)
        ws.write(SIGNATURE + END)
        mark = len(client.seen)
        save(client, ws)
        third = built(client, mark)
        check(list(third.values()) == [[]] and list(third)[0].upper().endswith("/A.ASM"), "A is cleared: %s" % third)
        # A clean build after a clean build publishes nothing: waited for to
        # its end.
        mark = len(client.seen)
        save(client, ws)
        later = built(client, mark)
        check(later == {}, "a clean build again: %s" % later)
        end(client)
    finally:
        ws.remove()


def test_coalescing():
    ws = Workspace()
    try:
        ws.write(SIGNATURE + file_record(b"A.ASM") + diagnostic(1, b"Fehler", b"a") + END)
        client = start(ws, ["--sleep", "1500"])
        deadline = time.monotonic() + 20
        while ws.builds() == [] and time.monotonic() < deadline:
            time.sleep(0.05)
        for _ in range(6):
            save(client, ws)
            time.sleep(0.05)
        # Wait until the builds settle: no new one for three seconds.
        last, settled = None, time.monotonic()
        while time.monotonic() - settled < 3 and time.monotonic() < deadline + 20:
            now = ws.builds()
            if now != last:
                last, settled = now, time.monotonic()
            time.sleep(0.1)
        builds = ws.builds()
        check(builds == ["start", "end"] * (len(builds) // 2), "builds overlap: %s" % builds)
        check(2 <= len(builds) // 2 <= 3, "%d builds for one and six saves" % (len(builds) // 2))
        end(client)
    finally:
        ws.remove()


# ---- Shutdown ends the build and every process it started.



def build_processes(ws, server_pid):
    """The processes running the fake build in this workspace (Linux), the
    server left out."""
    return processes_naming(ws.root, but=server_pid)


def test_shutdown_stops_the_build():
    ws = Workspace()
    try:
        beat = os.path.join(ws.root, "beat.txt")
        client = start(ws, ["--sleep", "60000", "--child", host_path(beat)])
        deadline = time.monotonic() + 20
        while not os.path.exists(beat) and time.monotonic() < deadline:
            time.sleep(0.05)
        check(os.path.exists(beat), "the build's child never ran")
        if not WINDOWS:
            check(len(build_processes(ws, client.process.pid)) >= 2, "the build and its child run")
        asked = time.monotonic()
        answer = client.response(client.request("shutdown"), timeout=10)
        check(answer.get("result", 0) is None and time.monotonic() - asked < 3, "shutdown's answer: %s" % answer)
        # No process of the build is left, and none beats any more.
        time.sleep(0.5)
        if not WINDOWS:
            check(build_processes(ws, client.process.pid) == [], "processes left: %s" % build_processes(ws, client.process.pid))
        before = os.path.getmtime(beat)
        time.sleep(1)
        check(os.path.getmtime(beat) == before, "the build's child still runs")
        check(publications(client.seen) == [], "a stopped build published")
        client.notify("exit")
        check(client.close() == 0, "exit after shutdown")
    finally:
        ws.remove()


# ---- The build's output: the stream, or the console log through the filter.

SESSION_LOG = b"\r\n".join([
    b"Assembliere MAIN.ASM", b"MAIN.ASM : Fehler in Zeile 17 : Unbekannter Befehl",
    b"INC\\IO.INC : Warnung in Zeile 8 : Operand wird auf 8 Bit gek\x81rzt",
    b"Assemblierzeit:     0.42 Sekunden", b"Restspeicher:       412 KByte", b""])


def test_stream_and_console_log():
    ws = Workspace()
    try:
        make_tree(ws)
        stream = subprocess.run(EMULATOR + [os.path.join(BIN, "asmfilter" + SUFFIX)], input=SESSION_LOG,
                                capture_output=True).stdout
        check(stream.startswith(SIGNATURE), "the filter made no stream")
        expected = expected_diagnostics(ws, stream)
        for output in (stream, SESSION_LOG):
            ws.write(output)
            # A Windows program's arguments and output are in its ANSI code page.
            said = "assembling MAIN.ASM" if WINDOWS else "assembling \u00fc"
            client = start(ws, ["--errors", said])
            got = {path_of(u): d for u, d in wait_published(client, len(expected)).items()}
            check(got == expected, "%s: %s" % ("stream" if output is stream else "log", got))
            logs = [m["params"] for m in client.seen if m.get("method") == "window/logMessage" and
                    m["params"]["type"] == 4]
            check(logs == [{"type": 4, "message": said}], "the build's standard error: %s" % logs)
            end(client)
    finally:
        ws.remove()


def test_what_the_build_left_running():
    """A process the build started that holds its output is ended with the
    build, so that the build ends and is published."""
    ws = Workspace()
    try:
        ws.write(SIGNATURE + file_record(b"A.ASM") + diagnostic(1, b"Fehler", b"a") + END)
        beat = os.path.join(ws.root, "beat.txt")
        started = time.monotonic()
        client = start(ws, ["--sleep", "500", "--child", host_path(beat)])
        wait_published(client, 1, timeout=20)
        check(os.path.exists(beat), "the build's child never ran")
        check(time.monotonic() - started < 15, "published only after %.1f s" % (time.monotonic() - started))
        time.sleep(0.5)
        before = os.path.getmtime(beat)
        time.sleep(1)
        check(os.path.getmtime(beat) == before, "the build's child still runs")
        end(client)
    finally:
        ws.remove()


def test_what_left_the_build_group():
    """A process the build started that left its process group (and its
    session) and holds its output is ended with the build as well, so that
    the build ends and is published."""
    if WINDOWS:
        return
    ws = Workspace()
    try:
        ws.write(SIGNATURE + file_record(b"A.ASM") + diagnostic(1, b"Fehler", b"a") + END)
        pids = os.path.join(ws.root, "pids")
        # The grandchild writes its number once it has left the group; the
        # build then writes its output and ends.
        command = ["sh", "-c", 'setsid sh -c "echo \\$\\$ >pids; exec sleep 3999" & '
                   'while [ ! -s pids ]; do sleep 0.05; done; cat build.out']
        started = time.monotonic()
        client = start(ws, command=command, capabilities=PROGRESS)
        message = client.build_end(20)
        took = time.monotonic() - started
        check(message == "1 error, 0 warnings" and took < 15, "%s after %.1f s" % (message, took))
        grandchild = pids_in_file(pids, 1)[0]
        check(not alive(grandchild), "the process that left the build's group still runs")
        end(client)
    finally:
        ws.remove()


# ---- Trouble: a broken stream, the filter's failure report, no command.

def test_trouble():
    ws = Workspace()
    try:
        ws.write(b"", "a.asm")  # the file the messages name is there: no warning of names
        broken = SIGNATURE + file_record(b"A.ASM") + diagnostic(1, b"Fehler", b"a") + b"\x05"
        ws.write(broken)
        client = start(ws)
        published = wait_published(client, 1)
        check([len(d) for d in published.values()] == [1], "what was read before: %s" % published)
        shown = client.wait_for(lambda m: m.get("method") == "window/showMessage")
        text = shown["params"]["message"]
        check(shown["params"]["type"] == 1 and "byte 33: expected a record kind (00, 01 or 7F), found 05" in text,
              "showMessage: %s" % shown)
        end(client)

        ws.write(SIGNATURE + file_record(b"A.ASM") + b"Runtime error 028 at 0002:0004.\r\n")
        client = start(ws)
        shown = client.wait_for(lambda m: m.get("method") == "window/showMessage")
        check("the filter stopped: Runtime error 028 at 0002:0004." in shown["params"]["message"], "%s" % shown)
        end(client)

        client = start(ws, command=["no-such-build-command-here"])
        shown = client.wait_for(lambda m: m.get("method") == "window/showMessage")
        check("cannot run 'no-such-build-command-here'" in shown["params"]["message"], "%s" % shown)
        end(client)
    finally:
        ws.remove()


# ---- Ranges on the word a message names, hover, and a file opened later.

RANGE_SOURCE = b"\r\n".join([b"\tORG 100h", b"\tMOV AL,PORTB", b"\t\tJMP\t\tZ\x8eHLER ; weiter",
                              b"X2 DW X2", b"\tOUT DX,AL ; PORTC", b""])
RANGE_LOG = b"\r\n".join([
    b"Assembliere MAIN.ASM",
    b'MAIN.ASM : Fehler in Zeile 2 : Symbol "PORTB" nicht definiert',
    b"MAIN.ASM : Fehler in Zeile 3 : Symbol Z\x84HLER nicht definiert",
    b"MAIN.ASM : Fehler in Zeile 4 : Symbol X2 doppelt",
    b"MAIN.ASM : Warnung in Zeile 5 : PORTC veraltet",
    b"MAIN.ASM : Fehler in Zeile 9 : Symbol X2 doppelt",
    b"INC\\IO.INC : Warnung in Zeile 1 : Operand gek\x81rzt", b""])


def span(line, start, end):
    return {"start": {"line": line, "character": start}, "end": {"line": line, "character": end}}


def whole(line):
    return {"start": {"line": line, "character": 0}, "end": {"line": line + 1, "character": 0}}


def hover(client, path, line, character):
    answer = client.response(client.request("textDocument/hover", {
        "textDocument": {"uri": uri_of(path)}, "position": {"line": line, "character": character}}))
    check("error" not in answer, "hover answered %s" % answer)
    result = answer["result"]
    return None if result is None else result["contents"]["value"]


def test_ranges_and_hover():
    """A CP437 source: the quoted name, a unique word (after two tabs, with
    an umlaut), a word that stands twice, a word only in the comment and a
    line past the end; hover gives the assembler's console line and the
    build; a file opened after the build gets its list again."""
    ws = Workspace()
    try:
        make_tree(ws)
        ws.write(RANGE_SOURCE, "main.asm")
        ws.write(RANGE_LOG)
        main = host_path(os.path.join(ws.root, "main.asm"))
        io = host_path(os.path.join(ws.root, "inc", "io.inc"))
        client = start(ws, capabilities=PROGRESS)
        client.build_end()
        got = {path_of(m["uri"]): m["diagnostics"] for m in publications(client.seen)}
        ranges = [d["range"] for d in got[main]]
        check(ranges == [span(1, 8, 13), span(2, 7, 13), whole(3), span(4, 13, 18), whole(8)],
              "the ranges: %s" % ranges)
        check([d["range"] for d in got[io]] == [whole(0)], "io.inc: %s" % got[io])

        command = " ".join([host_path(FAKE_BUILD) if WINDOWS else FAKE_BUILD, "--count", host_path(ws.count),
                            host_path(ws.output)])
        said = hover(client, main, 1, 10)
        check(said == 'MAIN.ASM : Fehler in Zeile 2 : Symbol "PORTB" nicht definiert\n\nbuild: %s (status 3)'
              % command, "hover on PORTB: %r" % said)
        said = hover(client, main, 2, 9)
        check(said.startswith("MAIN.ASM : Fehler in Zeile 3 : Symbol Z\u00e4HLER"),
              "hover on the umlaut's word: %r" % said)
        check(hover(client, main, 1, 2) is None, "hover beside the word")
        check(hover(client, main, 3, 1).startswith("MAIN.ASM : Fehler in Zeile 4"), "hover on a whole line")
        check(hover(client, io, 0, 0).startswith("INC\\IO.INC : Warnung in Zeile 1 : Operand gek\u00fcrzt"),
              "hover on io.inc")

        # Opened after the build: its last list again, and no build.
        builds = len(ws.builds())
        client.notify("textDocument/didOpen", {"textDocument": {
            "uri": uri_of(io), "languageId": "asm", "version": 1, "text": "1\n"}})
        again = client.wait_for(lambda m: m.get("method") == "textDocument/publishDiagnostics")
        check(path_of(again["params"]["uri"]) == io and again["params"]["diagnostics"] == got[io],
              "published again: %s" % again)
        end(client)
        check(len(ws.builds()) == builds, "didOpen started a build")

        # The stream has no console line: the record's text.
        stream = subprocess.run(EMULATOR + [os.path.join(BIN, "asmfilter" + SUFFIX)], input=RANGE_LOG,
                                capture_output=True).stdout
        ws.write(stream)
        client = start(ws, capabilities=PROGRESS)
        client.build_end()
        got = {path_of(m["uri"]): m["diagnostics"] for m in publications(client.seen)}
        check([d["range"] for d in got[main]] == ranges, "the stream's ranges: %s" % got[main])
        said = hover(client, main, 1, 10)
        check(said == got[main][0]["message"] + "\n\nbuild: %s (status 3)" % command, "the stream's hover: %r" % said)
        end(client)
    finally:
        ws.remove()


# ---- Names that lead nowhere.

def test_names_that_lead_nowhere():
    """A DOS file name that is no file here is said once in the server's run,
    as a warning naming it and the option that would help, over two builds;
    a name found, or a file field that is no DOS file name (a banner's), is
    not."""
    ws = Workspace()
    try:
        make_tree(ws)
        inc = host_path(os.path.join(ws.root, "inc"))
        for stream, options, said in (
                (file_record(b"C:\\PROJ\\MAIN.ASM") + diagnostic(3, b"Fehler", b"x"), [],
                 ["the build names C:\\PROJ\\MAIN.ASM, which is no file here",
                  "no folder is given for drive C: give it with --drive C=DIR"]),
                (file_record(b"C:\\MAIN.ASM") + diagnostic(3, b"Fehler", b"x"), ["--drive", "C=inc"],
                 ["the build names C:\\MAIN.ASM", "drive C: is %s" % inc, "--drive C=DIR"]),
                (file_record(b"MAIN.ASM") + diagnostic(3, b"Fehler", b"x") + file_record(b"NOCH.ASM") +
                 diagnostic(1, b"Fehler", b"y"), [], ["the build names NOCH.ASM", "--dir DIR"])):
            ws.write(SIGNATURE + stream + END)
            client = start(ws, options=options, capabilities=PROGRESS)
            client.build_end()
            client.request("workspace/executeCommand", {"command": "asmfilter.build"})
            client.build_end()
            warnings = [m["message"] for m in shown(client) if m["type"] == 2]
            check(len(warnings) == 1 and all(words in warnings[0] for words in said),
                  "%s: %s" % (options, shown(client)))
            check(len(shown(client)) == 1, "shown: %s" % shown(client))
            end(client)
        ws.write(SIGNATURE + file_record(b"MAIN.ASM") + diagnostic(3, b"Fehler", b"x") +
                 file_record(b"NW-Makroassembler 2.0 (C) 1991") + END)
        client = start(ws, capabilities=PROGRESS)
        client.build_end()
        check(len(publications(client.seen)) == 2 and shown(client) == [], "shown: %s" % shown(client))
        end(client)
    finally:
        ws.remove()


# ---- Progress, when the client takes it.

def test_progress():
    ws = Workspace()
    try:
        ws.write(TREE_STREAM)
        client = start(ws, capabilities={"window": {"workDoneProgress": True}})
        create = client.wait_for(lambda m: m.get("method") == "window/workDoneProgress/create")
        token = create["params"]["token"]
        client.send({"jsonrpc": "2.0", "id": create["id"], "result": None})
        begin = client.wait_for(lambda m: m.get("method") == "$/progress")
        check(begin["params"]["token"] == token and begin["params"]["value"]["kind"] == "begin", "%s" % begin)
        finish = client.wait_for(lambda m: m.get("method") == "$/progress")
        check(finish["params"]["value"] == {"kind": "end", "message": "6 errors, 3 warnings"}, "%s" % finish)
        end(client)
        # Without the capability, no progress.
        client = start(ws)
        wait_published(client, 7)
        end(client)
        check(not any(m.get("method", "").startswith(("$/progress", "window/workDone")) for m in client.seen),
              "progress without the capability")
    finally:
        ws.remove()


# ---- As they come, and what the user must know at the end.

PROGRESS = {"window": {"workDoneProgress": True}}




def shown(client):
    return [m["params"] for m in client.seen if m.get("method") == "window/showMessage"]


def test_published_as_they_come():
    """A build that pauses between its lines: each message is published
    before the next line is written, a line without a line number in its
    own words on the file's first line, and the final lists at the end."""
    ws = Workspace()
    try:
        make_tree(ws)
        lines = [b"Assembliere MAIN.ASM", b"MAIN.ASM : Fehler in Zeile 3 : eins",
                 b"INC\\IO.INC : Warnung in Zeile 4 : zwei",
                 b"MAIN.ASM : Fataler Fehler : Include-Datei INC\\DISK.INC nicht gefunden"]
        ws.write(b"".join(line + b"\r\n" for line in lines))
        pause = 4.0
        client = start(ws, ["--pause", str(int(pause * 1000))], capabilities=PROGRESS)
        started = time.monotonic()
        arrivals = {}  # text: seconds after the start when first published
        final = {}
        create = client.wait_for(lambda m: m.get("method") == "window/workDoneProgress/create", 40)
        client.send({"jsonrpc": "2.0", "id": create["id"], "result": None})
        # A message published while the build runs has its hover at once.
        client.wait_for(lambda m: m.get("method") == "textDocument/publishDiagnostics" and
                        any(d["message"] == "Fehler : eins" for d in m["params"]["diagnostics"]), 40)
        said = hover(client, host_path(os.path.join(ws.root, "main.asm")), 2, 0)
        check(said is not None and said.startswith("MAIN.ASM : Fehler in Zeile 3 : eins\n\nbuild: ") and
              said.endswith(" (running)"), "hover while the build runs: %r" % said)
        message = client.wait_for(lambda m: m.get("method") == "$/progress" and
                                  m["params"]["token"] == create["params"]["token"] and
                                  m["params"]["value"]["kind"] == "end", 40)["params"]["value"]["message"]
        for m in client.seen:
            if m.get("method") == "textDocument/publishDiagnostics":
                final[path_of(m["params"]["uri"])] = [d["message"] for d in m["params"]["diagnostics"]]
        for m in client.seen:
            if m.get("method") == "textDocument/publishDiagnostics":
                for d in m["params"]["diagnostics"]:
                    arrivals.setdefault(d["message"], m["_at"] - started)
        # Line k of the log is written at k * pause seconds after the build starts.
        check(arrivals.get("Fehler : eins", 99) < 2 * pause - 0.5, "eins published at %s" % arrivals)
        check(arrivals.get("Warnung : zwei", 99) < 3 * pause - 0.5, "zwei published at %s" % arrivals)
        main = host_path(os.path.join(ws.root, "main.asm"))
        check(final.get(main) == ["Fehler : eins", "Fataler Fehler : Include-Datei INC\\DISK.INC nicht gefunden"],
              "main.asm at the end: %s" % final)
        check(message == "2 errors, 1 warning", "progress: %s" % message)
        end(client)
    finally:
        ws.remove()


def test_log_warnings():
    """A log whose lines end with LF alone is warned of once; output that is
    neither a stream nor holds a line the filter takes is not the
    assembler's log: an error that names its first line, as the decoder
    says it."""
    ws = Workspace()
    try:
        for output, said, kind in (
                (b"Assembliere MAIN.ASM\nMAIN.ASM : Fehler in Zeile 3 : x\n", "only a CR", 2),
                (b"Bad command or file name\r\n",
                 "is not the assembler's log: no line of it names a file, a summary or a diagnostic "
                 "(asmfilter-explain shows how each is read); its first line: \"Bad command or file name\"", 1)):
            ws.write(output)
            client = start(ws, ["--status", "0"], capabilities=PROGRESS)
            client.build_end()
            client.collect(0.5)
            said_so = [m for m in shown(client) if m["type"] == kind]
            check(len(said_so) == 1 and said in said_so[0]["message"], "%r: %s" % (output, shown(client)))
            end(client)
    finally:
        ws.remove()


def test_run_time_error():
    """A DOS program's run-time error first in the log is the assembler's
    last words: an error of the main file, published with the messages
    behind it."""
    ws = Workspace()
    try:
        ws.write(b"Runtime error 200 at 0000:0091.\r\nAssembliere MAIN.ASM\r\n"
                 b"MAIN.ASM : Fehler in Zeile 3 : eins\r\n")
        client = start(ws, ["--status", "0"], capabilities=PROGRESS)
        client.build_end()
        client.collect(0.5)
        texts = [d["message"] for p in publications(client.seen) for d in p["diagnostics"]]
        check(any("Runtime error 200 at 0000:0091." in t for t in texts) and any("eins" in t for t in texts),
              "diagnostics: %s" % texts)
        check(not [m for m in shown(client) if m["type"] == 1], "errors shown: %s" % shown(client))
        end(client)
    finally:
        ws.remove()


def test_failed_build_says_so():
    """A build that fails and gives no message, or cannot start, says so
    with its status and its last words on standard error; its progress ends
    "failed". A build that fails with messages is an assembly with errors."""
    ws = Workspace()
    try:
        ws.write(b"")
        cases = [(["--status", "9", "--errors", "ASM.EXE: keine Datei MAIN.ASM"], None, "status 9",
                  "ASM.EXE: keine Datei MAIN.ASM"),
                 (["--status", "130"], None, "status 130", "nothing on standard error")]
        if not WINDOWS:
            cases.append(([], ["sh", "-c", "echo weg >&2; kill -TERM $$"], "ended by signal 15", "weg"))
        for build_args, command, status, words in cases:
            client = start(ws, build_args, command=command, capabilities=PROGRESS)
            message = client.build_end()
            errors = [m for m in shown(client) if m["type"] == 1]
            check(len(errors) == 1 and status in errors[0]["message"] and words in errors[0]["message"],
                  "%s" % shown(client))
            check(message.startswith("failed"), "progress: %s" % message)
            end(client)

        client = start(ws, command=["no-such-build-command-here"], capabilities=PROGRESS)
        message = client.build_end()
        check(message.startswith("failed"), "progress: %s" % message)
        end(client)

        ws.write(SIGNATURE + file_record(b"A.ASM") + diagnostic(1, b"Fehler", b"a") + END)
        ws.write(b"", "a.asm")
        client = start(ws, ["--status", "1"], capabilities=PROGRESS)
        message = client.build_end()
        check(message == "1 error, 0 warnings" and shown(client) == [], "%s; %s" % (message, shown(client)))
        end(client)
    finally:
        ws.remove()


# ---- The server's end, by signal or with its parent, and its bounds.

def pids_in_file(path, count, timeout=10):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if os.path.exists(path):
            with open(path) as f:
                pids = [int(p) for p in f.read().split()]
            if len(pids) >= count:
                return pids
        time.sleep(0.05)
    raise Failure("the build did not start its processes")


def group_members(group):
    """The running processes of a process group (Linux)."""
    found = []
    for entry in os.listdir("/proc"):
        if entry.isdigit() and alive(int(entry)):
            try:
                with open("/proc/%s/stat" % entry) as f:
                    fields = f.read().rsplit(")", 1)[1].split()
                if int(fields[2]) == group:
                    found.append(int(entry))
            except (OSError, IndexError, ValueError):
                pass
    return found


# A build that runs for ever, with a grandchild that left its process group
# (and its session); both write their process numbers into pids.
FOREVER = ["sh", "-c", 'echo $$ >>pids; setsid sh -c "echo \\$\\$ >>pids; exec sleep 3999" & exec sleep 3999']


def test_signals_end_the_build():
    """SIGTERM, SIGINT and SIGHUP end the server as they end any program, and
    no process of its build is left: neither of its group nor one that left
    it."""
    if WINDOWS:
        return
    ws = Workspace()
    try:
        for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            pids = os.path.join(ws.root, "pids")
            if os.path.exists(pids):
                os.remove(pids)
            client = start(ws, command=FOREVER)
            build, grandchild = pids_in_file(pids, 2)
            check(alive(build) and alive(grandchild), "the build runs")
            client.process.send_signal(sig)
            status = client.process.wait(10)
            client.close()
            check(status == -sig, "%s: status %s" % (sig.name, status))
            time.sleep(0.2)
            left = [p for p in (build, grandchild) if alive(p)] + group_members(build)
            check(left == [], "%s: processes left: %s" % (sig.name, left))
    finally:
        ws.remove()


def test_parent_death_ends_the_build():
    """When the editor dies, the server ends and its build with it, though
    its input stays open."""
    if WINDOWS:
        return
    ws = Workspace()
    try:
        pids = os.path.join(ws.root, "pids")
        # A command run in the background reads /dev/null unless told otherwise.
        parent = Client(["sh", "-c", 'exec 3<&0; "$@" <&3 3<&- & echo $! >server.pid; wait', "sh", SERVER, "--",
                         *FOREVER], cwd=ws.root)
        parent.initialize(host_path(ws.root))
        build, grandchild = pids_in_file(pids, 2)
        server_pid = pids_in_file(os.path.join(ws.root, "server.pid"), 1)[0]
        parent.process.kill()
        deadline = time.monotonic() + 10
        while alive(server_pid) and time.monotonic() < deadline:
            time.sleep(0.05)
        check(not alive(server_pid), "the server outlived its parent")
        left = [p for p in (build, grandchild) if alive(p)] + group_members(build)
        check(left == [], "processes left: %s" % left)
        parent.close()
    finally:
        ws.remove()


def test_memory_is_bounded():
    """200,000 messages of 3 KB over 2,000 files: the server's peak memory
    stays under 64 MB, and one note on the first file says how many were
    left out."""
    if WINDOWS:
        return
    ws = Workspace()
    try:
        generator = os.path.join(ws.root, "many.py")
        with open(generator, "w") as f:
            f.write("""import sys
out = sys.stdout.buffer
out.write(b"BI#PIP#OK\\0")
text = b"Fehler : " + b"x" * 3000
for k in range(200000):
    name = b"F%04d.ASM" % (k % 2000)
    line = k // 2000 + 1
    out.write(b"\\0" + name + b"\\0\\1" + bytes([line & 255, line >> 8, 0, 1]) + text + b"\\0")
out.write(b"\\x7f")
""")
        client = start(ws, command=[sys.executable, generator], capabilities=PROGRESS)
        message = client.build_end(300)
        check(message == "200000 errors, 0 warnings", "progress: %s" % message)
        with open("/proc/%d/status" % client.process.pid) as f:
            peak = [int(line.split()[1]) for line in f if line.startswith("VmHWM:")][0]
        check(peak < 64 * 1024, "peak %d KB" % peak)
        final = {}
        for m in client.seen:
            if m.get("method") == "textDocument/publishDiagnostics":
                final[m["params"]["uri"]] = m["params"]["diagnostics"]
        kept = sum(1 for diagnostics in final.values() for d in diagnostics if d["severity"] == 1)
        notes = [d["message"] for diagnostics in final.values() for d in diagnostics
                 if "more messages of this build are not shown" in d["message"]]
        check(len(notes) == 1 and kept > 0 and int(notes[0].split()[0]) == 200000 - kept,
              "%d kept; the notes: %s" % (kept, notes))
        end(client)
    finally:
        ws.remove()


def test_standard_error_cut_between_characters():
    """A line of the build's standard error longer than a log message goes in
    pieces that each hold whole UTF-8 characters, and together the line."""
    if WINDOWS:
        return
    ws = Workspace()
    try:
        line = "a" * 4095 + "\u00e9" + "b" * 10
        client = start(ws, command=["sh", "-c", 'printf "%s\\n" "$0" >&2', line], capabilities=PROGRESS)
        client.build_end()
        client.collect(0.5)
        pieces = [m["params"]["message"] for m in client.seen if m.get("method") == "window/logMessage" and
                  m["params"]["type"] == 4]
        check(len(pieces) == 2 and "".join(pieces) == line and "\\x" not in "".join(pieces),
              "pieces: %s" % [p[-3:] for p in pieces])
        end(client)

        # A build that fails without a message: its last line, cut short in
        # the error shown, keeps whole characters too.
        line = "a" * 299 + "\u00e9" + "b" * 10
        client = start(ws, command=["sh", "-c", 'printf "%s\\n" "$0" >&2; exit 3', line], capabilities=PROGRESS)
        client.build_end()
        client.collect(0.5)
        errors = [m["message"] for m in shown(client) if m["type"] == 1]
        check(len(errors) == 1 and errors[0].endswith("; its standard error: " + "a" * 299 + "..."),
              "shown: %s" % [e[-20:] for e in errors])
        end(client)
    finally:
        ws.remove()


def test_workspace_uri_forms():
    """file: URIs in each of RFC 8089's forms name the folder; another host
    or another scheme is said, with the folder the builds run in instead."""
    if WINDOWS:
        return
    ws = Workspace()
    try:
        ws.write(SIGNATURE + file_record(b"A.ASM") + diagnostic(1, b"Fehler", b"a") + END)
        ws.write(b"", "A.ASM")
        quoted = uri_of(ws.root)[len("file://"):]
        for uri in ("file:" + quoted, "file://" + quoted, "file://localhost" + quoted, "FILE://LocalHost" + quoted):
            client = server(ws, command=[FAKE_BUILD, "build.out"])
            client.response(client.request("initialize", {"processId": None, "rootUri": uri, "capabilities": {},
                                                          "workspaceFolders": [{"uri": uri, "name": "w"}]}))
            client.notify("initialized", {})
            got = wait_published(client, 1)
            check([path_of(u) for u in got] == [os.path.join(ws.root, "A.ASM")], "%s: %s" % (uri, list(got)))
            check(shown(client) == [], "%s: %s" % (uri, shown(client)))
            end(client)
        elsewhere = tempfile.mkdtemp(prefix="asmfilter-lsp-cwd-")
        try:
            for uri in ("file://otherhost" + quoted, "untitled:Untitled-1"):
                client = Client([SERVER, "--", FAKE_BUILD, "build.out"], cwd=elsewhere)
                client.response(client.request("initialize", {"processId": None, "rootUri": uri,
                                                              "capabilities": {}}))
                warnings = shown(client)
                check(len(warnings) == 1, "%s: %s" % (uri, warnings))
                warning = warnings[0]
                check(warning["type"] == 2 and uri in warning["message"] and elsewhere in warning["message"],
                      "%s: %s" % (uri, warning))
                end(client)
        finally:
            shutil.rmtree(elsewhere, ignore_errors=True)
    finally:
        ws.remove()


GROUPS = {
    "lifecycle": [test_usage_errors, test_lifecycle_errors, test_exit_and_end_of_input, test_bad_headers,
                  test_client_gone],
    "diagnostics": [test_diagnostics_match_the_decoder, test_workspace_through_a_link, test_folder_that_is_none,
                    test_many_diagnostics_of_one_file, test_initialization_options],
    "clearing": [test_clearing],
    "coalescing": [test_coalescing],
    "shutdown": [test_shutdown_stops_the_build],
    "output": [test_stream_and_console_log, test_what_the_build_left_running, test_what_left_the_build_group,
               test_trouble],
    "progress": [test_progress],
    "hover": [test_ranges_and_hover, test_names_that_lead_nowhere],
    "live": [test_published_as_they_come, test_log_warnings, test_run_time_error, test_failed_build_says_so],
    "ends": [test_signals_end_the_build, test_parent_death_ends_the_build, test_memory_is_bounded,
             test_standard_error_cut_between_characters, test_workspace_uri_forms],
}


def main():
    tests = [t for group in GROUPS.values() for t in group] if GROUP == "all" else GROUPS[GROUP]
    # Under Wine one Windows process lives for the whole test (a server
    # waiting for its input), so that the Wine server is not started by a
    # server under test: it would hold that server's standard error open.
    keeper = None
    if WINDOWS:
        keeper = Client(EMULATOR + [SERVER, "--", "x"])
        keeper.response(keeper.request("shutdown"), timeout=60)  # answered: it runs
    failed = 0
    for test in tests:
        try:
            test()
            print("ok   %s" % test.__name__)
        except (Failure, AssertionError) as e:
            failed += 1
            print("FAIL %s: %s" % (test.__name__, e))
    if keeper is not None:
        keeper.close(30)
    print("%d passed, %d failed" % (len(tests) - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
