#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A DOS assembler in DOSBox to the host's editor, end to end: the stand-in
# assembler (a real DOS program, built with nasm) runs in Debian's DOSBox
# through asmfilter-dosbox, its log goes through the filter and the decoder,
# and the messages must name the host's files at the right lines, with the
# program's errorlevel as the status. The flush hook against DOS without it.
# Then what goes wrong on the way: no DOSBox, no such DOS program, a program
# that never ends, an interrupted run, a reader that stops reading, usage
# errors. The project folder, the tools folder and the temporary folder all
# have spaces in their names. Takes about 40 s.
#
#   dosbox_test.sh BIN_DIR SOURCE_DIR [cold|warm]
#
# BIN_DIR holds the built asmfilter, asmfilter-decode and asmfilter-dosbox.
# cold (the default) runs every build with --cold; warm lets the runner keep
# a DOSBox between builds, as it does by default, in a private folder of the
# test's own, and ends what it kept at the end; there every build must run
# in a kept DOSBox (the runner says when one runs cold instead, and the
# project's builds share one keeper), but those that cannot. What tells a
# DOSBox that the runner started for one build (its child, its temporary
# folder) runs cold in both.
set -uo pipefail
bin=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
mode=${3:-cold}
work=$(mktemp -d)
# Ends the keepers the warm builds left (each wrote its number).
end_keepers() {
	local pid
	for pid in "$work"/run/asmfilter/*/pid; do
		[ -f "$pid" ] && kill -TERM "$(cat "$pid")" 2>/dev/null
	done
}
trap 'end_keepers; rm -rf "$work"' EXIT
. "$source/tests/dosbox/project.sh"
prepare_standin
nasm -f bin -w+all -o "$tools/PAUSES.COM" "$source/tests/dosbox/pauses.asm" || fail "nasm could not build PAUSES.COM"
nasm -f bin -w+all -o "$tools/REGS.COM" "$source/tests/dosbox/regs.asm" || fail "nasm could not build REGS.COM"
project="$work/my project"
make_project "$project"
mkdir -p "$work/temp folder"
export TMPDIR="$work/temp folder"
# The runner that keeps no DOSBox: the program with --cold (exec keeps the
# process's number).
cold_runner=$work/cold-runner
printf '#!/bin/sh\nexec "%s" --cold "$@"\n' "$bin/asmfilter-dosbox" >"$cold_runner"
chmod +x "$cold_runner"
runner=$cold_runner
if [ "$mode" = warm ]; then
	runner=$bin/asmfilter-dosbox
	mkdir -m 700 "$work/run"
	export XDG_RUNTIME_DIR="$work/run" ASMFILTER_DOSBOX_SAY_COLD=1
fi

# Warm, fails the check when the build whose errors are in $work/err ran
# cold: a warm path that fell back to cold would pass every other check.
check_warm() {
	if [ "$mode" = warm ] && grep -q 'this build runs cold' "$work/err"; then
		check_failed "$1 ran cold, not in the kept DOSBox: $(cat "$work/err")"
	fi
}

# The keeper of the project's builds (the key of the first build), or empty.
project_keeper() {
	cat "$keeper_folder/pid" 2>/dev/null
}

# Runs asmfilter-dosbox in the project folder with the tools as drive D:,
# its output in $work/out, its errors in $work/err, its status in $status.
run_dosbox() {
	(cd "$project" && "$runner" --mount "D=$tools" "$@") >"$work/out" 2>"$work/err"
	status=$?
	check_warm "asmfilter-dosbox $*"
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
if [ "$mode" = warm ]; then
	keeper_folder=$(dirname "$(ls "$work"/run/asmfilter/*/pid)")
	keeper=$(project_keeper)
	[ -n "$keeper" ] && [ -n "$(ps -o pid= --ppid "$keeper")" ] ||
		check_failed "the first warm build kept no DOSBox: $(ls -A "$work/run/asmfilter")"
fi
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
(cd "$project" && "$runner" --mount "D=$tools" 'D:\ASM.COM' MAIN.ASM 2>"$work/err" | "$bin/asmfilter" |
	"$bin/asmfilter-decode" --drive C=. >"$work/lines")
status=$?
check_warm "the pipeline"
[ "$status" -eq 1 ] || check_failed "the pipeline ended with $status, not the assembler's 1"
grep -q '^main.asm:4:' "$work/lines" || check_failed "the pipeline's lines do not name main.asm: $(cat "$work/lines")"

