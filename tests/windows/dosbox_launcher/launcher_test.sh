#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The test launcher dosbox.exe with Linux's real DOSBox, started by a Windows
# program (launcher_driver.exe) as the runner starts DOSBox: found on PATH or
# by its full path, in a job object. A DOS program's errorlevel reaches the
# batch that follows it and files land in the folders mounted by Windows
# paths (given with -c, and in configuration files with CR LF line ends, one
# named relative to the working folder, which is DOSBox's too); DOSBox's
# status is the launcher's (137 when DOSBox is killed); with -noconsole
# DOSBox's own output is in stdout.txt; and DOSBox ends with the launcher
# whether the launcher's Wine process is killed, the launcher is terminated,
# its job terminated or its job closed. After each run the launcher's folder
# in Wine's temporary folder is gone.
#
#   launcher_test.sh LAUNCHER_FOLDER DRIVER WINE_PREFIX WINE_COMMAND...
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
launcher=$1
driver=$2
prefix=$3
shift 3
wine=("$@")

for tool in dosbox nasm; do
	command -v "$tool" >/dev/null || {
		echo "FAIL: $tool is missing: run 'bash scripts/deps.sh test'" >&2
		exit 1
	}
done

work=$(mktemp -d)
failures=0
fail() {
	echo "FAIL: $*" >&2
	failures=$((failures + 1))
}

# The processes named $2 (default: dosbox) working in the folder $1 (each
# run has its own).
dosboxes_in() {
	local process name
	for process in /proc/[0-9]*; do
		name=
		read -r name <"$process/comm" 2>/dev/null
		[ "$name" = "${2:-dosbox}" ] && [ "$(readlink "$process/cwd")" = "$1" ] && echo "${process#/proc/}"
	done
}

