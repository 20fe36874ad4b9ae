#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A DOSBox kept warm between builds by the Windows runner, under Wine, end to
# end through the test launcher (tests/windows/dosbox_launcher/, a dosbox.exe
# that runs Linux's DOSBox and waits for it): the first build starts the
# keeper, the second runs in its DOSBox (the runner says why a build ran
# cold when ASMFILTER_DOSBOX_SAY_COLD is set, which tells a warm build from a
# cold one here) and gives a cold build's bytes and errorlevel; a file made
# on the host between builds is seen; a kept DOSBox killed between builds is
# replaced; a build beside a running one runs cold; Ctrl-C, the idle limit
# and --stop end the keeper and its DOSBox, and its folder goes. A private
# folder or a keeper's pipe that others may open is refused: the build runs
# cold and gives a cold build's bytes.
#
# Wine models a DACL by the Unix mode of the file: an entry for everyone is
# the mode's bits for others, but entries for other users or groups are
# lost (a folder given one reads back as the user's alone), so those are
# not tested here, nor a folder another user owns (Wine has one user). A
# Unix symbolic link is a reparse point to Windows programs under Wine,
# which makes no junction (FSCTL_SET_REPARSE_POINT is not supported).
#
# Not checked: that the waiting DOSBox is suspended. The keeper suspends the
# process it started, which under Wine is the launcher; the Linux DOSBox
# behind it cannot be suspended from Windows and keeps running WAIT.COM's
# loop meanwhile.
#
#   dosbox_warm_test.sh WINDOWS_BIN SOURCE LAUNCHER_DIR OPEN_TO_OTHERS WINE_COMMAND...
#
# OPEN_TO_OTHERS is the test program open_to_others.exe. Needs nasm.
set -uo pipefail
win=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
launcher=$(cd "$3" && pwd)
others=$4
shift 4
wine=("$@")

work=$(mktemp -d)
failures=0
fail() {
	echo "FAIL: $*" >&2
	failures=$((failures + 1))
}