# The output as the program writes it: a program that writes a line a second
# (each line ends in a Ctrl-Z and CR LF) is read line by line from the pipe,
# and its first line must come well before its last and the end; every byte
# once, in order.
(cd "$project" && "$runner" --mount "D=$tools" 'D:\PAUSES.COM' 3 2>"$work/err") | tee "$work/out" |
	while IFS= read -r _; do echo "$EPOCHREALTIME"; done >"$work/arrivals"
status=${PIPESTATUS[0]}
ended=$EPOCHREALTIME
check_warm "the slow program"
[ "$status" -eq 0 ] || check_failed "the slow program ended with $status: $(cat "$work/err")"
printf 'Zeile %d um T\032\r\n' 1 2 3 >"$work/expected"
LC_ALL=C sed 's/ um [0-9][0-9]:[0-9][0-9]:[0-9][0-9]\.[0-9][0-9]/ um T/' "$work/out" | cmp -s - "$work/expected" ||
	check_failed "the slow program's output is not its three lines: $(cat -A "$work/out")"
first=$(head -n 1 "$work/arrivals")
[ -n "$first" ] && awk -v first="$first" -v ended="$ended" 'BEGIN { exit !(ended - first >= 1.5) }' ||
	check_failed "the first line came $(awk -v first="${first:-0}" -v ended="$ended" 'BEGIN { print ended - first }') s before the end, not as it was written"

# The errorlevel the program chose, each of them through DOSBox's IF
# ERRORLEVEL: 0 to 255, a few of them.
for level in 0 2 37 124 200 255; do
	run_dosbox 'D:\ASM.COM' "/E:$level" MAIN.ASM
	[ "$status" -eq "$level" ] || check_failed "/E:$level ended with $status: $(cat "$work/err")"
done

# The flush hook hands back what DOS hands back: the registers and flags
# after each output call (REGS.COM writes them into REGS.BIN) are those of
# the same program run in DOSBox without the hook. The program's standard
# error goes into the log, in order with its standard output.
rm -f "$project/REGS.BIN"
run_dosbox 'D:\REGS.COM'
[ "$status" -eq 0 ] || check_failed "REGS.COM ended with $status: $(cat "$work/err")"
[ "$(cat "$work/out")" = aabbccEEddeeffgghhii ] ||
	check_failed "REGS.COM's output and error output are not in the log in order: $(cat -A "$work/out")"
mv "$project/REGS.BIN" "$work/REGS.hook"
printf '[autoexec]\nMOUNT C "%s"\nMOUNT D "%s"\nC:\nD:\\REGS.COM >NUL\nEXIT\n' "$project" "$tools" >"$work/bare.conf"
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy dosbox -conf "$work/bare.conf" </dev/null >/dev/null 2>&1
cmp -s "$project/REGS.BIN" "$work/REGS.hook" ||
	check_failed "the flush hook changes what DOS's output calls hand back: $(cmp -l "$project/REGS.BIN" "$work/REGS.hook" | head -5)"
rm -f "$project/REGS.BIN"

# A reader that stops reading (as the decoder stops at a Ctrl-Z, or head):
# the program runs to its end, and the runner ends with its errorlevel.
(cd "$project" && "$runner" --mount "D=$tools" 'D:\ASM.COM' /E:3 MAIN.ASM 2>"$work/err" | head -c 1 >/dev/null)
status=${PIPESTATUS[0]}
[ "$status" -eq 3 ] && [ ! -s "$work/err" ] ||
	check_failed "a reader that stopped made the runner end with $status, not 3: $(cat "$work/err")"
(cd "$project" && "$runner" --mount "D=$tools" 'D:\PAUSES.COM' 2 2>"$work/err" | head -c 1 >/dev/null)
status=${PIPESTATUS[0]}
[ "$status" -eq 0 ] && [ ! -s "$work/err" ] ||
	check_failed "a reader that stopped during a slow program made the runner end with $status: $(cat "$work/err")"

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
(cd "$project" && "$runner" --conf "$work/user.conf" 'E:\ASM.COM' /E:9 MAIN.ASM) >"$work/out" 2>"$work/err"
status=$?
check_warm "the build with --conf"
[ "$status" -eq 9 ] || check_failed "with --conf the status is $status, not 9: $(cat "$work/err")"

