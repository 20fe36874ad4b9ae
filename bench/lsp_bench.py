#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Measures asmfilter-lsp: a build (cat) whose stream holds 20,000 messages in
20 files (1,000 each, the most the server publishes for a file, and 20,000
the most it keeps in all, so that every message is published), in a tree
where each file is found by its case. The server's processor time from its
start to its end, through initialize, the build and the publication of every
file's diagnostics, shutdown and exit,
against asmfilter-decode --json on the same stream with the same --dir,
the two runs alternating, both writing into a pipe; and the server's peak
resident memory. The server's processor time holds its build's (cat's, a
few milliseconds). Not a test."""
import argparse
import json
import os
import statistics
import subprocess
import sys

from measure import fail, programs, report

TARGET_RATIO = 3.0
TARGET_PEAK_MB = 64
FILES = 20
PER_FILE = 1000
SIGNATURE = b"BI#PIP#OK\x00"
END_MARKER = b"\x7f"
KINDS = [b"Fehler", b"Warnung", b"Warnung (Makro INIT)", b"Hinweis"]


def make_stream(path):
    """The files' messages in runs of 50, the files taking turns, as an
    assembler that includes files goes back and forth."""
    records = [SIGNATURE]
    for block in range(PER_FILE // 50):
        for f in range(FILES):
            records.append(b"\x00SRC\\MODUL%02d.ASM\x00" % f)
            for k in range(50):
                line = block * 50 + k + 1
                kind = KINDS[(f + line) % len(KINDS)]
                text = kind + b' : Symbol "MARKE%d" nicht definiert, Operand wird gek\x81rzt' % line
                records.append(b"\x01" + line.to_bytes(2, "little") + (256).to_bytes(2, "little") + text + b"\x00")
    records.append(END_MARKER)
    with open(path, "wb") as out:
        out.write(b"".join(records))


def make_tree(root):
    os.makedirs(os.path.join(root, "src"), exist_ok=True)
    for f in range(FILES):
        open(os.path.join(root, "src", "modul%02d.asm" % f), "w").close()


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


TIME = ["/usr/bin/time", "-f", "%M"]


def measured(process, errors):
    """Processor time (user and system, to the microsecond, from os.wait4 on
    /usr/bin/time, which holds its child's) and the peak resident memory (KB)
    that /usr/bin/time said for its child. (The peak os.wait4 gives would hold
    the memory Python had when it started the child.)"""
    _, status, usage = os.wait4(process.pid, 0)
    process.returncode = os.waitstatus_to_exitcode(status)
    peak = int(errors.decode().strip().splitlines()[-1])
    return usage.ru_utime + usage.ru_stime, peak


def serve(server, tree, stream):
    """One session: processor time (user and system) and peak memory (KB)
    of the server, and how many diagnostics it published."""
    process = subprocess.Popen(TIME + [server, "--", "cat", stream], stdin=subprocess.PIPE,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, cwd=tree)
    uri = "file://" + tree
    process.stdin.write(frame({"jsonrpc": "2.0", "id": 1, "method": "initialize",
                               "params": {"rootUri": uri, "capabilities": {}}}))
    process.stdin.write(frame({"jsonrpc": "2.0", "method": "initialized", "params": {}}))
    process.stdin.flush()
    published = diagnostics = 0
    while published < FILES:
        message = read_message(process.stdout)
        if message is None:
            fail("the server ended before it published every file")
        if message.get("method") == "textDocument/publishDiagnostics":
            published += 1
            diagnostics += len(message["params"]["diagnostics"])
    process.stdin.write(frame({"jsonrpc": "2.0", "id": 2, "method": "shutdown"}))
    process.stdin.write(frame({"jsonrpc": "2.0", "method": "exit"}))
    process.stdin.close()
    while read_message(process.stdout) is not None:
        pass
    cpu, peak = measured(process, process.stderr.read())
    if process.returncode != 0:
        fail(f"the server ended with {process.returncode}")
    return cpu, peak, diagnostics


def decode(decoder, tree, stream):
    """The decoder writes into a pipe, as the server does to its client."""
    with open(stream, "rb") as stdin:
        process = subprocess.Popen(TIME + [decoder, "--json", "--dir", tree], stdin=stdin, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE)
        process.stdout.read()
        cpu, _ = measured(process, process.stderr.read())
    if process.returncode != 0:
        fail(f"the decoder ended with {process.returncode}")
    return cpu


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("build", help="the build folder holding asmfilter-lsp and asmfilter-decode")
    parser.add_argument("work", help="folder for the stream and the tree")
    parser.add_argument("--runs", type=int, default=9, help="timed pairs of runs (default 9)")
    args = parser.parse_args()
    if args.runs < 1:
        fail("--runs must be at least 1")
    server, decoder = programs(args.build, "asmfilter-lsp", "asmfilter-decode")
    work = os.path.abspath(args.work)
    tree = os.path.join(work, "lsp-tree")
    stream = os.path.join(work, "lsp-20k.stream")
    make_tree(tree)
    make_stream(stream)

    serve(server, tree, stream)  # warm the page cache and the binaries
    decode(decoder, tree, stream)
    ratios, servers, decoders, peaks = [], [], [], []
    for _ in range(args.runs):
        cpu, peak, diagnostics = serve(server, tree, stream)
        if diagnostics != FILES * PER_FILE:
            fail(f"{diagnostics} diagnostics published, not {FILES * PER_FILE}")
        base = decode(decoder, tree, stream)
        servers.append(cpu)
        decoders.append(base)
        ratios.append(cpu / base)
        peaks.append(peak)
    ratio = statistics.median(ratios)
    peak_mb = statistics.median(peaks) / 1024
    rows = [
        (f"processor time to publish 20,000 messages in 20 files / decoder --json (median of {args.runs} pairs)",
         f"{ratio:.2f} (server {statistics.median(servers):.3f} s, decoder {statistics.median(decoders):.3f} s;"
         f" pairs {min(ratios):.2f} to {max(ratios):.2f})", ratio <= TARGET_RATIO),
        ("server's peak resident memory (median)", f"{peak_mb:.1f} MB (largest {max(peaks) / 1024:.1f} MB)",
         peak_mb <= TARGET_PEAK_MB),
    ]
    return report(rows)


if __name__ == "__main__":
    sys.exit(main())
