#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The Windows runner started by the language server and by the decoder's
"--" form, under Wine, end to end through the test launcher (a dosbox.exe
that runs Linux's DOSBox): a server's two builds share one kept DOSBox (the
second says nothing of running cold, with ASMFILTER_DOSBOX_SAY_COLD set),
which ends with the server; the decoder's second build is warm too, and its
keeper outlives the decoder; a server that ends during a slow build (cold
or warm) asks the runner to end first, so that it ends DOSBox and removes
its temporary folder itself; and Ctrl-C of the decoder lets the runner do
the same. No folder of the runner's is left: none is removed by a next run.

    dosbox_ending_test.py WINDOWS_BIN SOURCE LAUNCHER_DIR WINE_COMMAND...

Needs nasm."""
import glob
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "serve"))
from lsp_client import Client, uri_of  # noqa: E402

BIN, SOURCE, LAUNCHER = (os.path.abspath(a) for a in sys.argv[1:4])
WINE = sys.argv[4:]
PREFIX = next((w.split("=", 1)[1] for w in WINE if w.startswith("WINEPREFIX=")), "")
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL: " + what, file=sys.stderr)


def host_path(path):
    """The path as Windows programs under Wine see it: on drive Z:."""
    return "Z:" + path.replace("/", "\\")


RUNNER = host_path(os.path.join(BIN, "asmfilter-dosbox.exe"))
DOSBOX = host_path(os.path.join(LAUNCHER, "dosbox.exe"))
ENV = dict(os.environ, ASMFILTER_DOSBOX_SAY_COLD="1")


def command_lines():
    """Each running process's number and command line."""
    found = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/cmdline" % entry, "rb") as f:
                line = f.read().replace(b"\0", b" ").decode(errors="replace")
            with open("/proc/%s/stat" % entry) as f:
                if f.read().rsplit(")", 1)[1].split()[0] == "Z":
                    continue
        except OSError:
            continue
        found[int(entry)] = line
    return found


def runner_folders():
    """The runner's temporary folders in Wine's temporary folders."""
    found = []
    for depth in range(1, 5):
        found += glob.glob(os.path.join(PREFIX, "drive_c", "users", *["*"] * depth, "asmfilter-dosbox.*"))
    return found


def keeper_folder(project):
    """The kept DOSBox's folder of the project, or None."""
    for root in glob.glob(os.path.join(PREFIX, "drive_c", "users", "*", "AppData", "Local", "asmfilter", "*", "root")):
        try:
            with open(root, errors="replace") as f:
                if os.path.basename(project) in f.read():
                    return os.path.dirname(root)
        except OSError:
            pass
    return None


def keepers(project):
    folder = keeper_folder(project)
    if folder is None:
        return []
    name = os.path.basename(folder)
    return sorted(p for p, line in command_lines().items() if "--keeper" in line and name in line)


def dosboxes():
    """The Linux DOSBox processes the launcher runs for this prefix."""
    return sorted(p for p, line in command_lines().items() if line.startswith("/usr/bin/dosbox ") and PREFIX in line)


def wait_until(condition, seconds=60):
    """Waits until condition holds (a bound against hanging only)."""
    deadline = time.monotonic() + seconds
    while not condition():
        if time.monotonic() > deadline:
            return False
        time.sleep(0.1)
    return True


def program_started(project, warm):
    """The slow program runs: its log is made in the runner's folder, or in
    the keeper's drive."""
    if warm:
        return lambda: keeper_folder(project) is not None and glob.glob(os.path.join(keeper_folder(project), "drive", "O*.LOG"))
    return lambda: any(os.path.exists(os.path.join(f, "OUTPUT.LOG")) for f in runner_folders())


def make_project(work, name):
    project = os.path.join(work, name)
    os.mkdir(project)
    subprocess.run(["nasm", "-f", "bin", "-o", os.path.join(project, "ASM.COM"),
                    os.path.join(SOURCE, "tests", "dosbox", "standin.asm")], check=True)
    with open(os.path.join(project, "main.asm"), "wb") as f:
        f.write(b'; Testprogramm\r\n;!Fehler : Unbekannter Befehl "MOVX"\r\n')
    return project


def stop_keepers(project):
    subprocess.run(WINE + [RUNNER, "--stop"], cwd=project, capture_output=True, timeout=120)
    for pid in keepers(project):
        os.kill(pid, signal.SIGKILL)


def server(project, build):
    client = Client(WINE + [os.path.join(BIN, "asmfilter-lsp.exe"), "--drive", "C=.", "--", RUNNER,
                            "--dosbox", DOSBOX, *build], cwd=project, env=ENV)
    client.initialize(host_path(project), {"window": {"workDoneProgress": True}})
    return client




def said_cold(client):
    return [m["params"]["message"] for m in client.seen
            if m.get("method") == "window/logMessage" and "runs cold" in m["params"]["message"]]


def end_server(client):
    client.response(client.request("shutdown"), timeout=60)
    client.notify("exit")
    return client.close(60)


def test_server_builds_share_a_kept_dosbox(work):
    project = make_project(work, "served project %d" % os.getpid())
    try:
        client = server(project, ["ASM.COM", "MAIN.ASM"])
        client.build_end(120)
        first = keepers(project)
        client.notify("textDocument/didSave", {"textDocument": {"uri": uri_of(host_path(os.path.join(project, "main.asm")))}})
        client.build_end(120)
        check(len(first) == 1, "the server's first build left not one keeper: %s" % first)
        check(keepers(project) == first, "the server's second build had another keeper: %s" % keepers(project))
        check(said_cold(client) == [], "a server's build ran cold: %s" % said_cold(client))
        end_server(client)
        check(wait_until(lambda: keepers(project) == [] and dosboxes() == []),
              "the kept DOSBox outlived the server: %s %s" % (keepers(project), dosboxes()))
    finally:
        stop_keepers(project)


def test_decoder_builds_are_warm(work):
    project = make_project(work, "decoded project %d" % os.getpid())
    try:
        runs = []
        for k in range(2):
            # Into files: under Wine the keeper holds the Unix standard
            # error of the Wine process that started it.
            out, err = os.path.join(work, "decoded%d.out" % k), os.path.join(work, "decoded%d.err" % k)
            with open(out, "wb") as o, open(err, "wb") as e:
                subprocess.run(WINE + [os.path.join(BIN, "asmfilter-decode.exe"), "--drive", "C=.", "--", RUNNER,
                                       "--dosbox", DOSBOX, "ASM.COM", "MAIN.ASM"], cwd=project, env=ENV,
                               stdout=o, stderr=e, timeout=300)
            with open(out, "rb") as o, open(err, "rb") as e:
                runs.append((o.read(), e.read()))
        for out, err in runs:
            check(b"Unbekannter Befehl" in out, "the decoder's build showed no message: %s %s" % (out, err))
        check(b"runs cold" not in runs[1][1], "the decoder's second build ran cold: %s" % runs[1][1])
        check(len(keepers(project)) == 1, "no keeper outlived the decoder: %s" % keepers(project))
    finally:
        stop_keepers(project)
    check(wait_until(lambda: keepers(project) == [] and dosboxes() == []), "--stop left running: %s" % dosboxes())


def test_server_ends_a_slow_build(work, warm):
    what = "a server ended during a %s build" % ("warm" if warm else "cold")
    project = make_project(work, "slow project %d %d" % (os.getpid(), warm))
    try:
        client = server(project, ([] if warm else ["--cold"]) + ["--time-limit", "0", "ASM.COM", "/H", "MAIN.ASM"])
        check(wait_until(program_started(project, warm), 120), "%s: the program never started" % what)
        end_server(client)
        check(runner_folders() == [], "%s: the runner's folder is left: %s" % (what, runner_folders()))
        check(wait_until(lambda: keepers(project) == [] and dosboxes() == []),
              "%s: left running: %s %s" % (what, keepers(project), dosboxes()))
    finally:
        stop_keepers(project)


def test_decoder_interrupted(work):
    project = make_project(work, "interrupted project %d" % os.getpid())
    decoder = subprocess.Popen(WINE + [os.path.join(BIN, "asmfilter-decode.exe"), "--", RUNNER, "--cold", "--dosbox",
                                       DOSBOX, "ASM.COM", "/H", "MAIN.ASM"], cwd=project, env=ENV,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    check(wait_until(program_started(project, False), 120), "Ctrl-C of the decoder: the program never started")
    decoder.send_signal(signal.SIGINT)
    status = decoder.wait(60)
    check(status != 0, "Ctrl-C of the decoder: it ended with 0")
    check(runner_folders() == [], "Ctrl-C of the decoder: the runner's folder is left: %s" % runner_folders())
    check(wait_until(lambda: dosboxes() == []), "Ctrl-C of the decoder left DOSBox running: %s" % dosboxes())


work = tempfile.mkdtemp()
try:
    test_server_builds_share_a_kept_dosbox(work)
    test_decoder_builds_are_warm(work)
    for warm in (False, True):
        test_server_ends_a_slow_build(work, warm)
    test_decoder_interrupted(work)
finally:
    shutil.rmtree(work, ignore_errors=True)
if failures:
    sys.exit("%d checks failed" % len(failures))
print("the Windows runner's endings under the server and the decoder: ok")