# Warm, the project's builds so far ran in the keeper of the first.
if [ "$mode" = warm ]; then
	[ "$(project_keeper)" = "$keeper" ] && running "$keeper" ||
		check_failed "the project's builds had another keeper than the first build's ($keeper): $(project_keeper)"
fi

# A DOS program that never ends: stopped at the time limit, with what it
# wrote so far, status 124, and no DOSBox left running. The limit counts
# from the program's start, so DOSBox's own start-up on a busy machine does
# not eat it: the lines the program writes at once are always there.
run_dosbox --time-limit 2 'D:\ASM.COM' /H MAIN.ASM
[ "$status" -eq 124 ] || check_failed "a program that never ends gave $status, not 124"
grep -q 'had not ended 2 s after it started' "$work/err" && [ "$(wc -l <"$work/err")" -eq 1 ] ||
	check_failed "the time limit is not said in one line: $(cat "$work/err")"
grep -q $'^ Durchlauf 1\r$' "$work/out" || check_failed "the log so far is not written: $(cat -A "$work/out")"
[ -z "$(ls -A "$TMPDIR")" ] || check_failed "asmfilter-dosbox left $(ls -A "$TMPDIR") behind"
# Warm, the time limit ends the keeper; the project's next build starts a
# new one (one while it still ends would run cold, rightly).
if [ "$mode" = warm ]; then
	wait_gone "$keeper" || check_failed "the keeper ($keeper) runs on after the time limit"
fi

# Interrupted (an editor that cancels the build): DOSBox ends with it, and
# nothing is left behind.
(cd "$project" && exec "$cold_runner" --mount "D=$tools" 'D:\ASM.COM' /H MAIN.ASM >/dev/null 2>&1) &
runner_pid=$!
for _ in $(seq 50); do
	dosbox_pid=$(ps -o pid=,args= --ppid "$runner_pid" | awk '$2 ~ /dosbox$/ {print $1}')
	[ -z "$dosbox_pid" ] || break
	sleep 0.1
done
[ -n "$dosbox_pid" ] || check_failed "DOSBox did not start"
sleep 1
kill -TERM "$runner_pid"
wait "$runner_pid"
status=$?
[ "$status" -eq 143 ] || check_failed "an interrupted run ended with $status, not 143"
if [ -n "$dosbox_pid" ] && kill -0 "$dosbox_pid" 2>/dev/null; then
	check_failed "DOSBox ($dosbox_pid) still runs after its runner was interrupted"
	kill -KILL "$dosbox_pid"
fi
[ -z "$(ls -A "$TMPDIR")" ] || check_failed "an interrupted run left $(ls -A "$TMPDIR") behind"

# Interrupted, with a DOSBox that ignores SIGTERM (a stand-in; it keeps the
# FLUSH.COM the runner hands DOSBox, starts a program of its own that
# ignores SIGTERM too, and makes the log as the program's start would): KILL
# after 5 s, as the time limit does, to both, and nothing left behind. The
# FLUSH.COM is the one its source builds.
cat >"$work/stubborn-dosbox" <<'END'
#!/bin/sh
trap '' TERM
for conf; do :; done
own=$(sed -n 's/^MOUNT [D-Y] "\(.*\)"$/\1/p' "$conf" | tail -n 1)
cp "$own/FLUSH.COM" "$STUBBORN_COPY"
: >"$own/OUTPUT.LOG"
sleep 300 &
echo $! >"$STUBBORN_CHILD"
echo $$ >"$STUBBORN_PID"
exec sleep 300
END
chmod +x "$work/stubborn-dosbox"
export STUBBORN_COPY="$work/FLUSH.COM" STUBBORN_PID="$work/stubborn.pid" STUBBORN_CHILD="$work/stubborn.child"

# Fails the check when the process whose number the file $1 holds still
# runs (one that has ended and waits for its parent to reap it has not), and
# kills it.
check_gone() {
	local pid state
	pid=$(cat "$1" 2>/dev/null)
	state=$(ps -o stat= -p "$pid" 2>/dev/null)
	if [ -n "$pid" ] && [ -n "$state" ] && [ "${state#Z}" = "$state" ]; then
		check_failed "$2 ($pid) still runs"
		kill -KILL "$pid"
	fi
}
(cd "$project" && exec "$cold_runner" --dosbox "$work/stubborn-dosbox" 'D:\ASM.COM' MAIN.ASM >/dev/null 2>"$work/err") &
runner_pid=$!
for _ in $(seq 50); do
	[ ! -s "$STUBBORN_PID" ] || break
	sleep 0.1
