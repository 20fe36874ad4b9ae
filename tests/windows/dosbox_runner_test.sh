#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Windows runner, asmfilter-dosbox.exe, under Wine. Without DOSBox: its
# version and help, a DOSBox that is not installed (status 127, one line),
# and its usage errors. With DOSBox: end to end, with Linux's DOSBox doing
# the DOS work through the test launcher (tests/windows/dosbox_launcher/, a
# dosbox.exe that runs /usr/bin/dosbox and waits for it): the stand-in
# assembler's output bytes and errorlevel against the Linux runner's, the
# time limit, Ctrl-C, and a runner killed from outside (its job ends DOSBox,
# and the next run removes the folder it left), and DOSBox found in its
# usual install folders when it is not on PATH. The project folder has a
# space in its name. The usage errors and the builds with DOSBox run both
# ways, with --cold and warm (in a kept DOSBox, which gives what a cold one
# gives; the runner says why a build ran cold when ASMFILTER_DOSBOX_SAY_COLD
# is set, which tells the warm builds from cold ones here): the bytes and
# errorlevels, the time limit, a DOS program that is not there, and files
# removed and renamed on the host between builds. Ctrl-C and a killed runner
# run cold; the kept DOSBox's own cases are in dosbox_warm_test.sh.
#
#   dosbox_runner_test.sh WINDOWS_BIN LINUX_BUILD SOURCE LAUNCHER_DIR WINE_COMMAND...
#
# LAUNCHER_DIR is the folder of the launcher's dosbox.exe, or - when there
# is none (the end-to-end part is then skipped, and said). Needs nasm.
set -uo pipefail
win=$(cd "$1" && pwd)
linux=$(cd "$2" && pwd)
source=$(cd "$3" && pwd)
launcher=$4
shift 4
wine=("$@")

work=$(mktemp -d)
# The kept DOSBox ended and DOSBox's install folders made in the prefix
# (see below) removed, whatever failed: a later run must find none.
installed=()
cleanup() {
	[ -z "${project:-}" ] || (cd "$project" && "${wine[@]}" "$win/asmfilter-dosbox.exe" --stop >/dev/null 2>&1)
	rm -rf "${installed[@]}" "$work"
}
trap cleanup EXIT
failures=0
fail() {
	echo "FAIL: $*" >&2
	failures=$((failures + 1))
}

