# SPDX-License-Identifier: MIT
# Sourced by the tests that run the stand-in assembler in DOSBox: their ways
# of failing, of waiting for a process to end, the stand-in built, and a
# project tree laid out for it. Needs $work (a scratch folder) and $source
# (the source tree); counts failed checks in $failures.
failures=0

fail() {
	echo "FAIL: $*" >&2
	exit 1
}

# Notes a failed check and goes on with the next.
check_failed() {
	echo "FAIL: $*" >&2
	failures=$((failures + 1))
}

# Succeeds while the process $1 runs (one that has ended and waits to be
# reaped does not).
running() {
	local state
	state=$(ps -o stat= -p "$1" 2>/dev/null)
	[ -n "$state" ] && [ "${state#Z}" = "$state" ]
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

# Waits until the process $1 has ended.
wait_gone() {
	wait_until eval "! running $1"
}

# Ends with a clear word when a tool the DOSBox tests need is missing.
need_dosbox_tools() {
	local tool
	for tool in dosbox nasm; do
		command -v "$tool" >/dev/null || fail "$tool is missing: run 'bash scripts/deps.sh test'"
	done
}

# The stand-in in $tools ("$work/dos tools", a folder with a space), once the
# tools it needs are known to be there.
prepare_standin() {
	need_dosbox_tools
	tools="$work/dos tools"
	build_standin "$tools"
}

# The stand-in assembler, built with nasm: $1 is the folder for ASM.COM.
build_standin() {
	mkdir -p "$1"
	nasm -f bin -w+all -o "$1/ASM.COM" "$source/tests/dosbox/standin.asm" || fail "nasm could not build the stand-in"
}

# A project as the host has it, in the folder $1: its names in lower case
# where the log has them in upper case, an include file in a subfolder, one
# whose name has an umlaut (UTF-8 on the host, CP437 in the log), and DOS
# line ends. MAIN.ASM holds two errors, a warning, a note and (in a line
# the stand-in writes as it is) a warning about über.inc in a macro; the
# errors go when $2 is "clean".
make_project() {
	local dir=$1 errors=${2:-errors}
	mkdir -p "$dir/inc"
	{
		printf '%s\r\n' '; Testprogramm' 'INCLUDE INC\DISK.INC' '        mov ax, 1'
		if [ "$errors" = clean ]; then
			printf '%s\r\n' '        nop' '        nop'
		else
			printf '%s\r\n' ';!Fehler : Unbekannter Befehl "MOVX"' ';!Fehler : Symbol "START" doppelt definiert'
		fi
		printf '%s\r\n' ';!Warnung : Sprungziel zu weit entfernt, langer Sprung erzeugt'
		printf ';!>\232BER.INC : Warnung in Zeile 3 Makro INIT : Operand wird auf 8 Bit gek\201rzt\r\n'
		printf '%s\r\n' ';!Hinweis : Segment TEXT beginnt nicht auf Wortgrenze' '        ret'
	} >"$dir/main.asm"
	printf '%s\r\n' '; Laufwerk' ';!Warnung : Port 3F2 wird nur gelesen' '        out dx, al' >"$dir/inc/disk.inc"
	printf '%s\r\n' '; Hilfen' '        nop' '        nop' >"$dir/über.inc"
}