done
stubborn_pid=$(cat "$STUBBORN_PID" 2>/dev/null)
[ -n "$stubborn_pid" ] || check_failed "the stubborn DOSBox did not start"
started=$EPOCHREALTIME
kill -TERM "$runner_pid"
for _ in $(seq 150); do
	kill -0 "$runner_pid" 2>/dev/null || break
	sleep 0.1
done
took=$(awk -v started="$started" -v now="$EPOCHREALTIME" 'BEGIN { print now - started }')
if [ -n "$stubborn_pid" ] && kill -0 "$stubborn_pid" 2>/dev/null; then
	check_failed "the stubborn DOSBox ($stubborn_pid) still runs $took s after its runner was interrupted"
	kill -KILL "$stubborn_pid"
fi
check_gone "$STUBBORN_CHILD" "what the stubborn DOSBox started, after its runner was interrupted,"
wait "$runner_pid"
status=$?
[ "$status" -eq 143 ] || check_failed "an interrupted run with a stubborn DOSBox ended with $status, not 143"
awk -v took="$took" 'BEGIN { exit !(took >= 4 && took < 9) }' ||
	check_failed "a stubborn DOSBox was stopped after $took s, not after about 5"
[ -z "$(ls -A "$TMPDIR")" ] || check_failed "an interrupted run left $(ls -A "$TMPDIR") behind"
[ ! -s "$work/err" ] || check_failed "an interrupted run said: $(cat "$work/err")"
nasm -f bin -o "$work/FLUSH.built" "$source/src/dosbox/flush.asm" || fail "nasm could not build FLUSH.COM"
cmp -s "$work/FLUSH.COM" "$work/FLUSH.built" ||
	check_failed "the FLUSH.COM the runner writes is not src/dosbox/flush.asm built with nasm"

# The time limit on the same DOSBox: KILL 5 s after TERM, and the time limit
# said in one line (no word of the shell's on the killed DOSBox).
rm -f "$STUBBORN_PID" "$STUBBORN_CHILD"
run_dosbox --cold --dosbox "$work/stubborn-dosbox" --time-limit 1 'D:\ASM.COM' MAIN.ASM
[ "$status" -eq 124 ] && grep -q 'had not ended 1 s after it started' "$work/err" && [ "$(wc -l <"$work/err")" -eq 1 ] ||
	check_failed "the time limit on a stubborn DOSBox gave $status: $(cat "$work/err")"
check_gone "$STUBBORN_CHILD" "what the stubborn DOSBox started, after the time limit,"
stubborn_pid=$(cat "$STUBBORN_PID" 2>/dev/null)
if [ -n "$stubborn_pid" ] && kill -0 "$stubborn_pid" 2>/dev/null; then
	check_failed "the stubborn DOSBox ($stubborn_pid) still runs after the time limit"
	kill -KILL "$stubborn_pid"
fi

# A temporary folder DOSBox cannot mount: 125, and the folder made is gone.
mkdir "$work/quote\"d"
(cd "$project" && TMPDIR="$work/quote\"d" "$cold_runner" 'D:\ASM.COM' MAIN.ASM) >"$work/out" 2>"$work/err"
status=$?
[ "$status" -eq 125 ] && grep -q 'cannot hold a double quote' "$work/err" ||
	check_failed "a TMPDIR with a double quote gave $status: $(cat "$work/err")"
[ -z "$(ls -A "$work/quote\"d")" ] || check_failed "a TMPDIR with a double quote kept $(ls -A "$work/quote\"d")"

# No DOSBox: one line and 127, before anything else is done.
(cd "$project" && PATH=/nonexistent "$runner" 'D:\ASM.COM' MAIN.ASM) >"$work/out" 2>"$work/err"
status=$?
[ "$status" -eq 127 ] || check_failed "without DOSBox the status is $status, not 127"
[ ! -s "$work/out" ] && [ "$(wc -l <"$work/err")" -eq 1 ] && grep -q 'DOSBox is not installed' "$work/err" ||
	check_failed "without DOSBox: $(cat "$work/out" "$work/err")"
run_dosbox --dosbox "$work/no-dosbox" 'D:\ASM.COM' MAIN.ASM
[ "$status" -eq 127 ] || check_failed "with --dosbox naming nothing the status is $status, not 127"

