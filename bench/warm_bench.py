#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Measures a DOSBox kept warm between builds against a cold one, with
Debian's DOSBox and the stand-in assembler (tests/dosbox/standin.asm) on the
test project: asmfilter-dosbox's time from its start to the output's first
byte and to its exit, warm and --cold runs taking turns; the stand-in's own
time as DOS's clock gives it (its "Assemblierzeit", in 1/18 s); the language
server's time from didSave to the first publishDiagnostics, a server with a
warm build and one with --cold taking turns; and the processor time the kept
DOSBox and its keeper use over a minute of waiting. Keeps what it keeps in a
private folder of its own and ends it. Not a test.

  python3 bench/warm_bench.py BUILD_DIR [--runs 20] [--idle 60]"""
import argparse
import json
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def fail(text):
    sys.exit("warm_bench: " + text)


def median(values):
    return statistics.median(values)


def build_once(runner, project, tools, cold):
    """One build: seconds to the first byte of output and to the runner's
    exit, and the stand-in's own time."""
    command = [runner] + (["--cold"] if cold else []) + ["--mount", "D=" + tools, "D:\\ASM.COM", "MAIN.ASM"]
    started = time.monotonic()
    process = subprocess.Popen(command, cwd=project, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    first = process.stdout.read(1)
    first_at = time.monotonic()
    rest = process.stdout.read()
    process.wait()
    ended = time.monotonic()
    errors = process.stderr.read()
    if process.returncode != 1 or not first or errors:
        fail(f"a {'cold' if cold else 'warm'} build ended with {process.returncode}: {errors!r}")
    own = re.search(rb"Assemblierzeit: +([0-9.]+)", first + rest)
    return first_at - started, ended - started, float(own.group(1)) if own else 0.0


def frame(message):
    body = json.dumps(message).encode()
    return b"Content-Length: %d\r\n\r\n" % len(body) + body


def read_message(out):
    length = 0
    while True:
        line = out.readline()
        if not line:
            return None
        if line == b"\r\n":
            break
        name, _, value = line.partition(b":")
        if name.strip().lower() == b"content-length":
            length = int(value)
    return json.loads(out.read(length))


class Server:
    """A language server whose build is the runner, with work-done progress,
    so that the end of each build is known."""

    def __init__(self, server, runner, project, tools, cold):
        build = [runner] + (["--cold"] if cold else []) + ["--mount", "D=" + tools, "D:\\ASM.COM", "MAIN.ASM"]
        self.process = subprocess.Popen([server, "--"] + build, cwd=project, stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.uri = "file://" + project
        self.send({"jsonrpc": "2.0", "id": 1, "method": "initialize",
                   "params": {"rootUri": self.uri, "capabilities": {"window": {"workDoneProgress": True}}}})
        self.send({"jsonrpc": "2.0", "method": "initialized", "params": {}})
        self.until_built()

    def send(self, message):
        self.process.stdin.write(frame(message))
        self.process.stdin.flush()

    def until_built(self):
        """Reads until the build's progress ends; gives when the first
        publication came (or None)."""
        first = None
        while True:
            message = read_message(self.process.stdout)
            if message is None:
                fail("the server ended during a build")
            method = message.get("method")
            if method == "window/workDoneProgress/create":
                self.send({"jsonrpc": "2.0", "id": message["id"], "result": None})
            elif method == "textDocument/publishDiagnostics" and first is None:
                first = time.monotonic()
            elif method == "$/progress" and message["params"]["value"].get("kind") == "end":
                return first

    def save(self):
        """Seconds from didSave to the first publishDiagnostics."""
        started = time.monotonic()
        self.send({"jsonrpc": "2.0", "method": "textDocument/didSave",
                   "params": {"textDocument": {"uri": self.uri + "/main.asm"}}})
        first = self.until_built()
        if first is None:
            fail("a build published nothing")
        return first - started

    def end(self):
        self.send({"jsonrpc": "2.0", "id": 2, "method": "shutdown"})
        self.send({"jsonrpc": "2.0", "method": "exit"})
        self.process.stdin.close()
        while read_message(self.process.stdout) is not None:
            pass
        self.process.wait()


def cpu_ticks(pid):
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])


def keepers(private):
    """The keepers' numbers, from their folders."""
    found = []
    for entry in os.listdir(private):
        path = os.path.join(private, entry, "pid")
        if os.path.isfile(path):
            found.append(int(open(path).read()))
    return found


def children(pid):
    out = subprocess.run(["ps", "-o", "pid=", "--ppid", str(pid)], capture_output=True, text=True).stdout
    return [int(p) for p in out.split()]


