#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The language server as the shipped set-ups and its manual start it, on a
project of the stand-in DOS assembler run in DOSBox: each example of
asmfilter-lsp(1) (the Linux text) run as written, and the settings of the
Helix, Zed and VS Code set-ups sent as their editors send them
(initializationOptions), must publish the messages on main.asm and on
inc/io.inc, which the log names C:\\INC\\IO.INC, so that the drive C: must
reach the server.

    setups_test.py BIN_DIR SOURCE_DIR

BIN_DIR holds asmfilter-lsp and asmfilter-dosbox; nasm and DOSBox must be
installed."""
import json
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import tomllib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from lsp_client import Client, path_of  # noqa: E402

BIN, SOURCE = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
SERVER = os.path.join(BIN, "asmfilter-lsp")


def make_project(root):
    """main.asm with an error, inc/io.inc with a warning, the stand-in as
    ASM.EXE, the shipped Makefile, and a log of the same for the example
    that reads one, in firmware/ with a copy of the sources."""
    os.makedirs(os.path.join(root, "inc"))
    with open(os.path.join(root, "main.asm"), "wb") as f:
        f.write(b"; Testprogramm\r\nINCLUDE C:\\INC\\IO.INC\r\n;!Fehler : Unbekannter Befehl \"MOVX\"\r\n")
    with open(os.path.join(root, "inc", "io.inc"), "wb") as f:
        f.write(b"; Ein- und Ausgabe\r\n;!Warnung : Port 3F2 wird nur gelesen\r\n")
    subprocess.run(["nasm", "-f", "bin", "-o", os.path.join(root, "ASM.EXE"),
                    os.path.join(SOURCE, "tests", "dosbox", "standin.asm")], check=True)
    shutil.copy(os.path.join(SOURCE, "ci", "Makefile"), os.path.join(root, "Makefile"))
    firmware = os.path.join(root, "firmware")
    shutil.copytree(os.path.join(root, "inc"), os.path.join(firmware, "inc"))
    shutil.copy(os.path.join(root, "main.asm"), firmware)
    with open(os.path.join(firmware, "main.log"), "wb") as f:
        subprocess.run([os.path.join(BIN, "asmfilter-dosbox"), "ASM.EXE", "MAIN.ASM"], cwd=root, stdout=f)


EXPECTED = {"main.asm": [(2, 1, 'Fehler : Unbekannter Befehl "MOVX"')],
            "inc/io.inc": [(1, 2, "Warnung : Port 3F2 wird nur gelesen")]}


def published(arguments, options, root, expected):
    """The server started with arguments (after its program), initialized
    with options: what it publishes, by path relative to root, as (line,
    severity, text), once it has the paths expected, and what it showed."""
    client = Client([SERVER, *arguments], cwd=root)
    try:
        answer = client.initialize(root, options=options)
        if "error" in answer:
            return {}, [answer["error"]["message"]]
        got = {}
        while set(got) != set(expected):
            m = client.wait_for(lambda m: m.get("method") in ("textDocument/publishDiagnostics",
                                                              "window/showMessage"), 60)
            if m["method"] == "window/showMessage":
                return got, [m["params"]["message"]]
            path = os.path.relpath(path_of(m["params"]["uri"]), root)
            got[path] = [(d["range"]["start"]["line"], d["severity"], d["message"])
                         for d in m["params"]["diagnostics"]]
        return got, []
    finally:
        client.process.kill()
        client.close()


def without_comments(path):
    """A JSON-with-comments file as JSON (no // inside the strings)."""
    with open(path, encoding="utf-8") as f:
        return json.loads("\n".join(line for line in f if not re.match(r"\s*//", line)))


def main():
    work = tempfile.mkdtemp(prefix="asmfilter-setups-")
    os.environ["PATH"] = BIN + os.pathsep + os.environ["PATH"]
    failed = []
    try:
        root = os.path.join(work, "project")
        make_project(root)
        runs = []
        # The manual's examples, the Linux text, as written.
        page = subprocess.run(["groff", "-t", "-man", "-Tutf8", "-P-bcu", "-rwindows=0",
                               os.path.join(SOURCE, "man", "asmfilter-lsp.1")], capture_output=True,
                              check=True).stdout.decode()
        examples = re.findall(r"^ +(asmfilter-lsp .*)$", page.split("EXAMPLES", 1)[1], re.M)
        if len(examples) < 3:
            failed.append("the manual's examples: %s" % examples)
        for example in examples:
            runs.append((example, shlex.split(example)[1:], None))
        # The shipped settings, as the editors send them.
        lsp = os.path.join(SOURCE, "editors", "lsp")
        with open(os.path.join(lsp, "helix-languages.toml"), "rb") as f:
            helix = tomllib.load(f)["language-server"]["asmfilter"]
        runs.append(("helix-languages.toml", helix.get("args", []), helix["config"]))
        zed = without_comments(os.path.join(lsp, "zed-settings.json"))["lsp"]["asmfilter-lsp"]
        runs.append(("zed-settings.json", zed["binary"]["arguments"], zed["initialization_options"]))
        vscode = without_comments(os.path.join(lsp, "vscode-settings.json"))
        runs.append(("vscode-settings.json", vscode["glspc.serverCommandArguments"],
                     vscode["glspc.initializationOptions"]))
        for name, arguments, options in runs:
            folder = "firmware/" if "--dir firmware" in name else ""
            expected = {folder + path: diagnostics for path, diagnostics in EXPECTED.items()}
            got, shown = published(arguments, options, root, expected)
            if got != expected or shown:
                failed.append("%s: %s %s" % (name, got, shown))
            print("%s %s" % ("FAIL" if failed and failed[-1].startswith(name + ":") else "ok  ", name))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for failure in failed:
        print("FAIL:", failure)
    print("%d passed, %d failed" % (len(runs) - len(failed), len(failed)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