# A DOSBox that ends before the program does (here one that fails at once):
# 125, and DOSBox's last words. Such a DOSBox cannot be kept: warm, the
# build runs cold, and says so.
(cd "$project" && "$runner" --mount "D=$tools" --dosbox false 'D:\ASM.COM' MAIN.ASM) >"$work/out" 2>"$work/err"
status=$?
[ "$status" -eq 125 ] && grep -q 'DOSBox ended (status 1) before' "$work/err" ||
	check_failed "a DOSBox that fails gave $status: $(cat "$work/err")"
[ "$mode" != warm ] || grep -q 'this build runs cold' "$work/err" ||
	check_failed "a DOSBox that fails, warm, did not run cold: $(cat "$work/err")"

# No such DOS program: DOSBox's shell keeps the errorlevel then, so it must
# not pass for a success.
run_dosbox 'D:\NOPE.EXE' MAIN.ASM
[ "$status" -eq 127 ] || check_failed "a missing DOS program gave $status, not 127"
grep -q 'DOS found no program D:\\NOPE.EXE on drive D: (/' "$work/err" && [ ! -s "$work/out" ] ||
	check_failed "a missing DOS program: $(cat "$work/out" "$work/err")"

# Closed quotes, ; & and % reach the program as they were given.
run_dosbox 'D:\ASM.COM' '"A;&%B%.ASM"'
grep -q '^Assembliere "A;&%B%.ASM"'$'\r$' "$work/out" ||
	check_failed "quotes, ; & and % did not reach DOS as they were: $(cat -A "$work/out")"

# The arguments DOS takes are counted in its code page: 125 umlauts are 126
# bytes there (with the space before them), and reach the program whole.
run_dosbox 'D:\ASM.COM' "$(printf 'Ü%.0s' $(seq 125))"
LC_ALL=C grep -q "^Assembliere $(printf '\232%.0s' $(seq 125))"$'\r$' "$work/out" ||
	check_failed "126 bytes of arguments in CP437 did not reach DOS whole: $status $(cat "$work/err")"

# A name without extension is the program DOS finds first: .COM, .EXE, then
# .BAT (a batch file, refused below); ASM is ASM.COM beside ASM.BAT.
printf '@ECHO OFF\r\n' >"$tools/ASM.BAT"
printf '@ECHO OFF\r\n' >"$tools/MAKE.BAT"
printf '@ECHO OFF\r\n' >"$project/b.bat"
printf '@ECHO OFF\r\n' >"$project/inc/Build.Bat"
run_dosbox 'D:\ASM' MAIN.ASM
[ "$status" -eq 1 ] || check_failed "D:\ASM (ASM.COM beside ASM.BAT) ended with $status, not 1: $(cat "$work/err")"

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
is a batch file|--time-limit 5 B
is a batch file|--time-limit 5 inc\\build
is a batch file|--time-limit 5 C:\\INC\\BUILD
is a batch file|--time-limit 5 D:MAKE
is a batch file|--time-limit 5 d:\\make /E:0
unknown encoding NOPE|--encoding NOPE D:\\ASM.COM MAIN.ASM
unknown encoding NOPE|--encoding NOPE D:\\ASM.COM $(printf 'A%.0s' $(seq 200))
control characters|D:\\ASM.COM $'MAIN.ASM\nX'
control characters|D:\\ASM.COM $'MAIN.ASM\n'
at most 126 bytes|D:\\ASM.COM "$(printf 'Ü%.0s' $(seq 126))"
cannot hold < > or|D:\\ASM.COM MAIN.ASM '>' X
not closed|D:\\ASM.COM 'A"B' '"C D" E'
at most 126 bytes|D:\\ASM.COM $(printf 'A%.0s' $(seq 127))
cannot be written in CP437|D:\\ASM.COM 'ĀBER.ASM'
needs a value|--time-limit
END

# The help and the version go to standard output with status 0.
"$runner" --help >"$work/out" && grep -q -- '--time-limit SECONDS' "$work/out" ||
	check_failed "--help: $(cat "$work/out")"
"$runner" --version | grep -qx 'asmfilter-dosbox [0-9.]*' || check_failed "--version"

[ "$failures" -eq 0 ] || fail "$failures checks failed"
echo "DOSBox end to end: ok"