prefix=
for word in "${wine[@]}"; do
	case $word in
	WINEPREFIX=*) prefix=${word#WINEPREFIX=} ;;
	esac
done
dosbox="Z:$(printf '%s' "$launcher/dosbox.exe" | tr / '\\')"
# The project's name is this run's own, so that its keeper is told from
# any other.
project="$work/warm project $$"
mkdir -p "$project"
private=$(ls -d "$prefix"/drive_c/users/*/AppData/Local 2>/dev/null | head -n 1)/asmfilter

# The keepers of this test's project (their Linux process numbers).
keepers() {
	pgrep -f -- "asmfilter-dosbox.exe --keeper .*$(basename "$(keeper_folder)")" 2>/dev/null || true
}
# The kept DOSBox's folder in the private folder, by its project.
keeper_folder() {
	local root
	for root in "$private"/*/root; do
		[ -f "$root" ] && grep -q "warm project $$" "$root" && dirname "$root" && return
	done
	echo "$private/none"
}
# The Linux DOSBox processes the launcher runs for this prefix.
dosboxes() {
	pgrep -f "^/usr/bin/dosbox .*$prefix/" || true
}
# Runs the command given until it succeeds, every tenth of a second; fails
# when it has not within 60 s (a guard against hanging, not a wait for a
# time).
wait_until() {
	local _
	for _ in $(seq 600); do
		"$@" && return 0
		sleep 0.1
	done
	return 1
}

# Waits until none of this test's keepers and no DOSBox of the prefix runs
# (a guard of 60 s against hanging: the launcher's DOSBox ends a moment after
# the launcher).
wait_all_gone() {
	wait_until eval '[ -z "$(keepers)$(dosboxes)" ]'
}
# Ends what the test leaves, whatever failed: the keeper asked to stop.
cleanup() {
	(cd "$project" 2>/dev/null && "${wine[@]}" "$win/asmfilter-dosbox.exe" --stop >/dev/null 2>&1)
	local pid
	for pid in $(keepers); do kill -KILL "$pid" 2>/dev/null; done
	rm -rf "$work"
}
trap cleanup EXIT

nasm -f bin -o "$project/ASM.COM" "$source/tests/dosbox/standin.asm" || {
	echo "FAIL: nasm could not build the stand-in" >&2
	exit 1
}
# The project's first source, made again below.
main_asm() {
	printf '; Testprogramm\r\n;!Fehler : Unbekannter Befehl "MOVX"\r\n;!Warnung : Port 3F2 wird nur gelesen\r\n' \
		>"$project/main.asm"
}
main_asm

# Runs the runner under Wine in the project folder: its output in
# $work/out, its errors in $work/err, its status in $status.
run() {
	(cd "$project" && ASMFILTER_DOSBOX_SAY_COLD=1 "${wine[@]}" "$win/asmfilter-dosbox.exe" --dosbox "$dosbox" "$@") \
		>"$work/out" 2>"$work/err"
	status=$?
}
# The runner's own lines on standard error.
said() {
	grep '^asmfilter-dosbox: ' "$work/err"
}
# The log without the time the stand-in took, which is the clock's.
timeless() {
	LC_ALL=C sed 's/[0-9.]* Sekunden/T Sekunden/' "$1"
}

# Cold builds first, the ones to compare with.
for level in 0 37; do
	run --cold ASM.COM "/E:$level" MAIN.ASM
	[ "$status" -eq "$level" ] || fail "the cold build /E:$level ended with $status: $(cat "$work/err")"
	timeless "$work/out" >"$work/cold$level"
done
grep -q $'^Assembliere MAIN.ASM\r$' "$work/cold0" || fail "the cold build wrote no log: $(cat -A "$work/cold0")"
[ -z "$(keepers)" ] || fail "--cold started a keeper"

# The first build starts the keeper and runs in its DOSBox; the next ones
# run there too.
for build in first second third; do
	for level in 0 37; do
		run ASM.COM "/E:$level" MAIN.ASM
		[ "$status" -eq "$level" ] || fail "the $build build /E:$level ended with $status: $(cat "$work/err")"
		timeless "$work/out" | cmp -s - "$work/cold$level" ||
			fail "the $build build /E:$level is not the cold one's: $(cat -A "$work/out")"
		[ -z "$(said)" ] || fail "the $build build /E:$level said: $(said)"
	done
	[ "$build" = first ] && keeper=$(keepers) && key=$(basename "$(keeper_folder)")
done
[ -n "$keeper" ] && [ "$(echo "$keeper" | wc -w)" -eq 1 ] || fail "not one keeper after the builds: '$keeper'"
[ "$(keepers)" = "$keeper" ] || fail "the later builds had another keeper: $(keepers)"
[ -f "$project/MAIN.OBJ" ] || fail "a warm build's MAIN.OBJ is not on the host"
[ -z "$(ls "$project" | grep -i -e '^stdout.txt$' -e '^stderr.txt$')" ] ||
	fail "DOSBox's own output landed in the project: $(ls "$project")"

# A file made on the host between builds, after DOSBox listed the folder.
printf 'INCLUDE NEU.INC\r\n' >"$project/main.asm"
printf ';!Warnung : neu\r\n' >"$project/neu.inc"
run ASM.COM MAIN.ASM
[ "$status" -eq 0 ] && grep -q 'NEU.INC : Warnung in Zeile 1 : neu' "$work/out" ||
	fail "a file made between builds: $status $(cat "$work/out" "$work/err")"
[ -z "$(said)" ] && [ "$(keepers)" = "$keeper" ] || fail "the build of a new file was not warm: $(said)"

# A kept DOSBox killed while it waits is replaced: the next build gives
# what it should.
for pid in $(dosboxes); do kill -KILL "$pid"; done
run ASM.COM MAIN.ASM
[ "$status" -eq 0 ] && grep -q 'NEU.INC : Warnung in Zeile 1 : neu' "$work/out" ||
	fail "the build after a killed DOSBox: $status $(cat "$work/out" "$work/err")"
run ASM.COM MAIN.ASM
[ "$status" -eq 0 ] && [ -z "$(said)" ] || fail "the build after the replaced DOSBox was not warm: $status $(said)"
[ -n "$(keepers)" ] && [ "$(keepers)" != "$keeper" ] || fail "the killed DOSBox's keeper was not replaced: $(keepers)"

# Two builds at once never share: while a build runs in the kept DOSBox
# (a program that never ends), another runs cold and gives what it should;
# Ctrl-C ends the first, and with it the kept DOSBox.
main_asm
(cd "$project" && exec "${wine[@]}" "$win/asmfilter-dosbox.exe" --dosbox "$dosbox" ASM.COM /H MAIN.ASM \
	>"$work/hung.out" 2>"$work/hung.err") &
hung=$!
wait_until eval '[ -n "$(ls "$(keeper_folder)"/drive/O*.LOG 2>/dev/null)" ]'
run ASM.COM /E:37 MAIN.ASM
[ "$status" -eq 37 ] && timeless "$work/out" | cmp -s - "$work/cold37" ||
	fail "a build beside a running one: $status $(cat "$work/err")"
said | grep -q 'this build runs cold: .*busy' || fail "a build beside a running one was not cold: $(said)"
kill -INT "$hung"
wait "$hung"
status=$?
[ "$status" -eq 130 ] && grep -q $'^ Durchlauf 1\r$' "$work/hung.out" ||
	fail "Ctrl-C, warm: $status $(cat -A "$work/hung.out" "$work/hung.err")"
wait_all_gone || fail "Ctrl-C left running: $(keepers) $(dosboxes)"

# The idle limit ends the keeper and its DOSBox.
run --idle-limit 1 ASM.COM MAIN.ASM
[ "$status" -eq 1 ] && [ -z "$(said)" ] && [ -n "$(keepers)" ] || fail "a build with an idle limit: $status $(said)"
wait_all_gone || fail "the idle limit left running: $(keepers) $(dosboxes)"
[ "$(keeper_folder)" = "$private/none" ] || fail "the idle limit left the keeper's folder: $(keeper_folder)"

# --stop ends the keeper and its DOSBox, and its folder goes.
run ASM.COM MAIN.ASM
[ "$status" -eq 1 ] && [ -n "$(keepers)" ] || fail "no keeper to stop: $status $(said)"
(cd "$project" && "${wine[@]}" "$win/asmfilter-dosbox.exe" --stop) >"$work/out" 2>"$work/err"
status=$?
[ "$status" -eq 0 ] && [ ! -s "$work/out" ] || fail "--stop ended with $status: $(cat "$work/out" "$work/err")"
wait_all_gone || fail "--stop left running: $(keepers) $(dosboxes)"
[ "$(keeper_folder)" = "$private/none" ] || fail "--stop left the keeper's folder: $(keeper_folder)"

# The Windows path of a Unix one, on Wine's drive Z:.
winpath() {
	printf 'Z:%s' "$(printf '%s' "$1" | tr / '\\')"
}

# A keeper's pipe that others may open (made by another program under the
# kept DOSBox's name, before a keeper) is refused: the build runs cold and
# starts no keeper.
rm -f "$work/ready"
"${wine[@]}" "$others" pipe "$key" "$(winpath "$work/ready")" &
squatter=$!
wait_until eval '[ -f "$work/ready" ] || ! kill -0 "$squatter" 2>/dev/null'
run ASM.COM /E:37 MAIN.ASM
[ "$status" -eq 37 ] && timeless "$work/out" | cmp -s - "$work/cold37" ||
	fail "a pipe open to others: $status $(cat "$work/err")"
said | grep -q "this build runs cold: the keeper's pipe is refused" || fail "a pipe open to others was not refused: $(said)"
[ "$(keeper_folder)" = "$private/none" ] || fail "a pipe open to others: a keeper was started: $(keeper_folder)"
kill -KILL "$squatter"
wait "$squatter" 2>/dev/null

# A private folder that others may open, or that is a link, is refused:
# the build runs cold, says why (ASMFILTER_DOSBOX_SAY_COLD unset), and
# nothing is put there. The runner is given its own %LOCALAPPDATA% by a
# batch file.
printf '@ECHO OFF\r\nSET LOCALAPPDATA=%s\r\n"%s" --dosbox "%s" %%*\r\nEXIT /B %%ERRORLEVEL%%\r\n' \
	"$(winpath "$work/local")" "$(winpath "$win/asmfilter-dosbox.exe")" "$dosbox" >"$work/local.bat"
mkdir "$work/elsewhere"
while IFS='|' read -r what make; do
	rm -rf "$work/local"
	mkdir -m 700 "$work/local"
	eval "$make" || fail "$what: cannot make the folder"
	(cd "$project" && "${wine[@]}" cmd /c "$(winpath "$work/local.bat")" ASM.COM /E:37 MAIN.ASM) >"$work/out" 2>"$work/err"
	status=$?
	[ "$status" -eq 37 ] && timeless "$work/out" | cmp -s - "$work/cold37" || fail "$what: $status $(cat "$work/err")"
	said | grep -q "this build runs cold: .*asmfilter is not a folder of this user's alone" || fail "$what was not refused: $(said)"
	[ -z "$(ls -A "$work/local/asmfilter/")$(ls -A "$work/elsewhere")" ] || fail "$what: a keeper's files were put there"
done <<'END'
a private folder open to others|"${wine[@]}" "$others" folder "$(winpath "$work/local/asmfilter")"
a private folder that is a link|ln -s "$work/elsewhere" "$work/local/asmfilter"
END

[ "$failures" -eq 0 ] || {
	echo "FAIL: $failures checks failed" >&2
	exit 1
}
echo "the Windows runner's kept DOSBox under Wine: ok"