def row(name, values):
    print(f"  {name:44s} median {median(values):7.3f}  min {min(values):7.3f}  max {max(values):7.3f}")


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("build", help="the build folder holding asmfilter-dosbox and asmfilter-lsp")
    parser.add_argument("--runs", type=int, default=20, help="timed runs each way (default 20)")
    parser.add_argument("--idle", type=int, default=60, help="seconds of waiting measured (default 60)")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    runner = os.path.join(build, "asmfilter-dosbox")
    server = os.path.join(build, "asmfilter-lsp")
    with tempfile.TemporaryDirectory() as work:
        run = os.path.join(work, "run")
        os.mkdir(run, 0o700)
        os.environ["XDG_RUNTIME_DIR"] = run
        private = os.path.join(run, "asmfilter")
        tools = os.path.join(work, "tools")
        project = os.path.join(work, "project")
        os.makedirs(tools)
        subprocess.run(["nasm", "-f", "bin", "-o", os.path.join(tools, "ASM.COM"),
                        os.path.join(SOURCE, "tests", "dosbox", "standin.asm")], check=True)
        subprocess.run(["bash", "-c", '. "$1/tests/dosbox/project.sh"; make_project "$2"', "-", SOURCE, project],
                       check=True)
        print(f"load average at the start: {os.getloadavg()}")
        build_once(runner, project, tools, cold=False)  # keeps the DOSBox
        warm, cold = [], []
        for _ in range(args.runs):
            warm.append(build_once(runner, project, tools, cold=False))
            cold.append(build_once(runner, project, tools, cold=True))
        if len(keepers(private)) != 1:
            fail(f"the warm builds had {len(keepers(private))} keepers, not 1")
        print(f"asmfilter-dosbox, the stand-in on the test project, {args.runs} runs each, taking turns (s):")
        row("warm: start to first byte", [w[0] for w in warm])
        row("cold: start to first byte", [c[0] for c in cold])
        row("warm: start to exit", [w[1] for w in warm])
        row("cold: start to exit", [c[1] for c in cold])
        row("warm: the stand-in's own time (DOS clock)", [w[2] for w in warm])
        row("cold: the stand-in's own time (DOS clock)", [c[2] for c in cold])
        print(f"  warm / cold, medians: first byte {median([w[0] for w in warm]) / median([c[0] for c in cold]):.3f},"
              f" exit {median([w[1] for w in warm]) / median([c[1] for c in cold]):.3f}")
        print(f"  warm exit minus the stand-in's own time, median: "
              f"{median([w[1] - w[2] for w in warm]):.3f} s")

        # The waiting DOSBox and its keeper over the idle time.
        keeper = keepers(private)[0]
        dosbox = children(keeper)[0]
        before = (cpu_ticks(keeper), cpu_ticks(dosbox))
        time.sleep(args.idle)
        after = (cpu_ticks(keeper), cpu_ticks(dosbox))
        hz = os.sysconf("SC_CLK_TCK")
        print(f"over {args.idle} s of waiting: DOSBox {(after[1] - before[1]) / hz:.2f} s of processor time, "
              f"the keeper {(after[0] - before[0]) / hz:.2f} s")
        subprocess.run([runner, "--stop"], cwd=project, check=True)

        # The language server, each way.
        warm_server = Server(server, runner, project, tools, cold=False)
        if len(keepers(private)) != 1:
            fail("the server's first build kept no DOSBox")
        kept = keepers(private)[0]
        cold_server = Server(server, runner, project, tools, cold=True)
        warm_saves, cold_saves = [], []
        for _ in range(args.runs):
            warm_saves.append(warm_server.save())
            cold_saves.append(cold_server.save())
        if keepers(private) != [kept]:
            fail("the server's builds did not keep their DOSBox")
        warm_server.end()
        cold_server.end()
        print(f"asmfilter-lsp, didSave to the first publishDiagnostics, {args.runs} saves each, taking turns (s):")
        row("warm build", warm_saves)
        row("cold build", cold_saves)
        print(f"  warm / cold, medians: {median(warm_saves) / median(cold_saves):.3f}")
        for _ in range(100):
            if not os.path.exists(f"/proc/{kept}") or open(f"/proc/{kept}/stat").read().split(") ")[1][0] == "Z":
                break
            time.sleep(0.1)
        else:
            fail("the keeper outlived the server")
        print("the keeper ended with the server")
        print(f"load average at the end: {os.getloadavg()}")


if __name__ == "__main__":
    main()
