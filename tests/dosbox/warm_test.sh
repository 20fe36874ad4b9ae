#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A DOSBox kept warm between builds, with the real DOSBox and the stand-in
# assembler: later builds run in the kept DOSBox (the same keeper, stopped
# while it waits) and give what a cold build gives; files edited, made,
# removed and renamed on the host between builds are read as they are now,
# on C: and on a drive of --mount; a kept DOSBox that was killed, one that
# a program left something resident in or that does not wait again, or a
# program that hit the time limit, is replaced; two builds at once never
# share; --stop, the idle limit and the project folder's removal end the
# keeper; a private folder that is not the user's alone is refused. The
# runner says why a build ran cold when ASMFILTER_DOSBOX_SAY_COLD is set,
# which tells a warm build from a cold one here.
#
#   warm_test.sh BIN_DIR SOURCE_DIR
set -uo pipefail
bin=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
work=$(mktemp -d)
runner=$bin/asmfilter-dosbox
# Ends the keepers left (each wrote its number).
end_keepers() {
	local pid
	for pid in "$work"/run*/asmfilter/*/pid; do
		[ -f "$pid" ] && kill -TERM "$(cat "$pid")" 2>/dev/null
	done
}
trap 'end_keepers; rm -rf "$work"' EXIT
. "$source/tests/dosbox/project.sh"
prepare_standin
nasm -f bin -w+all -o "$tools/PAUSES.COM" "$source/tests/dosbox/pauses.asm" || fail "nasm could not build PAUSES.COM"
nasm -f bin -w+all -o "$tools/RESIDENT.COM" "$source/tests/dosbox/resident.asm" || fail "nasm could not build RESIDENT.COM"
nasm -f bin -o "$work/WAIT.built" "$source/src/dosbox/warm_wait.asm" || fail "nasm could not build WAIT.COM"
nasm -f bin -o "$work/LEVEL.built" "$source/src/dosbox/warm_level.asm" || fail "nasm could not build LEVEL.COM"
project="$work/my project"
make_project "$project" clean
mkdir -m 700 "$work/run"
export XDG_RUNTIME_DIR="$work/run" ASMFILTER_DOSBOX_SAY_COLD=1
private=$work/run/asmfilter

# Runs the runner in the project with the tools as D:, its output in
# $work/out, its errors in $work/err, its status in $status.
run_build() {
	(cd "$project" && "$runner" --mount "D=$tools" "$@") >"$work/out" 2>"$work/err"
	status=$?
}

# The log without the time the stand-in took, which is the clock's.
timeless() {
	LC_ALL=C sed 's/^Assemblierzeit: .*/Assemblierzeit: T/' "$1"
}

