#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The language server's builds in a DOSBox kept warm: the build is
asmfilter-dosbox running the stand-in assembler in DOSBox, through a
launcher that notes each DOSBox it starts before it runs the real one. The
server's first build (at its start) keeps a DOSBox, and the builds that
saves start after it run in that one: one DOSBox is started for them all,
one keeper serves them, none says it ran cold (ASMFILTER_DOSBOX_SAY_COLD,
which the server logs), and each publishes the message of main.asm as it
is now. The keeper outlives the builds, and ends with the server, however
the server ends (shutdown and exit, SIGTERM, the end of its input), and
its DOSBox with it.

    warm_builds_test.py BIN_DIR SOURCE_DIR

BIN_DIR holds asmfilter-lsp and asmfilter-dosbox; nasm and DOSBox must be
installed."""
import glob
import os
import shutil
import signal
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from lsp_client import Client, path_of, uri_of, end_of_input, shutdown_and_exit, terminate  # noqa: E402
from processes import alive, parent_of, processes_naming  # noqa: E402

BIN, SOURCE = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
PROGRESS = {"window": {"workDoneProgress": True}}
ROUNDS = 4
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL: " + what, file=sys.stderr)










def write_main(root, text):
    with open(os.path.join(root, "main.asm"), "wb") as f:
        f.write(b"; Testprogramm\r\n;!Fehler : " + text.encode() + b"\r\n")


def main_messages(client, root):
    """The messages last published on main.asm."""
    main = os.path.join(root, "main.asm")
    found = None
    for m in client.seen:
        if m.get("method") == "textDocument/publishDiagnostics" and path_of(m["params"]["uri"]) == main:
            found = [d["message"] for d in m["params"]["diagnostics"]]
    return found


def keeper_pids(private):
    pids = []
    for name in glob.glob(os.path.join(private, "asmfilter", "*", "pid")):
        with open(name) as f:
            pids.append(int(f.read()))
    return pids


def started(starts):
    try:
        with open(starts) as f:
            return [int(line) for line in f]
    except OSError:
        return []


def run(what, end):
    root = tempfile.mkdtemp(prefix="warm builds ")
    private = os.path.join(root, "run")
    os.mkdir(private, 0o700)
    temp = os.path.join(root, "temp")
    os.mkdir(temp)
    starts = os.path.join(root, "dosbox.starts")
    launcher = os.path.join(root, "noting-dosbox")
    with open(launcher, "w") as f:
        f.write('#!/bin/sh\necho $$ >>"$DOSBOX_STARTS"\nexec dosbox "$@"\n')
    os.chmod(launcher, 0o755)
    client = None
    try:
        subprocess.run(["nasm", "-f", "bin", "-o", os.path.join(root, "ASM.EXE"),
                        os.path.join(SOURCE, "tests", "dosbox", "standin.asm")], check=True)
        write_main(root, "Runde 1")
        build = [os.path.join(BIN, "asmfilter-dosbox"), "--dosbox", launcher, "ASM.EXE", "MAIN.ASM"]
        client = Client([os.path.join(BIN, "asmfilter-lsp"), "--", *build], cwd=root,
                        env=dict(os.environ, TMPDIR=temp, XDG_RUNTIME_DIR=private, DOSBOX_STARTS=starts,
                                 ASMFILTER_DOSBOX_SAY_COLD="1"))
        client.initialize(root, capabilities=PROGRESS)
        keeper = None
        for round in range(1, ROUNDS + 1):
            if round > 1:
                write_main(root, "Runde %d" % round)
                client.notify("textDocument/didSave", {"textDocument": {"uri": uri_of(os.path.join(root, "main.asm"))}})
            client.build_end(90)
            messages = main_messages(client, root)
            check(messages == ["Fehler : Runde %d" % round], "%s: build %d published %s" % (what, round, messages))
            pids = keeper_pids(private)
            check(len(pids) == 1 and alive(pids[0]), "%s: after build %d the keepers are %s" % (what, round, pids))
            if round == 1 and pids:
                keeper = pids[0]
            check(pids == [keeper], "%s: build %d had another keeper: %s, not %s" % (what, round, pids, keeper))
        dosboxes = started(starts)
        check(len(dosboxes) == 1, "%s: %d builds started the DOSBoxes %s, not one" % (what, ROUNDS, dosboxes))
        check(dosboxes != [] and parent_of(dosboxes[0]) == keeper and alive(dosboxes[0]),
              "%s: the DOSBox %s is not the keeper's (%s)" % (what, dosboxes, keeper))
        cold = [m["params"]["message"] for m in client.seen
                if m.get("method") == "window/logMessage" and "runs cold" in m["params"]["message"]]
        check(cold == [], "%s: builds ran cold: %s" % (what, cold))
        status = end(client)
        check(status is not None, "%s: the server did not end" % what)
        kept = [pid for pid in [keeper, *dosboxes] if pid is not None and alive(pid)]
        check(kept == [], "%s: the keeper or its DOSBox runs on after the server's end: %s" % (what, kept))
        running = sorted(set(processes_naming(private) + processes_naming(temp)))
        check(running == [], "%s: processes of the builds still run: %s" % (what, running))
    finally:
        if client is not None and client.process.poll() is None:
            client.process.kill()
            client.close()
        for pid in set(keeper_pids(private) + started(starts) + processes_naming(private)):
            if alive(pid):
                try:
                    os.kill(pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
        shutil.rmtree(root, ignore_errors=True)


for what, end in (("shutdown", shutdown_and_exit), ("SIGTERM", terminate), ("end of input", end_of_input)):
    run(what, end)
if failures:
    sys.exit("%d checks failed" % len(failures))
print("the server's builds share one kept DOSBox, which ends with the server: ok")
