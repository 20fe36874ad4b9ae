# SPDX-License-Identifier: MIT
"""What the benchmarks share: the processor time of a child, two commands
timed side by side as pairs, and the report of figures against targets."""
import os
import statistics
import sys


def fail(message):
    sys.exit(f"{os.path.basename(sys.argv[0])}: {message}")


def child_cpu(command, stdin_path, stdout_path=os.devnull, cwd=None):
    """Processor time (user + system, as the kernel accounts it to the child)
    of one run of command in cwd, stdin from a file, output to a file (by
    default thrown away). The child is spawned, so that nothing of the
    parent's runs in it before the program."""
    here = os.getcwd()
    with open(stdin_path, "rb") as stdin, open(stdout_path, "wb") as stdout:
        if cwd is not None:
            os.chdir(cwd)
        try:
            pid = os.posix_spawn(command[0], command, os.environ, file_actions=[
                (os.POSIX_SPAWN_DUP2, stdin.fileno(), 0), (os.POSIX_SPAWN_DUP2, stdout.fileno(), 1)])
        finally:
            os.chdir(here)
        _, status, usage = os.wait4(pid, 0)
    if os.waitstatus_to_exitcode(status) != 0:
        fail(f"{' '.join(command)} ended with {os.waitstatus_to_exitcode(status)}")
    return usage.ru_utime + usage.ru_stime


def paired(a, b, runs):
    """A, B, A, B, ... after one warm-up of each; a and b are the arguments
    of child_cpu as dicts. Gives the median of the pairwise ratios A / B and
    the medians of A and of B."""
    child_cpu(**a)
    child_cpu(**b)
    ratios, times_a, times_b = [], [], []
    for _ in range(runs):
        ta = child_cpu(**a)
        tb = child_cpu(**b)
        times_a.append(ta)
        times_b.append(tb)
        if tb > 0:
            ratios.append(ta / tb)
    if not ratios:
        fail(f"{b['command'][0]} took no measurable time")
    return statistics.median(ratios), statistics.median(times_a), statistics.median(times_b)


def report(rows):
    """Prints each (name, figures, ok) row with its verdict; gives the exit
    status: 0 when every target is met."""
    for name, figures, ok in rows:
        print(f"{name}: {figures}  {'ok' if ok else 'MISSED'}")
    return 0 if all(ok for _, _, ok in rows) else 1


def programs(build, *names):
    """The absolute paths of the named programs of a build folder; ends the
    benchmark when one is not an executable program."""
    paths = [os.path.abspath(os.path.join(build, name)) for name in names]
    for path in paths:
        if not os.access(path, os.X_OK):
            fail(f"{path} is not an executable program")
    return paths
