#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The language server that ends during a slow DOS build leaves nothing of
it: the build is asmfilter-dosbox running the stand-in assembler in DOSBox
with /H (it writes its first lines and never ends); once the program runs
(its log is made in the runner's temporary folder), the server is ended by
shutdown and exit, by SIGTERM, and by the end of its input. Each time no
temporary folder of the runner's is left, and no process of the build (the
runner, DOSBox, or anything naming the folder) runs. The same with a DOSBox
kept warm (the build's log made in the keeper's folder): no keeper and no
DOSBox runs after the server's end. And a warm build that ends by itself
leaves its keeper (started detached) running past the build's clean-up,
until the server's end ends it with its DOSBox.

    build_end_test.py BIN_DIR SOURCE_DIR

BIN_DIR holds asmfilter-lsp and asmfilter-dosbox; nasm and DOSBox must be
installed."""
import glob
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from lsp_client import Client, end_of_input, shutdown_and_exit, terminate  # noqa: E402
from processes import alive, processes_naming  # noqa: E402

BIN, SOURCE = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL: " + what, file=sys.stderr)


def processes_in(folder):
    """The running processes whose current folder is folder or in it (the
    build's runner runs in the project folder): other tests' runners, run
    at the same time from the same build, are not this build's."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            cwd = os.readlink("/proc/%s/cwd" % entry)
        except OSError:
            continue
        if (cwd == folder or cwd.startswith(folder + os.sep)) and alive(int(entry)):
            found.append(int(entry))
    return found


def run(what, end, warm):
    root = tempfile.mkdtemp(prefix="build-end ")
    temp = os.path.join(root, "temp")
    os.mkdir(temp)
    private = os.path.join(root, "run")
    os.mkdir(private, 0o700)
    what += " (warm)" if warm else " (cold)"
    logs = os.path.join(private, "asmfilter", "*", "drive", "O*.LOG") if warm else os.path.join(temp, "*", "OUTPUT.LOG")
    try:
        subprocess.run(["nasm", "-f", "bin", "-o", os.path.join(root, "ASM.EXE"),
                        os.path.join(SOURCE, "tests", "dosbox", "standin.asm")], check=True)
        with open(os.path.join(root, "main.asm"), "wb") as f:
            f.write(b"; Testprogramm\r\n")
        build = [os.path.join(BIN, "asmfilter-dosbox"), "--time-limit", "0", "ASM.EXE", "/H", "MAIN.ASM"]
        if not warm:
            build.insert(1, "--cold")
        client = Client([os.path.join(BIN, "asmfilter-lsp"), "--", *build], cwd=root,
                        env=dict(os.environ, TMPDIR=temp, XDG_RUNTIME_DIR=private))
        client.initialize(root)
        # The program runs once its log is there (a last-resort bound only).
        deadline = time.monotonic() + 120
        while not glob.glob(logs) and time.monotonic() < deadline:
            time.sleep(0.05)
        check(glob.glob(logs) != [], "%s: the DOS program never started" % what)
        status = end(client)
        check(status is not None, "%s: the server did not end" % what)
        left = os.listdir(temp)
        check(left == [], "%s: the runner's folder is left: %s" % (what, left))
        running = sorted(set(processes_naming(temp) + processes_naming(private) + processes_in(root)))
        check(running == [], "%s: processes of the build still run: %s" % (what, running))
        for pid in running:
            os.kill(pid, signal.SIGKILL)
    finally:
        shutil.rmtree(root, ignore_errors=True)


def kept(what, end):
    """A warm build that ends: its keeper is spared by the build's clean-up
    (the build's progress ends after it) and ended with the server."""
    root = tempfile.mkdtemp(prefix="build-kept ")
    private = os.path.join(root, "run")
    os.mkdir(private, 0o700)
    what += " (kept past the build)"
    try:
        subprocess.run(["nasm", "-f", "bin", "-o", os.path.join(root, "ASM.EXE"),
                        os.path.join(SOURCE, "tests", "dosbox", "standin.asm")], check=True)
        with open(os.path.join(root, "main.asm"), "wb") as f:
            f.write(b"; Testprogramm\r\n")
        build = [os.path.join(BIN, "asmfilter-dosbox"), "--time-limit", "0", "ASM.EXE", "MAIN.ASM"]
        client = Client([os.path.join(BIN, "asmfilter-lsp"), "--", *build], cwd=root,
                        env=dict(os.environ, XDG_RUNTIME_DIR=private))
        client.initialize(root, capabilities={"window": {"workDoneProgress": True}})
        client.build_end(120)
        pids = glob.glob(os.path.join(private, "asmfilter", "*", "pid"))
        keeper = int(open(pids[0]).read()) if pids else 0
        check(keeper != 0 and alive(keeper), "%s: no keeper runs after the build" % what)
        status = end(client)
        check(status is not None, "%s: the server did not end" % what)
        check(keeper == 0 or not alive(keeper), "%s: the keeper still runs" % what)
        running = sorted(set(processes_naming(private) + processes_in(root)))
        check(running == [], "%s: processes of the build still run: %s" % (what, running))
        for pid in running + ([keeper] if keeper != 0 and alive(keeper) else []):
            os.kill(pid, signal.SIGKILL)
    finally:
        shutil.rmtree(root, ignore_errors=True)


for warm in (False, True):
    for what, end in (("shutdown", shutdown_and_exit), ("SIGTERM", terminate), ("end of input", end_of_input)):
        run(what, end, warm)
for what, end in (("shutdown", shutdown_and_exit), ("SIGTERM", terminate)):
    kept(what, end)
if failures:
    sys.exit("%d checks failed" % len(failures))
print("a server that ends during a DOS build leaves nothing of it: ok")