# The number of the one keeper there is, or empty.
keeper_pid() {
	cat "$private"/*/pid 2>/dev/null
}

# Waits until the process $1 is stopped: a kept DOSBox is stopped once it
# has settled in WAIT.COM after its build (a guard of 60 s against hanging).
wait_stopped() {
	wait_until eval "[ \"\$(ps -o stat= -p $1 | cut -c1)\" = T ]"
}

# The kept DOSBox: the keeper's child.
kept_dosbox() {
	ps -o pid= --ppid "$1" | tr -d ' '
}

# A cold build first, the one to compare with.
run_build --cold 'D:\ASM.COM' MAIN.ASM
[ "$status" -eq 0 ] || check_failed "the cold build ended with $status: $(cat "$work/err")"
timeless "$work/out" >"$work/cold.log"
[ -z "$(ls -A "$private" 2>/dev/null)" ] || check_failed "--cold kept something: $(ls -A "$private")"

# The first build keeps a DOSBox, the ones after run in it: the same keeper,
# the same log as cold, DOSBox stopped while it waits, the object file on
# the host when the build returns.
run_build 'D:\ASM.COM' MAIN.ASM
[ "$status" -eq 0 ] && [ ! -s "$work/err" ] || check_failed "the first warm build: $status $(cat "$work/err")"
keeper=$(keeper_pid)
[ -n "$keeper" ] && running "$keeper" || check_failed "no keeper runs after the first build"
for round in 1 2 3; do
	rm -f "$project/MAIN.OBJ"
	run_build 'D:\ASM.COM' MAIN.ASM
	[ "$status" -eq 0 ] && [ ! -s "$work/err" ] || check_failed "warm build $round: $status $(cat "$work/err")"
	timeless "$work/out" | cmp -s - "$work/cold.log" || check_failed "warm build $round's log is not the cold one's: $(cat -A "$work/out")"
	[ -f "$project/MAIN.OBJ" ] || check_failed "warm build $round: MAIN.OBJ is not on the host when the build returns"
	[ "$(keeper_pid)" = "$keeper" ] || check_failed "warm build $round had another keeper"
done
dosbox=$(kept_dosbox "$keeper")
[ -n "$dosbox" ] && wait_stopped "$dosbox" ||
	check_failed "the kept DOSBox ($dosbox) is not stopped while it waits: $(ps -o stat= -p "$dosbox")"
[ "$(ps -o sid= -p "$keeper" | tr -d ' ')" = "$keeper" ] || check_failed "the keeper has no session of its own"
cmp -s "$private"/*/drive/WAIT.COM "$work/WAIT.built" ||
	check_failed "the WAIT.COM the runner writes is not src/dosbox/warm_wait.asm built with nasm"
cmp -s "$private"/*/drive/LEVEL.COM "$work/LEVEL.built" ||
	check_failed "the LEVEL.COM the runner writes is not src/dosbox/warm_level.asm built with nasm"

# The errorlevels and statuses, warm.
for level in 0 3 9 10 99 100 200 255; do
	run_build 'D:\ASM.COM' "/E:$level" MAIN.ASM
	[ "$status" -eq "$level" ] && [ ! -s "$work/err" ] || check_failed "warm /E:$level ended with $status: $(cat "$work/err")"
done
run_build 'D:\NOPE.EXE' MAIN.ASM
[ "$status" -eq 127 ] && grep -q 'DOS found no program' "$work/err" || check_failed "a missing program, warm: $status $(cat "$work/err")"
[ "$(keeper_pid)" = "$keeper" ] || check_failed "the builds above had another keeper"

# The host as it is now: a file edited, an include made after DOSBox listed
# its folder, then removed, then made by a rename; a subfolder made.
printf 'INCLUDE NEU.INC\r\n' >"$project/main.asm"
printf ';!Warnung : neu\r\n' >"$project/neu.inc"
run_build 'D:\ASM.COM' MAIN.ASM
[ "$status" -eq 0 ] && grep -q 'NEU.INC : Warnung in Zeile 1 : neu' "$work/out" || check_failed "a new include: $status $(cat "$work/out" "$work/err")"
rm "$project/neu.inc"
run_build 'D:\ASM.COM' MAIN.ASM
[ "$status" -eq 2 ] && grep -q 'Include-Datei NEU.INC nicht gefunden' "$work/out" || check_failed "a removed include: $status $(cat "$work/out" "$work/err")"
printf ';!Fehler : umbenannt\r\n' >"$project/alt.inc"
mv "$project/alt.inc" "$project/neu.inc"
run_build 'D:\ASM.COM' MAIN.ASM
[ "$status" -eq 1 ] && grep -q 'NEU.INC : Fehler in Zeile 1 : umbenannt' "$work/out" || check_failed "a renamed include: $status $(cat "$work/out" "$work/err")"
mkdir "$project/sub"
printf ';!Hinweis : tief\r\n' >"$project/sub/tief.inc"
printf 'INCLUDE SUB\\TIEF.INC\r\n' >"$project/main.asm"
run_build 'D:\ASM.COM' MAIN.ASM
[ "$status" -eq 0 ] && grep -q 'TIEF.INC : Hinweis in Zeile 1 : tief' "$work/out" || check_failed "a new subfolder: $status $(cat "$work/out" "$work/err")"
[ "$(keeper_pid)" = "$keeper" ] || check_failed "the builds on changed files had another keeper"
make_project "$project" clean

# The same on a drive of --mount (the tools as D:, which DOSBox listed when
# it ran D:\ASM.COM): an include made, edited, renamed and removed on the
# host between builds, and a subfolder made, are seen as they are now.
while IFS='|' read -r change include expected words <&3; do
	eval "$change"
	printf 'INCLUDE %s\r\n' "$include" >"$project/main.asm"
	run_build 'D:\ASM.COM' MAIN.ASM
	[ "$status" -eq "$expected" ] && [ ! -s "$work/err" ] && grep -qF "$words" "$work/out" ||
		check_failed "D: after '$change': $status $(cat "$work/out" "$work/err")"
done 3<<'END'
printf ';!Warnung : neu\r\n' >"$tools/neu.inc"|D:\NEU.INC|0|D:\NEU.INC : Warnung in Zeile 1 : neu
printf '; anders\r\n;!Fehler : bearbeitet\r\n' >"$tools/neu.inc"|D:\NEU.INC|1|D:\NEU.INC : Fehler in Zeile 2 : bearbeitet
mv "$tools/neu.inc" "$tools/alt.inc"|D:\ALT.INC|1|D:\ALT.INC : Fehler in Zeile 2 : bearbeitet
:|D:\NEU.INC|2|Include-Datei D:\NEU.INC nicht gefunden
rm "$tools/alt.inc"|D:\ALT.INC|2|Include-Datei D:\ALT.INC nicht gefunden
mkdir "$tools/sub" && printf ';!Hinweis : tief\r\n' >"$tools/sub/tief.inc"|D:\SUB\TIEF.INC|0|D:\SUB\TIEF.INC : Hinweis in Zeile 1 : tief
END
rm -r "$tools/sub"
[ "$(keeper_pid)" = "$keeper" ] || check_failed "the builds on changed files of D: had another keeper"
make_project "$project" clean

# Output as it is written, warm: the first line of a slow program long
# before its end.
(cd "$project" && "$runner" --mount "D=$tools" 'D:\PAUSES.COM' 3 2>"$work/err") |
	while IFS= read -r _; do echo "$EPOCHREALTIME"; done >"$work/arrivals"
ended=$EPOCHREALTIME
first=$(head -n 1 "$work/arrivals")
[ "$(wc -l <"$work/arrivals")" -eq 3 ] && awk -v first="$first" -v ended="$ended" 'BEGIN { exit !(ended - first >= 1.5) }' ||
	check_failed "the slow program's lines did not come as written, warm: $(cat "$work/arrivals" "$work/err")"

# Two builds at once: the second, while the first runs (a program that
# never ends, until its runner is interrupted), runs cold (said), and each
# gets its own output.
(cd "$project" && exec "$runner" --mount "D=$tools" 'D:\ASM.COM' /H MAIN.ASM 2>"$work/err1") >"$work/out1" &
first_build=$!
wait_until test -s "$work/out1" || check_failed "the build that never ends wrote nothing"
run_build 'D:\ASM.COM' /E:7 MAIN.ASM
kill -TERM "$first_build"
wait "$first_build"
first_status=$?
[ "$status" -eq 7 ] && grep -q 'runs cold: the keeper said busy' "$work/err" || check_failed "the second build at once: $status $(cat "$work/err")"
timeless "$work/out" | cmp -s - "$work/cold.log" || check_failed "the second build at once has another log: $(cat -A "$work/out")"
[ "$first_status" -eq 143 ] && grep -q 'Assembliere MAIN.ASM' "$work/out1" && ! grep -q 'Zeilen gesamt' "$work/out1" ||
	check_failed "the first build at once: $first_status $(cat -A "$work/out1") $(cat "$work/err1")"
# The interrupted build's DOSBox is not kept.
wait_gone "$keeper" || check_failed "the keeper ($keeper) runs on after its build was interrupted"
wait_gone "$dosbox" || check_failed "the DOSBox ($dosbox) of an interrupted build runs on"
run_build 'D:\ASM.COM' MAIN.ASM
keeper=$(keeper_pid)
dosbox=$(kept_dosbox "$keeper")

# A kept DOSBox killed while it waits: the keeper ends with it, and the next
# build gives what it gives, in a new one.
kill -KILL "$dosbox"
wait_gone "$keeper" || check_failed "the keeper ($keeper) runs on after its DOSBox was killed"
run_build 'D:\ASM.COM' MAIN.ASM
[ "$status" -eq 0 ] && timeless "$work/out" | cmp -s - "$work/cold.log" || check_failed "the build after a killed DOSBox: $status $(cat "$work/err")"
keeper=$(keeper_pid)
[ -n "$keeper" ] && running "$keeper" || check_failed "no new keeper after a killed DOSBox"

# A program that leaves something behind (RESIDENT.COM: itself resident
# with AH=31h, an interrupt vector changed, or a hook that hangs the next
# program, so that the kept DOSBox never waits again): its own build runs
# in the kept DOSBox as any; the next build runs cold (said), which the
# hang makes wait for the runner's own 10 s, and gives what a cold build
# gives; the keeper and its DOSBox end, nothing is kept for the cold build,
# and the build after it runs in a new keeper.
while read -r mode least <&3; do
	dosbox=$(kept_dosbox "$keeper")
	run_build 'D:\RESIDENT.COM' "$mode"
	[ "$status" -eq 4 ] && [ ! -s "$work/err" ] && [ "$(cat "$work/out")" = "Resident $mode"$'\r' ] ||
		check_failed "RESIDENT $mode, warm: $status $(cat -A "$work/out") $(cat "$work/err")"
	[ "$(keeper_pid)" = "$keeper" ] || check_failed "RESIDENT $mode ran in another keeper"
	started=$EPOCHREALTIME
	run_build 'D:\ASM.COM' MAIN.ASM
	took=$(awk -v started="$started" -v now="$EPOCHREALTIME" 'BEGIN { print now - started }')
	[ "$status" -eq 0 ] && timeless "$work/out" | cmp -s - "$work/cold.log" &&
		[ "$(cat "$work/err")" = 'asmfilter-dosbox: this build runs cold: the keeper said cold' ] ||
		check_failed "the build after RESIDENT $mode: $status $(cat -A "$work/out") $(cat "$work/err")"
	awk -v took="$took" -v least="$least" 'BEGIN { exit !(took >= least) }' ||
		check_failed "the build after RESIDENT $mode ran cold after $took s, before the $least s a kept DOSBox has to wait again"
	wait_gone "$keeper" || check_failed "the keeper ($keeper) runs on after RESIDENT $mode"
	wait_gone "$dosbox" || check_failed "the DOSBox ($dosbox) that RESIDENT $mode left runs on"
	[ -z "$(keeper_pid)" ] || check_failed "a keeper ($(keeper_pid)) was kept for the cold build after RESIDENT $mode"
	run_build 'D:\ASM.COM' MAIN.ASM
	[ "$status" -eq 0 ] && [ ! -s "$work/err" ] && timeless "$work/out" | cmp -s - "$work/cold.log" ||
		check_failed "the second build after RESIDENT $mode: $status $(cat "$work/err")"
	[ -n "$(keeper_pid)" ] && [ "$(keeper_pid)" != "$keeper" ] && running "$(keeper_pid)" ||
		check_failed "no new keeper for the second build after RESIDENT $mode"
	keeper=$(keeper_pid)
done 3<<'END'
S 0
V 0
H 10
END

# A program that hits the time limit: 124 as cold, and the DOSBox it left
# is not kept.
dosbox=$(kept_dosbox "$keeper")
run_build --time-limit 1 'D:\ASM.COM' /H MAIN.ASM
[ "$status" -eq 124 ] && grep -q 'had not ended 1 s after it started' "$work/err" && grep -q 'Assembliere MAIN.ASM' "$work/out" ||
	check_failed "the time limit, warm: $status $(cat "$work/err")"
wait_gone "$keeper" || check_failed "the keeper ($keeper) runs on after the time limit"
wait_gone "$dosbox" || check_failed "the DOSBox ($dosbox) of a program that hit the time limit runs on"

# --stop ends the keeper and its DOSBox by the time it returns; with another
# --mount it is the same project.
run_build 'D:\ASM.COM' MAIN.ASM
keeper=$(keeper_pid)
dosbox=$(kept_dosbox "$keeper")
(cd "$project" && "$runner" --stop) || check_failed "--stop failed"
! running "$keeper" && ! running "$dosbox" || check_failed "--stop returned with the keeper or DOSBox running"
[ -z "$(ls -A "$private")" ] || [ -z "$(ls "$private"/*/pid 2>/dev/null)" ] || check_failed "--stop left $(ls -A "$private")"

