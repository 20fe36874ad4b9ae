#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Windows programs under Wine against the Linux programs on the same
# inputs: the filter gives the same bytes and status from files and through
# pipes, the decoder's forms and code pages and the explainer give the same
# output; the failures give their Windows codes and the report; and the
# pipeline runs in Wine's cmd.exe.
#
#   programs_test.sh WINDOWS_BIN LINUX_BUILD SOURCE FAKE_RUNNER WINE_COMMAND...
#
# FAKE_RUNNER is the Windows build of tests/windows/fake_runner.cpp, the
# command that asmfilter-decode -- runs in cmd.exe.
#
# Ends with 77 (skipped) when the Linux build has no programs to compare with.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
win=$1
linux=$2
source=$3
runner=$4
shift 4
wine=("$@")

for program in asmfilter asmfilter-decode asmfilter-explain; do
	if [ ! -x "$linux/$program" ]; then
		echo "SKIP: no Linux $program in $linux to compare with (build the test preset first)"
		exit 77
	fi
done

work=$(mktemp -d)
# One Windows process lives for the whole test (a filter reading a FIFO that
# stays open until the end), so that the Wine server does not end and start
# again between two runs, which Wine does not always survive.
mkfifo "$work/keep-wine"
"${wine[@]}" "$win/asmfilter.exe" <"$work/keep-wine" >/dev/null 2>&1 &
keeper=$!
exec 8>"$work/keep-wine"
trap 'exec 8>&-; wait "$keeper"; rm -rf "$work"' EXIT
failures=0
checks=0
fail() {
	echo "FAIL: $*" >&2
	failures=$((failures + 1))
}
pass() { checks=$((checks + 1)); }

# Runs a Windows program under Wine.
run() {
	local program=$1
	shift
	"${wine[@]}" "$win/$program.exe" "$@"
}

