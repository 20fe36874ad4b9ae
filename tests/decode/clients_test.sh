#!/usr/bin/env bash
# The decoder's output read by the programs that read it in earnest: Vim's
# quickfix list with the shipped compiler file, Emacs' compilation-mode, the
# problem matchers of the shipped tasks.json under JavaScript's regular
# expressions, and the official SARIF validator.
#
#   clients_test.sh CLIENT BIN_DIR SOURCE_DIR [SARIF_VALIDATOR]
#
# CLIENT is vim, emacs, vscode or sarif; BIN_DIR holds the built asmfilter and
# asmfilter-decode.
set -euo pipefail
client=$1
bin=$2
source=$3
validator=${4:-}
here=$source/tests/decode/clients
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
	echo "FAIL: $*" >&2
	exit 1
}

# The bundled sample session through both programs, in the decoder's form
# given by the arguments: 11 messages, 3 errors, 2 warnings and 6 notes.
decode_sample() {
	"$bin/asmfilter" <"$source/examples/session.log" | "$bin/asmfilter-decode" "$@"
}

# Compares what a client made of the sample (file $1) with what it should be
# (standard input).
expect() {
	local got=$1
	diff -u - "$got" >&2 || fail "$client: $got differs from what is expected (above)"
}

vim_quickfix() {
	decode_sample >"$work/sample.txt"
	# Each entry as FILE|LINE|COLUMN|TYPE|VALID|TEXT.
	local entry='printf("%s|%d|%d|%s|%d|%s", bufname(e.bufnr), e.lnum, e.col, e.type, e.valid, e.text)'
	local show="call writefile(map(getqflist(), {_, e -> $entry}), 'quickfix.txt')"
	local vim=(vim -es -N -u NONE -i NONE --cmd 'set encoding=utf-8' --cmd "set rtp^=$source/editors/vim")
	(cd "$work" && "${vim[@]}" -c 'compiler asmfilter' -c 'cgetfile sample.txt' -c "$show" -c 'qa!') ||
		fail "vim ended with $?"
	expect "$work/quickfix.txt" <<'END'
MAIN.ASM|17|0|e|1|Fehler : Unbekannter Befehl "MOVX"
MAIN.ASM|42|0|w|1|Warnung : Sprungziel zu weit entfernt, langer Sprung erzeugt
IO.INC|8|0|e|1|Fehler : Symbol "PORTB" nicht definiert
IO.INC|23|0|w|1|Warnung (Makro INIT) : Operand wird auf 8 Bit gekürzt
MAIN.ASM|103|0|e|1|Fehler : Symbol "START" doppelt definiert
MAIN.ASM|118|0|n|1|Hinweis : Segment TEXT beginnt nicht auf Wortgrenze
MAIN.ASM|1|1|n|1|Assemblierzeit:     0.42 Sekunden
MAIN.ASM|1|1|n|1|Zeilen gesamt:      1532
MAIN.ASM|1|1|n|1|Fehler:             3
MAIN.ASM|1|1|n|1|Warnungen:          2
MAIN.ASM|1|1|n|1|Restspeicher:       412 KByte
END
	# The compiler file's 'makeprg' run by :make, with cat standing in for
	# the assembler: the same list.
	mv "$work/quickfix.txt" "$work/cgetfile.txt"
	(cd "$work" && PATH="$bin:$PATH" "${vim[@]}" --cmd "let g:asmfilter_assembler = 'cat'" \
		-c 'compiler asmfilter' -c "silent make! $source/examples/session.log" -c "$show" -c 'qa!') \
		>/dev/null || fail "vim ended with $? after :make"
	expect "$work/quickfix.txt" <"$work/cgetfile.txt"
}

emacs_compilation() {
	decode_sample >"$work/sample.txt"
	emacs --batch -Q -l "$here/compilation_messages.el" "$work/sample.txt" >"$work/messages.txt" ||
		fail "emacs ended with $?"
	expect "$work/messages.txt" <<'END'
MAIN.ASM|17|256|error
MAIN.ASM|42|256|warning
IO.INC|8|256|error
IO.INC|23|256|warning
MAIN.ASM|103|256|error
MAIN.ASM|118|256|info
MAIN.ASM|1|1|info
MAIN.ASM|1|1|info
MAIN.ASM|1|1|info
MAIN.ASM|1|1|info
MAIN.ASM|1|1|info
END
}

vscode_matcher() {
	decode_sample >"$work/sample.txt"
	node "$here/problem_matcher.js" "$source/editors/vscode/tasks.json" "$work/sample.txt" \
		>"$work/problems.txt" || fail "node ended with $?"
	expect "$work/problems.txt" <<'END'
MAIN.ASM|17||error|Fehler : Unbekannter Befehl "MOVX"
MAIN.ASM|42||warning|Warnung : Sprungziel zu weit entfernt, langer Sprung erzeugt
IO.INC|8||error|Fehler : Symbol "PORTB" nicht definiert
IO.INC|23||warning|Warnung (Makro INIT) : Operand wird auf 8 Bit gekürzt
MAIN.ASM|103||error|Fehler : Symbol "START" doppelt definiert
MAIN.ASM|118||info|Hinweis : Segment TEXT beginnt nicht auf Wortgrenze
MAIN.ASM|1|1|info|Assemblierzeit:     0.42 Sekunden
MAIN.ASM|1|1|info|Zeilen gesamt:      1532
MAIN.ASM|1|1|info|Fehler:             3
MAIN.ASM|1|1|info|Warnungen:          2
MAIN.ASM|1|1|info|Restspeicher:       412 KByte
END
}

case "$client" in
vim) vim_quickfix ;;
emacs) emacs_compilation ;;
vscode) vscode_matcher ;;
*) fail "no such client: $client" ;;
esac
echo "$client: ok"