# Nothing of a failed run stays behind.
cleanup() {
	local run dosbox
	for run in "$work"/*/; do
		for dosbox in $(dosboxes_in "${run%/}"); do
			kill -KILL "$dosbox" 2>/dev/null
		done
	done
	rm -rf "$work"
}
trap cleanup EXIT

# Waits until the command $2... succeeds, checking every tenth of a second;
# gives up after $1 seconds, a guard against hanging only.
await() {
	local limit=$(($1 * 10)) k
	shift
	for ((k = 0; k < limit; k++)); do
		"$@" && return 0
		sleep 0.1
	done
	return 1
}
no_dosbox_in() { [ -z "$(dosboxes_in "$1")" ]; }
no_launcher_folder() { [ -z "$(find "$prefix/drive_c/users" -maxdepth 5 -name 'dosbox-launcher-*')" ]; }

# The Windows path of a Unix one, on Wine's drive Z:.
winpath() {
	local path=$1
	printf 'Z:%s' "${path//\//\\}"
}

# Runs the driver under Wine, in the working folder $1.
drive() {
	local folder=$1
	shift
	(cd "$folder" && timeout -k 10 300 "${wine[@]}" "$driver" "$@")
}

dos="$work/dos files"
mkdir -p "$dos"
nasm -f bin -DLEVEL=42 -o "$dos/EXIT42.COM" "$here/exit_with.asm" || exit 1
nasm -f bin -o "$dos/HANG.COM" "$here/hang.asm" || exit 1
mount_dos="MOUNT C \\\"$(winpath "$dos")\\\""

# With -c: the launcher found on PATH; the errorlevel 42 and no more; with
# -noconsole, DOSBox's own output in stdout.txt in the working folder.
run=$work/commands
mkdir "$run"
drive "$run" run "$(winpath "$launcher")" "dosbox -noconsole -c \"$mount_dos\" -c C:\\EXIT42.COM \
-c \"IF ERRORLEVEL 42 ECHO 42>C:\\L42.TXT\" -c \"IF ERRORLEVEL 43 ECHO 43>C:\\L43.TXT\" -c exit"
status=$?
[ "$status" -eq 0 ] || fail "DOSBox with -c lines: status $status, not 0"
# (DOSBox makes the file of a redirection whether or not the IF holds.)
grep -q 42 "$dos/L42.TXT" 2>/dev/null || fail "DOSBox with -c lines: errorlevel 42 not seen (not in L42.TXT)"
! grep -q 43 "$dos/L43.TXT" 2>/dev/null || fail "DOSBox with -c lines: errorlevel above 42 seen"
grep -q '^DOSBox version' "$run/stdout.txt" 2>/dev/null ||
	fail "DOSBox with -noconsole: its output is not in stdout.txt in the working folder"
await 60 no_launcher_folder || fail "DOSBox with -c lines: the launcher's folder stays in Wine's temporary folder"

# With configuration files: one named relative to the working folder, with
# CR LF line ends, mounting C: by a quoted Windows path and D: as "." (the
# working folder), one by its full path; the batch on C: tells the exact
# errorlevel; no -noconsole, no stdout.txt.
run=$work/configured
mkdir "$run"
printf '%s\r\n' '@ECHO OFF' 'C:\EXIT42.COM' 'IF ERRORLEVEL 43 GOTO WRONG' 'IF ERRORLEVEL 42 GOTO RIGHT' \
	':WRONG' 'ECHO wrong>C:\LEVEL.TXT' 'GOTO END' ':RIGHT' 'ECHO 42>C:\LEVEL.TXT' ':END' \
	'ECHO here>D:\CWD.TXT' 'EXIT' >"$dos/TEST.BAT"
printf '%s\r\n' '[autoexec]' "mount c \"$(winpath "$dos")\"" '  MOUNT D .' 'C:\TEST.BAT' >"$run/run.conf"
printf '%s\r\n' '[cpu]' 'cycles=max' >"$work/speed.conf"
drive "$run" run "$(winpath "$launcher")" "dosbox -conf \"$(winpath "$work/speed.conf")\" -conf run.conf"
status=$?
[ "$status" -eq 0 ] || fail "DOSBox with configuration files: status $status, not 0"
[ "$(tr -d '\r\n ' <"$dos/LEVEL.TXT" 2>/dev/null)" = 42 ] ||
	fail "DOSBox with configuration files: the batch did not write errorlevel 42 (LEVEL.TXT: $(cat "$dos/LEVEL.TXT" 2>&1))"
[ -f "$run/CWD.TXT" ] || fail "DOSBox with configuration files: nothing written into the working folder"
[ ! -e "$run/stdout.txt" ] || fail "DOSBox without -noconsole: stdout.txt written"
await 60 no_launcher_folder || fail "DOSBox with configuration files: the launcher's folder stays in Wine's temporary folder"

# A DOSBox that runs a program that never ends, slowly; READY.TXT in the
# working folder says that it runs.
printf '%s\r\n' '[cpu]' 'cycles=fixed 1000' '[autoexec]' "MOUNT C \"$(winpath "$dos")\"" 'MOUNT D .' \
	'ECHO x>D:\READY.TXT' 'C:\HANG.COM' >"$work/hang.conf"
hang_command="\"$(winpath "$launcher/dosbox.exe")\" -noconsole -conf \"$(winpath "$work/hang.conf")\""

# DOSBox killed: the launcher ends with its status.
run=$work/killed
mkdir "$run"
drive "$run" run "$(winpath "$launcher")" "$hang_command" &
driven=$!
if await 90 test -f "$run/READY.TXT"; then
	for dosbox in $(dosboxes_in "$run"); do
		kill -KILL "$dosbox"
	done
else
	fail "DOSBox killed: the DOS side did not start"
fi
wait "$driven"
status=$?
[ "$status" -eq 137 ] || fail "DOSBox killed: the launcher ended with $status, not 137"
await 60 no_launcher_folder || fail "DOSBox killed: the launcher's folder stays in Wine's temporary folder"

# The launcher's Wine process killed: DOSBox ends too.
run=$work/wine-killed
mkdir "$run"
drive "$run" run "$(winpath "$launcher")" "$hang_command" &
driven=$!
if await 90 test -f "$run/READY.TXT"; then
	launchers=$(dosboxes_in "$run" dosbox.exe)
	[ -n "$launchers" ] || fail "Wine process killed: no process dosbox.exe found"
	kill -KILL $launchers
	await 60 no_dosbox_in "$run" || fail "Wine process killed: DOSBox still runs a minute later"
else
	fail "Wine process killed: the DOS side did not start"
fi
wait "$driven"
await 60 no_launcher_folder || fail "Wine process killed: the launcher's folder stays in Wine's temporary folder"

# The launcher ended from Windows, three ways: DOSBox ends too.
for way in terminate-process terminate-job close-job; do
	run=$work/$way
	mkdir "$run"
	drive "$run" "$way" "$(winpath "$launcher")" "$(winpath "$run/READY.TXT")" "$hang_command"
	status=$?
	[ "$status" -eq 0 ] || fail "$way: the driver failed (status $status)"
	await 60 no_dosbox_in "$run" || fail "$way: DOSBox still runs a minute after the launcher ended"
	await 60 no_launcher_folder || fail "$way: the launcher's folder stays in Wine's temporary folder"
done

if [ "$failures" -gt 0 ]; then
	echo "$failures check(s) of the DOSBox launcher failed" >&2
	exit 1
fi
echo "the DOSBox launcher ran DOSBox, carried its status and ended it with itself"
