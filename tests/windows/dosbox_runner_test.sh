#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Windows runner, asmfilter-dosbox.exe, under Wine. Without DOSBox: its
# version and help, a DOSBox that is not installed (status 127, one line),
# and its usage errors. With DOSBox: end to end, with Linux's DOSBox doing
# the DOS work through the test launcher (tests/windows/dosbox_launcher/, a
# dosbox.exe that runs /usr/bin/dosbox and waits for it): the stand-in
# assembler's output bytes and errorlevel against the Linux runner's, the
# time limit, Ctrl-C, and a runner killed from outside (its job ends DOSBox,
# and the next run removes the folder it left). The project folder has a
# space in its name. The builds with DOSBox run with --cold: the DOSBox kept
# between builds has its own test (dosbox_warm_test.sh).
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
trap 'rm -rf "$work"' EXIT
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
# The runner's own lines on standard error (the launcher may add its own).
said() {
	grep '^asmfilter-dosbox: ' "$work/err"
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
some_dosbox='C:\windows\system32\cmd.exe'
while IFS='|' read -r expected args; do
	eval "set -- $args"
	run --dosbox "$some_dosbox" "$@"
	[ "$status" -eq 125 ] && said | grep -q -- "$expected" && [ ! -s "$work/out" ] ||
		fail "asmfilter-dosbox.exe $args: status $status: $(cat "$work/err")"
done <<'END'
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

if [ "$launcher" = - ]; then
	echo "SKIP: no DOSBox launcher for Wine; the end-to-end part did not run" >&2
	[ "$failures" -eq 0 ] || exit 1
	exit 77
fi
dosbox="Z:$(printf '%s' "$launcher/dosbox.exe" | tr / '\\')"

# End to end: the bytes and the errorlevel of the Linux runner.
for level in 0 37; do
	run --cold --dosbox "$dosbox" ASM.COM "/E:$level" MAIN.ASM
	(cd "$project" && "$linux/asmfilter-dosbox" ASM.COM "/E:$level" MAIN.ASM) >"$work/linux" 2>/dev/null
	[ "$status" -eq "$level" ] || fail "/E:$level ended with $status: $(cat "$work/err")"
	sed 's/[0-9.]* Sekunden/T Sekunden/' "$work/out" >"$work/windows.t"
	sed 's/[0-9.]* Sekunden/T Sekunden/' "$work/linux" >"$work/linux.t"
	cmp -s "$work/windows.t" "$work/linux.t" || fail "/E:$level: the output is not the Linux runner's: $(cat -A "$work/out")"
	grep -q $'^Assembliere MAIN.ASM\r$' "$work/out" || fail "/E:$level: no log: $(cat -A "$work/out")"
	[ -z "$(said)" ] || fail "/E:$level said: $(said)"
done
[ -z "$(runner_folders)" ] || fail "a run left $(runner_folders)"
# DOSBox's own stdout.txt and stderr.txt (-noconsole) stay in the runner's
# folder, out of the project.
[ -z "$(ls "$project" | grep -i -e '^stdout.txt$' -e '^stderr.txt$')" ] ||
	fail "DOSBox's own output landed in the project: $(ls "$project")"

# DOSBox found on PATH, as a user's installed one is.
(cd "$project" && WINEPATH="${dosbox%\\dosbox.exe}" "${wine[@]}" "$win/asmfilter-dosbox.exe" --cold ASM.COM /E:2 MAIN.ASM) \
	>"$work/out" 2>"$work/err"
status=$?
[ "$status" -eq 2 ] && grep -q $'^Assembliere MAIN.ASM\r$' "$work/out" ||
	fail "DOSBox from PATH: $status $(cat "$work/err")"

# The time limit: 124, said in one line, the log so far, nothing left.
run --cold --dosbox "$dosbox" --time-limit 2 ASM.COM /H MAIN.ASM
[ "$status" -eq 124 ] && [ "$(said | wc -l)" -eq 1 ] && said | grep -q 'had not ended 2 s after it started' ||
	fail "the time limit: $status $(cat "$work/err")"
grep -q $'^ Durchlauf 1\r$' "$work/out" || fail "the time limit: the log so far is not written: $(cat -A "$work/out")"
[ -z "$(runner_folders)" ] || fail "the time limit left $(runner_folders)"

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
# The Linux DOSBox processes the launcher runs for this prefix's runs.
dosboxes() {
	pgrep -f "^/usr/bin/dosbox .*$prefix/" || true
}

# Ctrl-C (SIGINT to the Wine process, which Wine hands the console's
# handler): 130, DOSBox ended, the folder removed.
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