# The inputs: the filter's and the explainer's fuzz corpora, the sample log,
# generated logs, and a few edges (empty, 0x1A only, CR only, every byte).
inputs=$work/inputs
mkdir -p "$inputs"
cp "$source/examples/session.log" "$inputs/"
for corpus in filter explain; do
	for file in "$source/fuzz/corpus/$corpus"/*; do
		cp "$file" "$inputs/$corpus-$(basename "$file")"
	done
done
python3 "$source/bench/generate_log.py" --seed 7 256k "$inputs/generated.log"
python3 "$source/bench/generate_log.py" --seed 8 --diagnostics 256k "$inputs/diagnostics.log"
: >"$inputs/empty"
printf '\x1a' >"$inputs/eof-mark"
printf 'MAIN.ASM : Fehler in Zeile 3 : a\rIO.INC : Warnung in Zeile 4 : b\r\n\r\n' >"$inputs/cr-only"
python3 -c 'import sys; sys.stdout.buffer.write(b"X.ASM : Fehler in Zeile 1 : " + bytes(b for b in range(1, 256) if b not in (10, 13, 26)) + b"\r\n\x1a")' >"$inputs/every-byte"

# The filter: the same bytes and status from a file and through a pipe.
streams=$work/streams
mkdir -p "$streams"
for input in "$inputs"/*; do
	name=$(basename "$input")
	"$linux/asmfilter" <"$input" >"$streams/$name"
	expected=$?
	run asmfilter <"$input" >"$work/file.out"
	status=$?
	[ "$status" -eq "$expected" ] || fail "filter on $name from a file: status $status, Linux $expected"
	cmp -s "$work/file.out" "$streams/$name" || fail "filter on $name from a file: other bytes than Linux"
	cat "$input" | run asmfilter >"$work/pipe.out"
	status=$?
	[ "$status" -eq "$expected" ] || fail "filter on $name through a pipe: status $status, Linux $expected"
	cmp -s "$work/pipe.out" "$streams/$name" || fail "filter on $name through a pipe: other bytes than Linux"
	pass
done

# The decoder's warning of a name that leads to no host file names the
# folder it looked in, which Windows spells on drive Z: with backslashes: the
# Linux spelling of it, in the file given.
folders_as_linux() {
	perl -pi -e 's{\(Z:([^()]*)\): its messages name no host file}{"(" . ($1 =~ tr|\\|/|r) . "): its messages name no host file"}e' "$1"
}

# Compares what the Linux and the Windows decoder or explainer write and end
# with on one input; the stream is named after the options.
same_output() {
	local program=$1 input=$2
	shift 2
	"$linux/$program" "$@" <"$input" >"$work/linux.out" 2>"$work/linux.err"
	local expected=$?
	run "$program" "$@" <"$input" >"$work/windows.out" 2>"$work/windows.err"
	local status=$?
	# A SARIF log names the current folder, which Windows sees on drive Z:.
	sed -i 's|"SRCROOT":{"uri":"file:///Z:/|"SRCROOT":{"uri":"file:///|' "$work/windows.out"
	folders_as_linux "$work/windows.err"
	if [ "$status" -ne "$expected" ] || ! cmp -s "$work/linux.out" "$work/windows.out" ||
		! cmp -s "$work/linux.err" "$work/windows.err"; then
		fail "$program $* < $(basename "$input"): status $status (Linux $expected), output differs:"
		diff "$work/linux.out" "$work/windows.out" | head -n 5 >&2
		diff "$work/linux.err" "$work/windows.err" | head -n 5 >&2
		return
	fi
	pass
}

# The decoder's forms on the streams above, in two code pages, and on a part
# of its own corpus (every tenth file: broken streams of every kind), where
# the records show how each stream is read and where it breaks.
for input in "$streams"/*; do
	for form in "" --json --records --sarif --github; do
		same_output asmfilter-decode "$input" ${form:+"$form"}
	done
	same_output asmfilter-decode "$input" --encoding UTF-8
done
# Their names are shown as written: a name the lookup does not find keeps
# the host's separator, which differs (see the file names below).
for input in $(ls "$source"/fuzz/corpus/decoder/* | awk 'NR % 10 == 1'); do
	same_output asmfilter-decode "$input" --records
	same_output asmfilter-decode "$input" --encoding UTF-8 --no-resolve
done
# The input named on the command line rather than standard input.
"$linux/asmfilter-decode" "$streams/session.log" >"$work/linux.out"
run asmfilter-decode "$streams/session.log" >"$work/windows.out"
cmp -s "$work/linux.out" "$work/windows.out" && pass || fail "decoder on a named file: other output than Linux"

# Every code-page name the Windows build knows, on a stream whose file name
# and text hold every byte from 20 to FF: the same characters as iconv's.
# Each page is run under Wine once; its other names must give the same on
# Linux.
python3 -c '
import sys
every = bytes(range(0x20, 0x100))
sys.stdout.buffer.write(b"BI#PIP#OK\0" + b"\0" + every + b"\0" + b"\1\1\0\2\0" + every + b"\0\x7f")' >"$work/every-byte.stream"
declare -A page_output
for entry in $(grep -o '{"[^"]*", [0-9A-Z_]*}' "$source/src/shown/code_page_windows.cpp" | tr -d '{}" ' |
	tr ',' '='); do
	name=${entry%=*}
	page=${entry#*=}
	if [ -z "${page_output[$page]:-}" ]; then
		same_output asmfilter-decode "$work/every-byte.stream" --encoding "$name" --json --no-resolve
		page_output[$page]=$work/page-$page.out
		cp "$work/windows.out" "${page_output[$page]}"
	else
		"$linux/asmfilter-decode" --encoding "$name" --json --no-resolve <"$work/every-byte.stream" >"$work/linux.out"
		cmp -s "$work/linux.out" "${page_output[$page]}" && pass ||
			fail "--encoding $name: other characters on Linux than on Windows"
	fi
done
same_output asmfilter-decode "$work/every-byte.stream" --encoding cp850 --no-resolve
same_output asmfilter-decode "$work/every-byte.stream" --encoding NO-SUCH-PAGE

# File names on Windows: every spelling of a file, in every form, is one
# path, in the file's own spelling; `\` separates folders, JSON escapes it,
# and a URI has `/` (file:///Z:/... for a file outside the current folder).
# The tree is under Wine's drive Z:, which is the Linux root.
tree=$work/tree
mkdir -p "$tree/proj/src" "$tree/common"
: >"$tree/proj/src/Main.Asm"
: >"$tree/common/Macros.INC"
python3 -c '
import sys
def message(name):
    return b"\0" + name + b"\0" + b"\1\7\0\0\1Fehler : x\0"
names = [b"MAIN.ASM", b"C:\\PROJ\\SRC\\MAIN.ASM", b".\\MAIN.ASM", b"INC\\..\\MAIN.ASM", b"c:\\proj\\src\\main.asm",
    b"C:\\..\\PROJ\\SRC\\MAIN.ASM", b"C:/PROJ/SRC/MAIN.ASM", b"..\\..\\COMMON\\MACROS.INC", b"..\\INC\\..\\..\\COMMON\\MACROS.INC"]
sys.stdout.buffer.write(b"BI#PIP#OK\0" + b"".join(message(n) for n in names) + b"\x7f")' >"$work/names.stream"
windows_tree="Z:$(printf '%s' "$tree" | tr / '\\')"
validator=$source/build/tools/node_modules/@microsoft/sarif-multitool-linux/Sarif.Multitool
for form in "" --json --github --sarif; do
	(cd "$tree/proj/src" && run asmfilter-decode --drive "C=$windows_tree" ${form:+"$form"}) \
		<"$work/names.stream" >"$work/names.out"
	# Each path shown, taken to its Linux path: Z:\x\y is /x/y, a relative
	# path is from the current folder, a URI is decoded.
	python3 - "$form" "$work/names.out" "$tree" >"$work/names.check" <<'END'
import json, os, sys, urllib.parse
form, out, tree = sys.argv[1], open(sys.argv[2], encoding="utf-8").read(), sys.argv[3]
here = tree + "/proj/src"
def linux(path):
    if path.startswith("Z:\\"):
        return path[2:].replace("\\", "/")
    return os.path.normpath(os.path.join(here, path.replace("\\", "/")))
paths = []
if form == "--sarif":
    run = json.loads(out)["runs"][0]
    base = run["originalUriBaseIds"]["SRCROOT"]["uri"]
    for result in run["results"]:
        artifact = result["locations"][0]["physicalLocation"]["artifactLocation"]
        uri = artifact["uri"]
        if artifact.get("uriBaseId") == "SRCROOT":
            uri = base + uri
        assert uri.startswith("file:///Z:/"), uri
        paths.append(urllib.parse.unquote(uri[len("file:///Z:"):], errors="strict"))
else:
    for line in out.splitlines():
        if form == "--json":
            paths.append(linux(json.loads(line)["file"]))
        elif form == "--github":
            value = line[line.index(" file=") + 6:line.index(",line=")]
            paths.append(linux(urllib.parse.unquote(value)))
        else:
            paths.append(linux(line[:line.index(":7:")]))
print("\n".join(paths))
END
	[ $? -eq 0 ] || { fail "file names on Windows ($form): the output does not parse: $(head -c 300 "$work/names.out")"; continue; }
	{ for _ in 1 2 3 4 5 6 7; do echo "$tree/proj/src/Main.Asm"; done
	  for _ in 1 2; do echo "$tree/common/Macros.INC"; done; } | cmp -s - "$work/names.check" && pass ||
		fail "file names on Windows ($form): $(cat "$work/names.check")"
	if [ "$form" = --sarif ] && [ -x "$validator" ]; then
		cp "$work/names.out" "$work/names.sarif"
		"$validator" validate "$work/names.sarif" -o "$work/names.validation" --log ForceOverwrite \
			>/dev/null 2>&1 && ! grep -q '"level": *"error"' "$work/names.validation" && pass ||
			fail "file names on Windows: the SARIF validator finds errors"
	fi
done
# --help says what the Windows programs do: the code pages Windows offers,
# and '\' between folders.
for program in asmfilter-decode asmfilter-explain; do
	run "$program" --help >"$work/help.out"
	grep -q 'CP1257' "$work/help.out" && ! grep -q 'iconv' "$work/help.out" && pass ||
		fail "$program --help on Windows does not list Windows' code pages"
done
run asmfilter-decode --help >"$work/help.out"
grep -qF "(shown as '\\')" "$work/help.out" && pass ||
	fail "asmfilter-decode --help on Windows does not say that '\\' separates folders"

# A folder given that does not exist is a usage error naming it.
run asmfilter-decode --dir 'Z:\no\such\folder' <"$work/names.stream" >/dev/null 2>"$work/names.err"
status=$?
[ "$status" -eq 2 ] && grep -qF "asmfilter-decode: --dir 'Z:\\no\\such\\folder': " "$work/names.err" && pass ||
	fail "a --dir that does not exist on Windows: status $status, $(cat "$work/names.err")"

# The explainer on every input, as text and as JSON.
for input in "$inputs"/*; do
	same_output asmfilter-explain "$input"
	same_output asmfilter-explain "$input" --json
done

# Failures: each gives its Windows code as the status and, where the output
# can be read, the report with the code's low byte and the check's site.
# Wine gives these codes for them: a directory as standard input fails the
# read with ERROR_INVALID_FUNCTION (1), a pipe closed by its reader the write
# with ERROR_PIPE_NOT_CONNECTED (233; Windows itself says ERROR_NO_DATA, 232),
# a full device with ERROR_DISK_FULL (112), no standard output with
# ERROR_INVALID_HANDLE (6).
expect_failure() {
	local what=$1 status=$2 expected=$3 output=$4 report=$5
	[ "$status" -eq "$expected" ] || fail "$what: status $status, expected $expected"
	if [ -n "$report" ]; then
		tail -c 33 "$output" | cmp -s - <(printf '%s\r\n' "$report") ||
			fail "$what: the output does not end with '$report': $(tail -c 40 "$output" | od -c | head -n 3)"
	fi
	pass
}
run asmfilter <"$work" >"$work/out"
expect_failure "a directory as input" $? 1 "$work/out" "Runtime error 001 at 0001:0001."
head -c 10 "$work/out" | cmp -s - <(printf 'BI#PIP#OK\0') || fail "a directory as input: the signature is not written first"
python3 "$source/bench/generate_log.py" --seed 9 --diagnostics 2m "$work/big.log"
run asmfilter <"$work/big.log" | head -c 100 >/dev/null
expect_failure "a closed pipe" "${PIPESTATUS[0]}" 233 "" ""
run asmfilter <"$work/big.log" >/dev/full
expect_failure "a full device" $? 112 "" ""
run asmfilter <"$work/big.log" >&-
expect_failure "no standard output" $? 6 "" ""
run asmfilter-decode "$work" >/dev/null 2>"$work/err"
status=$?
[ "$status" -eq 2 ] && grep -q '^asmfilter-decode: cannot open .*(error [0-9]*)$' "$work/err" && pass ||
	fail "the decoder on a directory: status $status, $(cat "$work/err")"
run asmfilter-decode "$work/no-such-file" >/dev/null 2>"$work/err"
status=$?
[ "$status" -eq 2 ] && grep -q "^asmfilter-decode: cannot open '.*no-such-file': .* (error 2)$" "$work/err" && pass ||
	fail "the decoder on a missing file: status $status, $(cat "$work/err")"
run asmfilter <"$work/big.log" | run asmfilter-decode 2>"$work/err" | head -c 100 >/dev/null
status=("${PIPESTATUS[@]}")
[ "${status[1]}" -eq 2 ] && grep -q '^asmfilter-decode: cannot write: .* (error 233)$' "$work/err" && pass ||
	fail "the decoder into a closed pipe: status ${status[1]}, $(cat "$work/err")"

# In cmd.exe, in a folder with the programs as a user unpacks them: NUL as
# input and as output, and the whole pipeline with every message and its
# umlauts.
cp "$source/examples/session.log" "$win/asmfilter.exe" "$win/asmfilter-decode.exe" "$work/"
cd "$work"
"${wine[@]}" cmd.exe /c "asmfilter.exe < NUL > out.nul & echo %errorlevel%" >"$work/cmd.out"
[ "$(tr -d '\r' <"$work/cmd.out")" = 0 ] && cmp -s "$work/out.nul" <(printf 'BI#PIP#OK\0\x7f') && pass ||
	fail "NUL as input: $(cat "$work/cmd.out"), $(od -c "$work/out.nul" | head -n 2)"
"${wine[@]}" cmd.exe /c "asmfilter.exe < big.log > NUL & echo %errorlevel%" >"$work/cmd.out"
[ "$(tr -d '\r' <"$work/cmd.out")" = 0 ] && pass || fail "NUL as output: status $(cat "$work/cmd.out")"
for log in session.log big.log; do
	"${wine[@]}" cmd.exe /c "asmfilter.exe < $log | asmfilter-decode.exe" >"$work/cmd.out"
	"$linux/asmfilter" <"$log" | "$linux/asmfilter-decode" >"$work/linux.out"
	cmp -s "$work/cmd.out" "$work/linux.out" || fail "the pipeline in cmd.exe on $log: other output than Linux"
	grep -q 'gekürzt' "$work/cmd.out" || fail "the pipeline in cmd.exe on $log: no umlaut shown"
	pass
	# The decoder reads the log itself, from cmd.exe's pipe, as on Linux.
	"${wine[@]}" cmd.exe /c "type $log | asmfilter-decode.exe" >"$work/cmd.out"
	"$linux/asmfilter-decode" <"$log" >"$work/linux.out"
	cmp -s "$work/cmd.out" "$work/linux.out" && pass ||
		fail "the decoder on the log in cmd.exe on $log: other output than Linux"
done
# A fatal error's words, and a log whose lines end with LF alone, as on Linux.
printf 'Assembliere MAIN.ASM\r\nMAIN.ASM : Fataler Fehler : Include-Datei INC\\DISK.INC nicht gefunden\r\n' >fatal.log
printf 'Assembliere MAIN.ASM\nMAIN.ASM : Fehler in Zeile 3 : x\n' >lf.log
for log in fatal.log lf.log; do
	"${wine[@]}" cmd.exe /c "type $log | asmfilter-decode.exe 2>&1" >"$work/cmd.out"
	folders_as_linux "$work/cmd.out"
	"$linux/asmfilter-decode" <"$log" >"$work/linux.out" 2>&1
	cmp -s <(tr -d '\r' <"$work/cmd.out") "$work/linux.out" && pass ||
		fail "the decoder on $log in cmd.exe: $(cat "$work/cmd.out")"
done

# The decoder running the build (-- COMMAND) in cmd.exe: the messages, and
# the command's status when it fails (whatever --fail-on says), one line
# saying so; a missing command; a command ended as Ctrl-C ends one (its
# status 0xC000013A, of which the shell sees the low byte); a command that
# writes the filter's stream; a slow command whose first message shows
# before it ends.
cp "$runner" "$work/fake_runner.exe"
cp "$streams/session.log" "$work/session.stream"
printf 'Assembliere A.ASM\r\nAssemblierzeit: 1 s\r\n' >clean.log
"$linux/asmfilter-decode" <session.log >"$work/linux.out"
while IFS='|' read -r name options command expected words; do
	"${wine[@]}" cmd.exe /d /c "asmfilter-decode.exe $options -- $command" >"$work/cmd.out" 2>"$work/cmd.err"
	status=$?
	ok=1
	[ "$status" -eq "$expected" ] || ok=0
	case $name in
	messages* | stream*) cmp -s "$work/cmd.out" "$work/linux.out" || ok=0 ;;
	esac
	# The warning that the log's names lead to no file here is not what
	# this table is about (the names tests check it).
	tr -d '\r' <"$work/cmd.err" | grep -v '^asmfilter-decode: warning: .* its messages name no host file' \
		>"$work/cmd.said"
	if [ -n "$words" ]; then
		[ "$(cat "$work/cmd.said")" = "asmfilter-decode: $words" ] || ok=0
	else
		[ ! -s "$work/cmd.said" ] || ok=0
	fi
	[ "$ok" -eq 1 ] && pass || fail "-- $command in cmd.exe ($name): status $status, $(cat "$work/cmd.err")"
done <<'END'
messages and status 0||fake_runner.exe --log session.log --status 0 ASM.EXE MAIN.ASM|0|
a clean log and status 3|--fail-on error|fake_runner.exe --log clean.log --status 3|3|the command 'fake_runner.exe' ended with status 3
messages and status 1, --fail-on|--fail-on error|fake_runner.exe --log session.log --status 1|1|the command 'fake_runner.exe' ended with status 1
a missing command||asmfilter-no-such-runner.exe ASM.EXE|127|cannot run 'asmfilter-no-such-runner.exe': File not found (error 2)
ended as by Ctrl-C||fake_runner.exe --log clean.log --interrupted|58|the command 'fake_runner.exe' ended with status 0xC000013A
stream of the filter||fake_runner.exe --log session.stream|0|
END
rm -f go.flag
printf 'A.ASM : Fehler in Zeile 3 : eins\r\nA.ASM : Warnung in Zeile 4 : zwei\r\n' >slow.log
"$linux/asmfilter-decode" <slow.log >"$work/linux.out"
exec 9< <("${wine[@]}" cmd.exe /d /c "asmfilter-decode.exe -- fake_runner.exe --log slow.log --go go.flag" 2>&1)
slow=$!
IFS= read -r first <&9
[ ! -e go.flag ] && [[ $first == *": "* ]] && pass || fail "the slow command's first message: '$first'"
touch go.flag
rest=$(cat <&9)
exec 9<&-
wait "$slow"
status=$?
[ "$status" -eq 0 ] && [ "$(printf '%s\n%s' "$first" "$rest" | tr -d '\r' |
	grep -v '^asmfilter-decode: warning: .* its messages name no host file')" = "$(cat "$work/linux.out")" ] && pass ||
	fail "the slow command: status $status, $first $rest"

# On a console: Ctrl-C, and the umlauts.
python3 "$here/console_test.py" "$streams/session.log" "$win" "${wine[@]}" && pass ||
	fail "on a console (above)"

echo "$checks checks, $failures failures"
[ "$failures" -eq 0 ]
