#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A DOS assembler in DOSBox to the host's editor, end to end: the stand-in
# assembler (a real DOS program, built with nasm) runs in Debian's DOSBox
# through asmfilter-dosbox, its log goes through the filter and the decoder,
# and the messages must name the host's files at the right lines, with the
# program's errorlevel as the status. Then what goes wrong on the way: no
# DOSBox, no such DOS program, a program that never ends, an interrupted run,
# usage errors. The project folder, the tools folder and the temporary folder
# all have spaces in their names.
#
#   dosbox_test.sh BIN_DIR SOURCE_DIR
#
# BIN_DIR holds the built asmfilter, asmfilter-decode and asmfilter-dosbox.
set -uo pipefail
bin=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$source/tests/dosbox/project.sh"
prepare_standin
project="$work/my project"
make_project "$project"
mkdir -p "$work/temp folder"
export TMPDIR="$work/temp folder"
dosbox_script=$bin/asmfilter-dosbox

# Runs asmfilter-dosbox in the project folder with the tools as drive D:,
# its output in $work/out, its errors in $work/err, its status in $status.
run_dosbox() {
	(cd "$project" && "$dosbox_script" --mount "D=$tools" "$@") >"$work/out" 2>"$work/err"
	status=$?
}

# The messages of a log (file $1) as the decoder shows them with --json and
# --drive C=. run in the project folder, one per line:
# FILE|LINE|LEVEL|TEXT|EXISTS, EXISTS saying whether FILE is a file there.
messages_of() {
	(cd "$project" && "$bin/asmfilter" <"$1" | "$bin/asmfilter-decode" --json --drive C=.) | python3 -c '
import json, os, sys
os.chdir(sys.argv[1])
for line in sys.stdin:
    m = json.loads(line)
    print("%s|%s|%s|%s|%s" % (m["file"], m["line"], m["level"], m["text"], os.path.isfile(m["file"])))
' "$project"
}

# The whole way: the log as DOS wrote it, the messages on the host's files,
# and the errorlevel.
run_dosbox 'D:\ASM.COM' MAIN.ASM
[ "$status" -eq 1 ] || check_failed "a build with errors ended with $status, not the errorlevel 1: $(cat "$work/err")"
[ ! -s "$work/err" ] || check_failed "asmfilter-dosbox said something on a good run: $(cat "$work/err")"
cp "$work/out" "$work/errors.log"
grep -q $'Assembliere MAIN.ASM\r$' "$work/errors.log" || check_failed "the log does not name the main file: $(cat -A "$work/errors.log")"
[ "$(grep -c $'\r$' "$work/errors.log")" -eq "$(wc -l <"$work/errors.log")" ] ||
	check_failed "a line of the log does not end with CR LF: $(cat -A "$work/errors.log")"
grep -q $'gek\x81rzt' "$work/errors.log" || check_failed "the log is not in CP437"
messages_of "$work/errors.log" | sed '/Assemblierzeit/s/[0-9.]* Sekunden/T Sekunden/' >"$work/messages"
diff -u - "$work/messages" <<'END' >&2 ||
inc/disk.inc|2|warning|Warnung : Port 3F2 wird nur gelesen|True
main.asm|4|error|Fehler : Unbekannter Befehl "MOVX"|True
main.asm|5|error|Fehler : Symbol "START" doppelt definiert|True
main.asm|6|warning|Warnung : Sprungziel zu weit entfernt, langer Sprung erzeugt|True
über.inc|3|warning|Warnung (Makro INIT) : Operand wird auf 8 Bit gekürzt|True
main.asm|8|note|Hinweis : Segment TEXT beginnt nicht auf Wortgrenze|True
main.asm|1|note|Assemblierzeit:     T Sekunden|True
main.asm|1|note|Zeilen gesamt:      12|True
main.asm|1|note|Fehler:             2|True
main.asm|1|note|Warnungen:          2|True
main.asm|1|note|Restspeicher:       412 KByte|True
END
	check_failed "the messages of the build with errors are not the stand-in's (above)"
[ -f "$project/MAIN.OBJ" ] || check_failed "the stand-in's object file is not in the project folder"

# The pipeline itself, as a build runs it: the first failure's status.
(cd "$project" && "$dosbox_script" --mount "D=$tools" 'D:\ASM.COM' MAIN.ASM | "$bin/asmfilter" |
	"$bin/asmfilter-decode" --drive C=. >"$work/lines")
