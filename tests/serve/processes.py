# SPDX-License-Identifier: MIT
"""What the tests read of the processes that run (Linux's /proc): whether one
still runs, its parent, and the ones whose command line names a text."""
import os


def alive(pid):
    """Whether the process runs (a zombie has ended)."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:  # gone, also between the open and the read
        return False


def parent_of(pid):
    """The process's parent, or None when it has gone."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return int(f.read().rsplit(")", 1)[1].split()[1])
    except OSError:
        return None


def processes_naming(text, but=None):
    """The running processes whose command line holds text, but the one
    numbered but."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) == but:
            continue
        try:
            with open("/proc/%s/cmdline" % entry, "rb") as f:
                if text.encode() in f.read() and alive(int(entry)):
                    found.append(int(entry))
        except OSError:
            pass
    return found