# The idle limit ends the keeper.
run_build --idle-limit 1 'D:\ASM.COM' MAIN.ASM
keeper=$(keeper_pid)
[ -n "$keeper" ] || check_failed "no keeper with --idle-limit 1"
wait_gone "$keeper" || check_failed "the keeper ($keeper) runs on after its idle limit"

# A removed project folder ends its keeper.
make_project "$work/gone" clean
(cd "$work/gone" && "$runner" --mount "D=$tools" 'D:\ASM.COM' MAIN.ASM) >"$work/out" 2>"$work/err" ||
	check_failed "the build in a second project: $(cat "$work/err")"
keeper=$(keeper_pid)
[ -n "$keeper" ] || check_failed "no keeper for the second project"
rm -rf "$work/gone"
wait_gone "$keeper" || check_failed "the keeper ($keeper) runs on after its project folder was removed"

# A killed keeper's DOSBox dies with it, and what the keeper left is removed
# when another keeper starts.
run_build 'D:\ASM.COM' MAIN.ASM
keeper=$(keeper_pid)
left=$(dirname "$(grep -l "^$keeper\$" "$private"/*/pid)")
dosbox=$(kept_dosbox "$keeper")
kill -KILL "$keeper"
wait_gone "$keeper" || check_failed "a killed keeper ($keeper) runs on"
wait_gone "$dosbox" || check_failed "the DOSBox ($dosbox) of a killed keeper runs on"
[ -d "$left" ] || check_failed "a killed keeper left nothing to remove (the test is wrong)"
run_build --mount "E=$tools" 'D:\ASM.COM' MAIN.ASM
[ "$status" -eq 0 ] || check_failed "a build with another key: $status $(cat "$work/err")"
[ ! -e "$left" ] && [ ! -e "$left.lock" ] || check_failed "what a killed keeper left is still there: $left"
(cd "$project" && "$runner" --stop) || check_failed "--stop failed"

# A private folder that is not the user's alone is refused: the build runs
# cold, says why, and nothing is put there.
mkdir -m 755 "$work/run2"
mkdir -m 755 "$work/run2/asmfilter"
XDG_RUNTIME_DIR=$work/run2 ASMFILTER_DOSBOX_SAY_COLD= run_build 'D:\ASM.COM' MAIN.ASM
[ "$status" -eq 0 ] && grep -q 'is not a folder of this user' "$work/err" && [ -z "$(ls -A "$work/run2/asmfilter")" ] ||
	check_failed "a private folder open to others: $status $(cat "$work/err")"
mkdir -m 700 "$work/run3" "$work/elsewhere"
ln -s "$work/elsewhere" "$work/run3/asmfilter"
XDG_RUNTIME_DIR=$work/run3 run_build 'D:\ASM.COM' MAIN.ASM
[ "$status" -eq 0 ] && grep -q 'is not a folder of this user' "$work/err" && [ -z "$(ls -A "$work/elsewhere")" ] ||
	check_failed "a private folder that is a link: $status $(cat "$work/err")"

[ "$failures" -eq 0 ] || fail "$failures checks failed"
echo "DOSBox kept warm: ok"