# The Wine prefix's temporary folder, where the runner makes its own.
prefix=
for word in "${wine[@]}"; do
	case $word in
	WINEPREFIX=*) prefix=${word#WINEPREFIX=} ;;
	esac
done
# Runner folders in Wine's temporary folders (none may be left).
runner_folders() {
	find "$prefix/drive_c/users" -maxdepth 4 -name 'asmfilter-dosbox.*' 2>/dev/null
}

# Runs the runner under Wine in the project folder: its output in
# $work/out, its errors in $work/err, its status in $status.
run() {
	(cd "$project" && "${wine[@]}" "$win/asmfilter-dosbox.exe" "$@") >"$work/out" 2>"$work/err"
	status=$?
}
# Runs the runner as run does, the way $way says: with --cold, or warm
# (said when it runs cold).
run_way() {
	if [ "$way" = cold ]; then
		run --cold "$@"
	else
		(cd "$project" && ASMFILTER_DOSBOX_SAY_COLD=1 "${wine[@]}" "$win/asmfilter-dosbox.exe" "$@") \
			>"$work/out" 2>"$work/err"
		status=$?
	fi
}
# The runner's own lines on standard error (the launcher may add its own).
said() {
	grep '^asmfilter-dosbox: ' "$work/err"
}
# Fails the build just run, named $1, when it ran cold though warm.
check_way() {
	[ "$way" = cold ] || ! said | grep -q 'runs cold' || fail "$1, warm: it ran cold: $(said)"
}

project="$work/my project"
mkdir -p "$project"
nasm -f bin -o "$project/ASM.COM" "$source/tests/dosbox/standin.asm" || {
	echo "FAIL: nasm could not build the stand-in" >&2
	exit 1
}
printf '; Testprogramm\r\n;!Fehler : Unbekannter Befehl "MOVX"\r\n;!Warnung : Port 3F2 wird nur gelesen\r\n' \
	>"$project/main.asm"
printf '@ECHO OFF\r\n' >"$project/build.bat"

run --version
[ "$status" -eq 0 ] && tr -d '\r' <"$work/out" | grep -qx 'asmfilter-dosbox [0-9.]*' || fail "--version: $status $(cat "$work/out")"
run --help
[ "$status" -eq 0 ] && grep -q -- '--time-limit SECONDS' "$work/out" || fail "--help: $status"

# No DOSBox on PATH or in the install folders, or --dosbox naming nothing:
# 127, one line, nothing on standard output.
for args in "ASM.COM MAIN.ASM" "--dosbox C:\\nowhere\\dosbox.exe ASM.COM"; do
	# shellcheck disable=SC2086
	run $args
	[ "$status" -eq 127 ] && [ ! -s "$work/out" ] && [ "$(said | wc -l)" -eq 1 ] &&
		said | grep -q 'DOSBox is not installed' || fail "without DOSBox ($args): $status $(cat "$work/out" "$work/err")"
done

# Usage errors: 125 and the reason, nothing run (a DOSBox is named, one
# that would run nothing DOS).
cat >"$work/usage" <<'END'
no DOS program to run|
whole number of seconds|--time-limit 1.5 ASM.COM
must be one of D to Y|--mount 'Z=.' ASM.COM
unknown option|--fast ASM.COM
is a batch file|BUILD.BAT
is a batch file|build
unknown encoding NOPE|--encoding NOPE ASM.COM
at most 126 bytes|ASM.COM $(printf 'A%.0s' $(seq 127))
cannot hold < > or|ASM.COM MAIN.ASM '>' X
cannot be written in CP437|ASM.COM 'ĀBER.ASM'
END
some_dosbox='C:\windows\system32\cmd.exe'
for way in cold warm; do
	while IFS='|' read -r expected args; do
		eval "set -- $args"
		run_way --dosbox "$some_dosbox" "$@"
		[ "$status" -eq 125 ] && said | grep -q -- "$expected" && [ ! -s "$work/out" ] ||
			fail "asmfilter-dosbox.exe $args ($way): status $status: $(cat "$work/err")"
	done <"$work/usage"
done

if [ "$launcher" = - ]; then
	echo "SKIP: no DOSBox launcher for Wine; the end-to-end part did not run" >&2
	[ "$failures" -eq 0 ] || exit 1
	exit 77
fi
dosbox="Z:$(printf '%s' "$launcher/dosbox.exe" | tr / '\\')"

# The Linux DOSBox processes the launcher runs for this prefix's runs.
dosboxes() {
	pgrep -f "^/usr/bin/dosbox .*$prefix/" || true
}
# Waits until no DOSBox of the prefix runs (the launcher's ends a moment
# after the launcher), with a bound as a last resort only.
wait_no_dosbox() {
	local _
	for _ in $(seq 300); do
		[ -n "$(dosboxes)" ] || return 0
		sleep 0.1
	done
	return 1
}

# The Linux runner's bytes, to compare with.
for level in 0 37; do
	(cd "$project" && "$linux/asmfilter-dosbox" --cold ASM.COM "/E:$level" MAIN.ASM) 2>/dev/null |
		sed 's/[0-9.]* Sekunden/T Sekunden/' >"$work/linux$level.t"
done
cp "$project/main.asm" "$work/main.asm"
# Files changed on the host between builds, in the project folder: the
# change, and the status and the line of the build after it.
cat >"$work/changes" <<'END'
printf ';!Warnung : neu\r\n' >neu.inc|0|NEU.INC : Warnung in Zeile 1 : neu
rm neu.inc|2|Include-Datei NEU.INC nicht gefunden
printf ';!Fehler : umbenannt\r\n' >alt.inc && mv alt.inc neu.inc|1|NEU.INC : Fehler in Zeile 1 : umbenannt
END

for way in cold warm; do
	# The bytes and the errorlevel of the Linux runner (the first warm
	# build starts the kept DOSBox and runs in it).
	for level in 0 37; do
		run_way --dosbox "$dosbox" ASM.COM "/E:$level" MAIN.ASM
		[ "$status" -eq "$level" ] || fail "/E:$level ($way) ended with $status: $(cat "$work/err")"
		sed 's/[0-9.]* Sekunden/T Sekunden/' "$work/out" | cmp -s - "$work/linux$level.t" ||
			fail "/E:$level ($way): the output is not the Linux runner's: $(cat -A "$work/out")"
		grep -q $'^Assembliere MAIN.ASM\r$' "$work/out" || fail "/E:$level ($way): no log: $(cat -A "$work/out")"
		[ -z "$(said)" ] || fail "/E:$level ($way) said: $(said)"
	done
	[ -z "$(runner_folders)" ] || fail "a run ($way) left $(runner_folders)"
	# DOSBox's own stdout.txt and stderr.txt (-noconsole) stay in the
	# runner's folder or the keeper's, out of the project.
	[ -z "$(ls "$project" | grep -i -e '^stdout.txt$' -e '^stderr.txt$')" ] ||
		fail "DOSBox's own output landed in the project ($way): $(ls "$project")"

	# DOSBox found on PATH, as a user's installed one is.
	WINEPATH="${dosbox%\\dosbox.exe}" run_way ASM.COM /E:2 MAIN.ASM
	[ "$status" -eq 2 ] && grep -q $'^Assembliere MAIN.ASM\r$' "$work/out" ||
		fail "DOSBox from PATH ($way): $status $(cat "$work/err")"
	check_way "DOSBox from PATH"

	# A DOS program that is not there: 127, said in one line, DOSBox's own
	# word of it held back.
	run_way --dosbox "$dosbox" NOPE.EXE MAIN.ASM
	[ "$status" -eq 127 ] && [ "$(said | wc -l)" -eq 1 ] && said | grep -q 'DOS found no program' ||
		fail "a missing program ($way): $status $(cat "$work/err")"
	grep -q 'Illegal command' "$work/out" && fail "a missing program ($way): DOSBox's word is written: $(cat "$work/out")"

	# Files made, removed and renamed on the host between builds are read
	# as they are now.
	printf 'INCLUDE NEU.INC\r\n' >"$project/main.asm"
	while IFS='|' read -r change level line; do
		(cd "$project" && eval "$change")
		run_way --dosbox "$dosbox" ASM.COM MAIN.ASM
		[ "$status" -eq "$level" ] && grep -q "$line" "$work/out" ||
			fail "after '$change' ($way): $status $(cat "$work/out" "$work/err")"
		check_way "the build after '$change'"
	done <"$work/changes"
	rm -f "$project/neu.inc"
	cp "$work/main.asm" "$project/main.asm"

	# The time limit: 124, said in one line, the log so far, nothing left
	# (warm, the kept DOSBox is not kept on).
	run_way --dosbox "$dosbox" --time-limit 2 ASM.COM /H MAIN.ASM
	[ "$status" -eq 124 ] && [ "$(said | wc -l)" -eq 1 ] && said | grep -q 'had not ended 2 s after it started' ||
		fail "the time limit ($way): $status $(cat "$work/err")"
	grep -q $'^ Durchlauf 1\r$' "$work/out" ||
		fail "the time limit ($way): the log so far is not written: $(cat -A "$work/out")"
	[ -z "$(runner_folders)" ] || fail "the time limit ($way) left $(runner_folders)"
	wait_no_dosbox || fail "the time limit ($way) left DOSBox running: $(dosboxes)"
done

# DOSBox found in the folders its installers use, when it is not on PATH
# (the launcher copied there, its Linux half beside it; removed at the end).
local_data=$(ls -d "$prefix"/drive_c/users/*/AppData/Local | head -n 1)
while IFS='|' read -r folder name; do
	mkdir -p "$folder" && cp -p "$launcher/dosbox.exe" "$folder/$name" && cp -p "$launcher/run_dosbox.sh" "$folder/" ||
		fail "cannot copy the launcher into $folder"
	installed+=("$folder")
	run --cold ASM.COM /E:3 MAIN.ASM
	[ "$status" -eq 3 ] && grep -q $'^Assembliere MAIN.ASM\r$' "$work/out" ||
		fail "DOSBox in ${folder#"$prefix/"}: $status $(cat "$work/err")"
	rm -rf "$folder"
done <<END
$prefix/drive_c/Program Files/DOSBox-0.74-3|dosbox.exe
$prefix/drive_c/Program Files (x86)/DOSBox-X|dosbox-x.exe
$local_data/Programs/DOSBox Staging|dosbox.exe
END

# Waits until a runner's DOS program has started (its log is made), with a
# bound as a last resort only.
wait_for_program() {
	local _
	for _ in $(seq 1200); do
		[ -z "$(find "$prefix/drive_c/users" -maxdepth 5 -path '*asmfilter-dosbox.*/OUTPUT.LOG' 2>/dev/null)" ] ||
			return 0
		sleep 0.1
	done
	return 1
}

# Ctrl-C (SIGINT to the Wine process, which Wine hands the console's
# handler): 130, DOSBox ended, the folder removed. Ctrl-Break is not tested:
# Wine turns no signal into it, and its GenerateConsoleCtrlEvent fails
# (Wine 8.0: error 12 on the console a program started from Linux has,
# error 6 on one of AllocConsole).
(cd "$project" && exec "${wine[@]}" "$win/asmfilter-dosbox.exe" --cold --dosbox "$dosbox" ASM.COM /H MAIN.ASM \
	>"$work/out" 2>"$work/err") &
runner=$!
wait_for_program || fail "Ctrl-C: the program never started"
kill -INT "$runner"
wait "$runner" 2>/dev/null
status=$?
[ "$status" -eq 130 ] || fail "Ctrl-C ended the runner with $status: $(cat "$work/err")"
[ -z "$(runner_folders)" ] || fail "Ctrl-C left $(runner_folders)"
[ -z "$(dosboxes)" ] || fail "Ctrl-C left DOSBox running: $(dosboxes)"

# Killed from outside (as a job that ends it, or its parent's death): the
# job ends DOSBox; the folder is left, and the next run removes it.
(cd "$project" && exec "${wine[@]}" "$win/asmfilter-dosbox.exe" --cold --dosbox "$dosbox" ASM.COM /H MAIN.ASM \
	>/dev/null 2>&1) &
runner=$!
wait_for_program || fail "a killed runner: the program never started"
kill -KILL "$runner"
wait "$runner" 2>/dev/null
for _ in $(seq 300); do
	[ -n "$(dosboxes)" ] || break
	sleep 0.1
done
[ -z "$(dosboxes)" ] || fail "a killed runner left DOSBox running: $(dosboxes)"
[ -n "$(runner_folders)" ] || fail "a killed runner removed its folder (it cannot have)"
run --cold --dosbox "$dosbox" ASM.COM MAIN.ASM
[ "$status" -eq 1 ] || fail "the run after a killed one ended with $status: $(cat "$work/err")"
[ -z "$(runner_folders)" ] || fail "the folder of a killed run is still there: $(runner_folders)"

[ "$failures" -eq 0 ] || {
	echo "FAIL: $failures checks failed" >&2
	exit 1
}
echo "the Windows runner under Wine: ok"
