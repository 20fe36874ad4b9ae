#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Measures how soon asmfilter-dosbox passes a DOS program's output on: a
slow DOS program (tests/dosbox/pauses.asm, built with nasm) writes a line a
second in Debian's DOSBox, and for each line this records

- when it reached the host's file (the log in the script's temporary folder:
  its size is looked at every 5 ms, and on each change its time of last
  change is taken, which the kernel keeps to a few milliseconds, so a look
  that comes late on a busy machine does not count): with the script's
  flush hook, that is when the program wrote it;
- when it reached the reader of the script's standard output (a pipe read
  as bytes come);
- the DOS time the program wrote into the line. DOSBox sets its clock from
  the host's to the whole second at start, so it is behind by up to a second
  and is no measure of the lag; but the time from one line to the next in
  the file must be that on the DOS clock (to within its tick, 55 ms) when the
  file grows as the program writes.

The same runs are made with the hook taken out (a copy of the runner whose
FLUSH.COM ends at once), to show what DOSBox itself hands the file. Times are
seconds from the runner's start; the time from the last line at the reader
to the runner's end, and from the last line in the host's file (the
program writes it as it ends) to the runner's end, are the time the runner
takes after the program's end.
--runner names another runner to measure (the shell script of earlier
versions too, which is run with sh). Needs dosbox and nasm. Not a test.

    python3 bench/dosbox_live.py BUILD_DIR [--runs N] [--lines N] [--runner PATH]"""
import argparse
import datetime
import glob
import os
import re
import statistics
import subprocess
import sys
import tempfile
import threading
import time

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def is_script(runner):
    with open(runner, "rb") as f:
        return f.read(2) == b"#!"


def without_hook(runner, folder):
    """A copy of the runner whose FLUSH.COM begins with INT 20h: no hook is
    left. The program holds FLUSH.COM's bytes as flush.asm builds them; the
    shell script wrote them with printf."""
    copy = os.path.join(folder, "asmfilter-dosbox-without-hook")
    if is_script(runner):
        text = open(runner, encoding="utf-8").read()
        mark = '} >"$work/FLUSH.COM"\n'
        if mark not in text:
            sys.exit("dosbox_live: the script writes no FLUSH.COM where it is looked for")
        with open(copy, "w", encoding="utf-8") as out:
            out.write(text.replace(mark, mark + "printf '\\315\\040' >\"$work/FLUSH.COM\"\n"))
        return copy
    flush = subprocess.run(["nasm", "-f", "bin", "-o", "/dev/stdout", os.path.join(SOURCE, "src", "dosbox", "flush.asm")],
                           check=True, capture_output=True).stdout
    program = open(runner, "rb").read()
    if program.count(flush) != 1:
        sys.exit("dosbox_live: the runner does not hold FLUSH.COM's bytes once")
    with open(copy, "wb") as out:
        out.write(program.replace(flush, b"\xcd\x20" + flush[2:]))
    os.chmod(copy, 0o755)
    return copy


def run(script, project, temp, lines):
    """One run: the times each line reached the file and the reader."""
    for old in glob.glob(os.path.join(temp, "*")):
        sys.exit("dosbox_live: %s is left from before" % old)
    start = time.time()
    command = (["sh"] if is_script(script) else []) + [script, "PAUSES.COM", str(lines)]
    child = subprocess.Popen(command, cwd=project,
                             stdout=subprocess.PIPE, env=dict(os.environ, TMPDIR=temp))
    sizes = []
    done = threading.Event()

    def watch():
        seen = -1
        while not done.is_set():
            for log in glob.glob(os.path.join(temp, "*", "OUTPUT.LOG")):
                try:
                    status = os.stat(log)
                except OSError:
                    continue
                if status.st_size != seen:
                    sizes.append((status.st_mtime_ns / 1e9 - start, status.st_size))
                    seen = status.st_size
            time.sleep(0.005)

    watcher = threading.Thread(target=watch)
    watcher.start()
    reads = []
    output = b""
    while True:
        piece = os.read(child.stdout.fileno(), 65536)
        if not piece:
            break
        output += piece
        reads.append((time.time() - start, len(output)))
    status = child.wait()
    ended = time.time() - start
    done.set()
    watcher.join()
    if status != 0:
        sys.exit("dosbox_live: the runner ended with %d" % status)
    found = []
    end = 0
    for match in re.finditer(rb"Zeile (\d+) um (\d\d):(\d\d):(\d\d)\.(\d\d)\x1a\r\n", output):
        end = match.end()
        day = datetime.datetime.fromtimestamp(start).replace(hour=0, minute=0, second=0, microsecond=0)
        stamp = day.timestamp() + int(match[2]) * 3600 + int(match[3]) * 60 + int(match[4]) + int(match[5]) / 100
        filed = next((t for t, size in sizes if size >= end), None)
        read = next(t for t, size in reads if size >= end)
        found.append((int(match[1]), stamp - start, filed, read))
    if len(found) != lines or end != len(output):
        sys.exit("dosbox_live: the output is not the program's %d lines: %r" % (lines, output))
    return found, ended


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("build", help="the build folder that holds asmfilter-dosbox")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--lines", type=int, default=5)
    parser.add_argument("--runner", help="the runner to measure (default: BUILD_DIR/asmfilter-dosbox)")
    options = parser.parse_args()
    script = os.path.abspath(options.runner or os.path.join(options.build, "asmfilter-dosbox"))
    with tempfile.TemporaryDirectory() as folder:
        project = os.path.join(folder, "project")
        temp = os.path.join(folder, "temp")
        os.mkdir(project)
        os.mkdir(temp)
        subprocess.run(["nasm", "-f", "bin", "-o", os.path.join(project, "PAUSES.COM"),
                        os.path.join(SOURCE, "tests", "dosbox", "pauses.asm")], check=True)
        for name, program in (("with the hook", script), ("without the hook", without_hook(script, folder))):
            lags = []
            gaps = []
            tails = []
            ends = []
            print("%s, %d runs of PAUSES %d:" % (name, options.runs, options.lines))
            print("  run  line  DOS time  in the file  at the reader  file to reader")
            for number in range(1, options.runs + 1):
                found, ended = run(program, project, temp, options.lines)
                for index, (line, stamp, filed, read) in enumerate(found):
                    lag = read - filed if filed is not None else float("nan")
                    if filed is not None:
                        lags.append(lag)
                    if index > 0 and filed is not None and found[index - 1][2] is not None:
                        gaps.append(abs((filed - found[index - 1][2]) - (stamp - found[index - 1][1])))
                    print("  %3d  %4d  %8.2f  %11s  %13.2f  %14.3f" % (
                        number, line, stamp, "%.2f" % filed if filed is not None else "-", read, lag))
                print("  %3d  the runner ended at %.2f" % (number, ended))
                tails.append(ended - found[-1][3])
                if found[-1][2] is not None:
                    ends.append(ended - found[-1][2])
            print("  file to reader: median %.3f s, 90 %% within %.3f s, most %.3f s" % (
                statistics.median(lags), statistics.quantiles(lags, n=10, method="inclusive")[-1], max(lags)))
            print("  a line to the next, in the file against on the DOS clock: %.3f s apart at most" % max(gaps))
            print("  the last line at the reader to the runner's end: median %.3f s, %.3f to %.3f s" % (
                statistics.median(tails), min(tails), max(tails)))
            if ends:
                print("  the program's last line in the file (its end) to the runner's end: median %.3f s, %.3f to %.3f s"
                      % (statistics.median(ends), min(ends), max(ends)))


if __name__ == "__main__":
    main()
