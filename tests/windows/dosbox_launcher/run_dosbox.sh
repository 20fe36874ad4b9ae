#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Linux half of the test launcher dosbox.exe (see README.md): Wine starts
# it from the launcher with the launcher's folder for the run, and forgets
# it. It runs Linux's DOSBox headless with the arguments the launcher wrote
# there (NUL-separated, paths already Unix ones), in a process group of its
# own, and meets the launcher through two FIFOs in the folder:
#
#   alive  the launcher holds it open for writing while it lives; its end
#          (however it came) is the end of file here, and DOSBox's group is
#          killed at once if it still runs
#   done   DOSBox's exit status (128 + N after signal N) is written here, for
#          the launcher to end with
#
#   run_dosbox.sh FOLDER [noconsole]
#
# With "noconsole" DOSBox's standard output and error go to stdout.txt and
# stderr.txt in the working folder, where DOSBox 0.74-3 for Windows puts
# them when given -noconsole; otherwise both go to the standard output that
# Wine gave this script (the launcher's, when Wine can hand it on; Wine gives
# a Linux program the Wine process's own standard error, not the launcher's).
#
# DOSBox is $DOSBOX_LAUNCHER_DOSBOX when set, else /usr/bin/dosbox.
set -u
dir=$1
dosbox=${DOSBOX_LAUNCHER_DOSBOX:-/usr/bin/dosbox}

mkfifo "$dir/alive" "$dir/done" || exit 1
# Both ends of each FIFO are open here first, so that neither the launcher's
# opening (done by the Wine server) nor ours blocks.
exec 3<>"$dir/alive" 5<>"$dir/done" 4<"$dir/alive"
: >"$dir/ready"
# The launcher's first byte says that it holds "alive" open; from then on it
# alone is its writer. A launcher that ended before it is not waited for
# long.
if ! read -r -n 1 -t 60 _ <&4; then
	rm -rf "$dir"
	exit 1
fi
exec 3>&-

mapfile -d '' -t args <"$dir/args"
if [ "${2:-}" = noconsole ]; then
	{ exec 6>stdout.txt 7>stderr.txt; } 2>/dev/null || exec 6>/dev/null 7>/dev/null
else
	exec 6>&1 7>&1
fi
# DOSBox in a session and process group of its own (setsid execs it: a
# child of this shell never leads a group), with none of the FIFOs.
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy setsid "$dosbox" "${args[@]}" </dev/null >&6 2>&7 4<&- 5>&- 6>&- 7>&- &
pid=$!
exec 6>&- 7>&-

# The watcher: when the launcher has gone and DOSBox has not ended (the
# file "ended" says it has), DOSBox's whole group is killed.
(
	exec 5>&-
	cat <&4 >/dev/null
	[ -e "$dir/ended" ] || kill -KILL -- "-$pid" 2>/dev/null
) &
watcher=$!
exec 4<&-

wait "$pid" 2>/dev/null
status=$?
: >"$dir/ended"
printf '%d\n' "$status" >&5
exec 5>&-
# The folder goes once the launcher has gone too.
wait "$watcher"
rm -rf "$dir"
