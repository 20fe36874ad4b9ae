#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The Windows programs on a console: Wine gives a program whose standard
streams are a terminal a console of its own. Ctrl-C typed there ends the
filter through its handler, with status 255 (the system's own end of a
program stopped by Ctrl-C would say otherwise), and the decoder's messages
show there with their umlauts (written as characters, not as UTF-8 bytes
that the console would take for its code page).

    console_test.py STREAM WINDOWS_BIN WINE_COMMAND...
"""
import os
import pty
import select
import sys
import time

stream, windows_bin, wine = sys.argv[1], sys.argv[2], sys.argv[3:]
# The console's characters reach the terminal in its locale's encoding.
os.environ["LC_ALL"] = "C.UTF-8"


def start(program, *args):
    pid, fd = pty.fork()
    if pid == 0:
        os.execvp(wine[0], wine + [os.path.join(windows_bin, program)] + list(args))
    return pid, fd


def read(fd, seen, until=None, limit=120):
    """Reads the terminal until `until` has shown (or until its end when
    None). The limit only keeps a broken run from hanging the suite."""
    end = time.monotonic() + limit
    while until is None or until not in seen:
        ready, _, _ = select.select([fd], [], [], max(0.0, end - time.monotonic()))
        if not ready:
            break
        try:
            chunk = os.read(fd, 4096)
        except OSError:
            break
        if not chunk:
            break
        seen += chunk
    return seen


def status_of(pid):
    return os.waitstatus_to_exitcode(os.waitpid(pid, 0)[1])


failures = 0

# The filter reads the console; once its signature shows, its handler is in
# place, and it waits for a line when Ctrl-C comes.
pid, fd = start("asmfilter.exe")
seen = read(fd, b"", b"BI#PIP#OK")
if b"BI#PIP#OK" not in seen:
    print("FAIL: the filter wrote no signature to the console:", repr(seen))
    failures += 1
os.write(fd, b"\x03")
seen = read(fd, seen)
status = status_of(pid)
if status != 255:
    print(f"FAIL: Ctrl-C ended the filter with {status}, not 255; the console showed {seen!r}")
    failures += 1

pid, fd = start("asmfilter-decode.exe", stream)
seen = read(fd, b"")
status = status_of(pid)
if status != 0 or "Bit gekürzt".encode() not in seen:
    print(f"FAIL: the decoder on the console: status {status}, showed {seen!r}")
    failures += 1

print(f"console: {failures} failures")
sys.exit(1 if failures else 0)