status=$?
[ "$status" -eq 1 ] || check_failed "the pipeline ended with $status, not the assembler's 1"
grep -q '^main.asm:4:' "$work/lines" || check_failed "the pipeline's lines do not name main.asm: $(cat "$work/lines")"

# The errorlevel the program chose, each of them through DOSBox's IF
# ERRORLEVEL: 0 to 255, a few of them.
for level in 0 2 37 124 200 255; do
	run_dosbox 'D:\ASM.COM' "/E:$level" MAIN.ASM
	[ "$status" -eq "$level" ] || check_failed "/E:$level ended with $status: $(cat "$work/err")"
done

# A clean build ends with 0; a missing include is the fatal error that ends
# the log, errorlevel 2.
make_project "$work/clean" clean
project="$work/clean"
run_dosbox 'D:\ASM.COM' MAIN.ASM
[ "$status" -eq 0 ] || check_failed "a clean build ended with $status"
[ "$(messages_of "$work/out" | grep -c '|error|')" -eq 0 ] || check_failed "a clean build shows errors"
printf 'INCLUDE FEHLT.INC\r\n' >"$project/main.asm"
run_dosbox 'D:\ASM.COM' MAIN.ASM
[ "$status" -eq 2 ] || check_failed "a missing include ended with $status, not 2"
grep -q $'^MAIN.ASM : Fataler Fehler : Include-Datei FEHLT.INC nicht gefunden\r$' "$work/out" ||
	check_failed "the fatal error is not in the log: $(cat -A "$work/out")"
# Read as the log it is, the fatal error keeps its words, in every form.
(cd "$project" && "$bin/asmfilter-decode" --drive C=. <"$work/out") >"$work/lines" 2>&1
grep -qx 'main.asm: error: Fataler Fehler : Include-Datei FEHLT.INC nicht gefunden' "$work/lines" ||
	check_failed "the fatal error's words are lost in the lines: $(cat "$work/lines")"
(cd "$project" && "$bin/asmfilter-decode" --sarif --drive C=. <"$work/out") | python3 -c '
import json, sys
results = json.load(sys.stdin)["runs"][0]["results"]
texts = [r["message"]["text"] for r in results if r["level"] == "error"]
sys.exit(0 if texts == ["Fataler Fehler : Include-Datei FEHLT.INC nicht gefunden"] else "%s" % texts)
' || check_failed "the fatal error's words are lost in SARIF"
project="$work/my project"

# The command line goes to DOS in CP437 (the stand-in names the main file
# as it was given, and DOSBox does not open a name with an umlaut).
run_dosbox 'D:\ASM.COM' 'ÜBER.ASM'
grep -q $'^Assembliere \x9aBER.ASM\r$' "$work/out" || check_failed "the argument is not in CP437: $(cat -A "$work/out")"

# A configuration of the user's own: its [autoexec] lines run before the
# program (here they mount the tools as E:).
printf '[autoexec]\nMOUNT E "%s"\n' "$tools" >"$work/user.conf"
(cd "$project" && "$dosbox_script" --conf "$work/user.conf" 'E:\ASM.COM' /E:9 MAIN.ASM) >"$work/out" 2>"$work/err"
status=$?
[ "$status" -eq 9 ] || check_failed "with --conf the status is $status, not 9: $(cat "$work/err")"

# A DOS program that never ends: stopped at the time limit, with what it
# wrote so far, status 124, and no DOSBox left running.
started=$(date +%s)
run_dosbox --time-limit 2 'D:\ASM.COM' /H MAIN.ASM
took=$(($(date +%s) - started))
[ "$status" -eq 124 ] || check_failed "a program that never ends gave $status, not 124"
[ "$took" -lt 12 ] || check_failed "a time limit of 2 s took $took s"
grep -q 'had not ended after 2 s' "$work/err" && [ "$(wc -l <"$work/err")" -eq 1 ] ||
	check_failed "the time limit is not said in one line: $(cat "$work/err")"
grep -q 'Assembliere MAIN.ASM' "$work/out" || check_failed "the log so far is not written: $(cat -A "$work/out")"
[ -z "$(ls -A "$TMPDIR")" ] || check_failed "asmfilter-dosbox left $(ls -A "$TMPDIR") behind"

