#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The ZIP's QUICKSTART.txt walked step by step in Wine's cmd.exe, as a user
# on Windows follows it: the ZIP unpacked into C:\Tools\asmfilter and put on
# PATH with setx, the one command that runs the build (the decoder running
# the runner) with its status for errors, a missing assembler and a clean
# build, the explainer and the filter; then the ZIP's VS Code task and
# Emacs command in cmd.exe, with the same statuses. DOSBox does not run
# under Wine here: the runner is a stand-in (fake_runner.exe, put in the
# ZIP's folder as asmfilter-dosbox.exe) that writes the log the stand-in DOS
# assembler wrote in DOSBox (made by the Linux build's asmfilter-dosbox),
# with its errorlevel. Each command run is one the quick start (or the
# editor file) says.
#
#   quickstart_test.sh BUILD_DIR SOURCE_DIR LINUX_BUILD FAKE_RUNNER WINE_COMMAND...
#
# Ends with 77 (skipped) when the Linux build has no asmfilter-dosbox to
# make the logs with.
set -uo pipefail
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
linux=$3
runner=$4
shift 4
wine=("$@")
prefix=
for word in "${wine[@]}"; do
	case $word in WINEPREFIX=*) prefix=${word#WINEPREFIX=} ;; esac
done
work=$(mktemp -d)
trap 'rm -rf "$work" "$prefix/drive_c/Tools/asmfilter" "$prefix/drive_c/Proj"' EXIT
. "$source/tests/dosbox/project.sh"
[ -n "$prefix" ] || fail "no WINEPREFIX in the Wine command"
if [ ! -x "$linux/asmfilter-dosbox" ]; then
	echo "SKIP: no asmfilter-dosbox in $linux to make the logs with (build the test preset first)"
	exit 77
fi
quickstart=$work/QUICKSTART.txt

# Runs a command line in cmd.exe in C:\Proj; its output in $work/out, its
# status in $status.
cmd() {
	(cd "$prefix/drive_c/Proj" && "${wine[@]}" cmd /d /c "$1") >"$work/out" 2>&1
	status=$?
}

# A command line the quick start says, run as it says it.
said() {
	grep -qxF "       $1" "$quickstart" || fail "QUICKSTART.txt no longer says: $1"
	cmd "$1"
}

# The logs of the stand-in assembler in DOSBox, and their errorlevels: a
# project with an error in main.asm and a warning in inc/io.inc, which it
# names C:\INC\IO.INC, and the same with no message at all.
need_dosbox_tools
build_standin "$work/standin"
for kind in errors clean; do
	mkdir -p "$work/$kind/inc"
	printf '%s\r\n' '; Testprogramm' 'INCLUDE C:\INC\IO.INC' ';!Fehler : Unbekannter Befehl "MOVX"' '        ret' \
		>"$work/$kind/main.asm"
	printf '%s\r\n' '; Ein- und Ausgabe' ';!Warnung : Port 3F2 wird nur gelesen' >"$work/$kind/inc/io.inc"
	[ "$kind" = errors ] || sed -i '/;!/d' "$work/$kind/main.asm" "$work/$kind/inc/io.inc"
	cp "$work/standin/ASM.COM" "$work/$kind/ASM.EXE"
	(cd "$work/$kind" && "$linux/asmfilter-dosbox" ASM.EXE MAIN.ASM >"$work/$kind.log")
	echo $? >"$work/$kind.status"
done
[ "$(cat "$work/errors.status")" = 1 ] && [ "$(cat "$work/clean.status")" = 0 ] ||
	fail "the stand-in's errorlevels: $(cat "$work/errors.status") $(cat "$work/clean.status")"

# The project: its sources, and the stand-in runner's log of kind $1 with
# its errorlevel ($2, else the stand-in's), or none ("missing").
mkdir -p "$prefix/drive_c/Proj/inc"
cp "$work/errors/main.asm" "$prefix/drive_c/Proj/"
cp "$work/errors/inc/io.inc" "$prefix/drive_c/Proj/inc/"
assembler() {
	rm -f "$prefix/drive_c/Proj/standin.log" "$prefix/drive_c/Proj/standin.status"
	[ "$1" = missing ] && return
	cp "$work/$1.log" "$prefix/drive_c/Proj/standin.log"
	echo "${2:-$(cat "$work/$1.status")}" >"$prefix/drive_c/Proj/standin.status"
}

# 1. and 2. DOSBox is installed (here: the stand-in runner stands for it);
# the ZIP unpacked into C:\Tools\asmfilter and put on PATH.
(cd "$build" && cpack -G ZIP -B "$work/package" >/dev/null) || fail "cpack could not make the ZIP"
# Unpacked as the quick start says: into C:\Tools\asmfilter itself, nothing
# moved afterwards.
rm -rf "$prefix/drive_c/Tools/asmfilter"
mkdir -p "$prefix/drive_c/Tools/asmfilter"
(cd "$prefix/drive_c/Tools/asmfilter" && cmake -E tar xf "$work"/package/asmfilter-*-windows-x86_64.zip) ||
	fail "the ZIP does not unpack"
grep -qF 'Unpack this ZIP into a folder, for example C:\Tools\asmfilter' <(tr -d '\r' <"$prefix/drive_c/Tools/asmfilter/QUICKSTART.txt") ||
	fail "the ZIP's top holds no QUICKSTART.txt that says where to unpack it"
cp "$runner" "$prefix/drive_c/Tools/asmfilter/asmfilter-dosbox.exe"
cp "$prefix/drive_c/Tools/asmfilter/QUICKSTART.txt" "$quickstart"
sed -i 's/\r$//' "$quickstart"
grep -q '^1\. Install DOSBox' "$quickstart" || fail "the quick start does not begin with installing DOSBox"
grep -q '^  asmfilter-dosbox ' "$quickstart" || fail "the quick start does not name the runner"
"${wine[@]}" reg delete 'HKCU\Environment' /v PATH /f >/dev/null 2>&1
said 'setx PATH "%PATH%;C:\Tools\asmfilter"'
[ "$status" -eq 0 ] || fail "setx: $status, $(cat "$work/out")"
# Wine's setx writes nothing: the user's Path is set as the quick start's
# other way, the settings dialog, sets it, in the registry.
grep -qF '(or in System settings, Environment variables, the user'"'"'s Path)' "$quickstart" ||
	fail "QUICKSTART.txt no longer names the settings dialog"
"${wine[@]}" reg add 'HKCU\Environment' /v PATH /d 'C:\Tools\asmfilter' /f >/dev/null 2>&1 ||
	fail "the user's Path cannot be set"
said 'asmfilter-decode --version'
[ "$status" -eq 0 ] && grep -q '^asmfilter-decode ' "$work/out" || fail "a new console finds no decoder: $(cat "$work/out")"

# 3. The one command: the messages on the project's files, C:\INC\IO.INC
# through --drive C=., and its status for errors (from the assembler, and
# from the decoder when the assembler ends with 0 all the same), a missing
# assembler and a clean build.
command='asmfilter-decode --drive C=. --fail-on error -- asmfilter-dosbox ASM.EXE MAIN.ASM'
assembler errors
said 'cd /d C:\Proj'
[ "$status" -eq 0 ] || fail "cd /d C:\\Proj: $status"
said "$command"
tr -d '\r' <"$work/out" | grep -E ': (error|warning): ' >"$work/messages"
diff -u - "$work/messages" <<'END' || fail "the command's messages (above)"
inc\io.inc:2: warning: Warnung : Port 3F2 wird nur gelesen
main.asm:3: error: Fehler : Unbekannter Befehl "MOVX"
END
for case in "errors||1|2" "errors|0|4|2" "missing||127|0" "clean||0|0"; do
	IFS='|' read -r kind level expected count <<<"$case"
	assembler "$kind" "$level"
	said "$command"
	lines=$(grep -c -E ': (error|warning): ' "$work/out")
	[ "$status" -eq "$expected" ] && [ "$lines" -eq "$count" ] ||
		check_failed "the command on $kind (errorlevel ${level:-own}): status $status, $lines messages: $(cat "$work/out")"
done

# 4. The console log itself, the explainer and the filter.
assembler errors
said 'asmfilter-dosbox ASM.EXE MAIN.ASM > asm.log'
said 'asmfilter-explain asm.log'
[ "$status" -eq 0 ] && grep -q 'MOVX' "$work/out" || check_failed "asmfilter-explain: $status, $(cat "$work/out")"
said 'asmfilter < asm.log > messages'
[ "$status" -eq 0 ] || check_failed "the filter: $status"
said 'asmfilter-decode --drive C=. messages'
grep -q '^inc\\io.inc:2: warning: ' "$work/out" || check_failed "the decoder on the stream: $(cat "$work/out")"

# 5. The ZIP's VS Code task and Emacs compile command, in cmd.exe.
editors=$prefix/drive_c/Tools/asmfilter/editors
task=$(python3 - "$editors/vscode/tasks.json" <<'END'
import json, re, sys
text = open(sys.argv[1], encoding='utf-8').read()
tasks = json.loads('\n'.join(l for l in text.splitlines() if not re.match(r'\s*//', l)))
task = tasks['tasks'][0]
assert task['options']['shell'] == {'executable': 'cmd.exe', 'args': ['/d', '/c']}, task['options']
command = task['command']
for name, value in tasks['options']['env'].items():
    command = command.replace('%' + name + '%', value)
print(command)
END
) || fail "the ZIP's tasks.json cannot be read"
compile=$(sed -n 's/^ *\. "\(.*\)"))))\r\?$/\1/p' "$editors/emacs/dir-locals.el")
[ -n "$compile" ] || fail "the ZIP's dir-locals.el holds no compile command"
for what in task compile; do
	for case in "errors|1|2" "missing|127|0" "clean|0|0"; do
		IFS='|' read -r kind expected count <<<"$case"
		assembler "$kind"
		if [ "$what" = task ]; then cmd "$task"; else cmd "$compile"; fi
		lines=$(grep -c -E ': (error|warning): ' "$work/out")
		[ "$status" -eq "$expected" ] && [ "$lines" -eq "$count" ] && ! grep -q ': note: ' "$work/out" ||
			check_failed "the $what on $kind: status $status, $lines messages: $(cat "$work/out")"
	done
done
"${wine[@]}" reg delete 'HKCU\Environment' /v PATH /f >/dev/null 2>&1
[ "$failures" -eq 0 ] || fail "$failures checks failed"
echo "the quick start's steps, the VS Code task and the Emacs command work in cmd.exe"