# Interrupted (an editor that cancels the build): DOSBox ends with it, and
# nothing is left behind.
(cd "$project" && exec "$dosbox_script" --mount "D=$tools" 'D:\ASM.COM' /H MAIN.ASM >/dev/null 2>&1) &
script_pid=$!
for _ in $(seq 50); do
	dosbox_pid=$(ps -o pid=,args= --ppid "$script_pid" | awk '$2 ~ /dosbox$/ {print $1}')
	[ -z "$dosbox_pid" ] || break
	sleep 0.1
done
[ -n "$dosbox_pid" ] || check_failed "DOSBox did not start"
sleep 1
kill -TERM "$script_pid"
wait "$script_pid"
status=$?
[ "$status" -eq 143 ] || check_failed "an interrupted run ended with $status, not 143"
sleep 0.5
if [ -n "$dosbox_pid" ] && kill -0 "$dosbox_pid" 2>/dev/null; then
	check_failed "DOSBox ($dosbox_pid) still runs after its script was interrupted"
	kill -KILL "$dosbox_pid"
fi
[ -z "$(ls -A "$TMPDIR")" ] || check_failed "an interrupted run left $(ls -A "$TMPDIR") behind"

# No DOSBox: one line and 127, before anything else is done. Without a PATH
# only the shell's own commands are left.
(cd "$project" && PATH=/nonexistent /bin/sh "$dosbox_script" 'D:\ASM.COM' MAIN.ASM) >"$work/out" 2>"$work/err"
status=$?
[ "$status" -eq 127 ] || check_failed "without DOSBox the status is $status, not 127"
[ ! -s "$work/out" ] && [ "$(wc -l <"$work/err")" -eq 1 ] && grep -q 'DOSBox is not installed' "$work/err" ||
	check_failed "without DOSBox: $(cat "$work/out" "$work/err")"
run_dosbox --dosbox "$work/no-dosbox" 'D:\ASM.COM' MAIN.ASM
[ "$status" -eq 127 ] || check_failed "with --dosbox naming nothing the status is $status, not 127"

# A DOSBox that ends before the program does (here one that fails at once):
# 125, and DOSBox's last words.
run_dosbox --dosbox false 'D:\ASM.COM' MAIN.ASM
[ "$status" -eq 125 ] && grep -q 'DOSBox ended (status 1) before' "$work/err" ||
	check_failed "a DOSBox that fails gave $status: $(cat "$work/err")"

# No such DOS program: DOSBox's shell keeps the errorlevel then, so it must
# not pass for a success.
run_dosbox 'D:\NOPE.EXE' MAIN.ASM
[ "$status" -eq 127 ] || check_failed "a missing DOS program gave $status, not 127"
grep -q 'DOS found no program D:\\NOPE.EXE' "$work/err" && [ ! -s "$work/out" ] ||
	check_failed "a missing DOS program: $(cat "$work/out" "$work/err")"

# Usage errors: 125 and one line (and the hint), nothing run.
while IFS='|' read -r expected args; do
	eval "set -- $args"
	run_dosbox "$@"
	[ "$status" -eq 125 ] || check_failed "asmfilter-dosbox $args: status $status, not 125"
	grep -q -- "$expected" "$work/err" || check_failed "asmfilter-dosbox $args says: $(cat "$work/err")"
	[ ! -s "$work/out" ] || check_failed "asmfilter-dosbox $args wrote: $(cat "$work/out")"
done <<'END'
no DOS program to run|
whole number of seconds|--time-limit 1.5 D:\\ASM.COM
whole number of seconds|--time-limit 99999999999 D:\\ASM.COM
must be one of D to Y|--mount 'Z=.' D:\\ASM.COM
given twice|--mount 'D=.' D:\\ASM.COM
no such folder|--mount 'E=/nonexistent' D:\\ASM.COM
no such project folder|--dir /nonexistent D:\\ASM.COM
unknown option|--fast D:\\ASM.COM
is a batch file|BUILD.BAT
cannot hold < > or|D:\\ASM.COM MAIN.ASM '>' X
at most 126 bytes|D:\\ASM.COM $(printf 'A%.0s' $(seq 127))
cannot be written in CP437|D:\\ASM.COM 'ĀBER.ASM'
needs a value|--time-limit
END

# The help and the version go to standard output with status 0.
"$dosbox_script" --help >"$work/out" && grep -q -- '--time-limit SECONDS' "$work/out" ||
	check_failed "--help: $(cat "$work/out")"
"$dosbox_script" --version | grep -qx 'asmfilter-dosbox [0-9.]*' || check_failed "--version"

[ "$failures" -eq 0 ] || fail "$failures checks failed"
echo "DOSBox end to end: ok"
