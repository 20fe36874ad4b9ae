#!/usr/bin/env bash
# The decoder's output read by the programs that read it in earnest: Vim's
# quickfix list with the shipped compiler file, Emacs' compilation-mode, the
# problem matchers of the shipped tasks.json under JavaScript's regular
# expressions, and the official SARIF validator on the decoder's SARIF.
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

# A project tree as the host has it, lower case where the assembler's log has
# upper case, with a log that names its files the DOS way: $work/tree holds
# main.asm and inc/io.inc (30 lines each), $work/tree.log the log.
make_tree() {
	mkdir -p "$work/tree/inc"
	seq 30 >"$work/tree/main.asm"
	seq 30 >"$work/tree/inc/io.inc"
	printf '%s\r\n' 'Assembliere MAIN.ASM' 'MAIN.ASM : Fehler in Zeile 17 : x' \
		'INC\IO.INC : Warnung in Zeile 8 : y' 'Assemblierzeit:     0.42 Sekunden' \
		'Restspeicher:       412 KByte' >"$work/tree.log"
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

	# In the project's tree each entry's buffer is a file that exists.
	make_tree
	(cd "$work/tree" && "$bin/asmfilter" <"$work/tree.log" | "$bin/asmfilter-decode" >"$work/tree.txt")
	# Each entry as FILE|READABLE.
	entry="bufname(e.bufnr) . '|' . filereadable(bufname(e.bufnr))"
	local readable="call writefile(map(getqflist(), {_, e -> $entry}), '$work/readable.txt')"
	(cd "$work/tree" && "${vim[@]}" -c 'compiler asmfilter' -c "cgetfile $work/tree.txt" -c "$readable" -c 'qa!') ||
		fail "vim ended with $? in the tree"
	expect "$work/readable.txt" <<'END'
main.asm|1
inc/io.inc|1
main.asm|1
main.asm|1
END
}

emacs_compilation() {
	decode_sample >"$work/sample.txt"
	emacs --batch -Q -l "$here/compilation_messages.el" "$work/sample.txt" >"$work/messages.txt" ||
		fail "emacs ended with $?"
	expect "$work/messages.txt" <<'END'
MAIN.ASM|17|nil|error
MAIN.ASM|42|nil|warning
IO.INC|8|nil|error
IO.INC|23|nil|warning
MAIN.ASM|103|nil|error
MAIN.ASM|118|nil|info
MAIN.ASM|1|1|info
MAIN.ASM|1|1|info
MAIN.ASM|1|1|info
MAIN.ASM|1|1|info
MAIN.ASM|1|1|info
END

	# The pipeline run with M-x compile in the project's tree: next-error
	# visits each message's file at its line (the notes are skipped).
	make_tree
	emacs --batch -Q -l "$here/next_error.el" "$work/tree" \
		"'$bin/asmfilter' <'$work/tree.log' | '$bin/asmfilter-decode'" </dev/null >"$work/visited.txt" ||
		fail "emacs ended with $? in the tree"
	expect "$work/visited.txt" <<'END'
main.asm|17
inc/io.inc|8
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

# Runs the validator on the SARIF log of each stream named in the arguments
# and fails on anything it calls an error. Of its warnings, two are known and
# stay: SARIF2005 (the tool gives no informationUri: it has no web address)
# and SARIF2017 (a result at line 0 has no region: no line can hold it).
sarif_validate() {
	[ -n "$validator" ] && [ -x "$validator" ] ||
		fail "the SARIF validator is missing ('$validator'): run 'bash scripts/deps.sh test'"
	local name status args folder
	for name in "$@"; do
		args=()
		[ ! -f "$work/$name.args" ] || read -ra args <"$work/$name.args"
		folder=$work
		[ ! -f "$work/$name.folder" ] || folder=$(cat "$work/$name.folder")
		set +e
		(cd "$folder" && "$bin/asmfilter-decode" --sarif "${args[@]}" "$work/$name.stream" >"$work/$name.sarif" 2>/dev/null)
		status=$?
		set -e
		[ "$status" -eq "$(cat "$work/$name.status")" ] || fail "$name: the decoder ended with $status"
		"$validator" validate "$work/$name.sarif" -o "$work/$name.validation" --log ForceOverwrite \
			>"$work/$name.log" 2>&1 || { cat "$work/$name.log" >&2; fail "$name: the validator failed"; }
		node - "$work/$name.validation" <<'END' || fail "$name: the validator found faults (above)"
const results = JSON.parse(require('fs').readFileSync(process.argv[2], 'utf8')).runs[0].results || [];
let faults = 0;
for (const r of results) {
	const level = r.level || 'warning';
	const known = level === 'warning' && ['SARIF2005', 'SARIF2017'].includes(r.ruleId);
	console.error(`${known ? 'known' : 'FAULT'} ${level} ${r.ruleId}: ${r.message.arguments}`);
	if (!known && level !== 'note')
		++faults;
}
process.exit(faults === 0 ? 0 : 1);
END
	done
}

sarif_validator() {
	"$bin/asmfilter" <"$source/examples/session.log" >"$work/sample.stream"
	echo 0 >"$work/sample.status"
	head -c 100 "$work/sample.stream" >"$work/broken.stream"
	echo 1 >"$work/broken.status"
	set +e
	"$bin/asmfilter" <"$work" >"$work/stopped.stream" # a directory as input: the failure report
	set -e
	echo 3 >"$work/stopped.status"
	# File names a URI must encode, and a line 0, from the filter itself.
	printf '%s\r\n' 'A%#?.ASM : Fehler in Zeile 0 : x' $'\x81BER.ASM : Warnung in Zeile 4 : y' \
		'C:\SRC\X.INC : Hinweis in Zeile 5 : z' | "$bin/asmfilter" >"$work/odd.stream"
	echo 0 >"$work/odd.status"
	# Paths found in a tree: relative URIs from the current folder (SRCROOT)
	# for a file inside it, however the folder is given, file: URIs for one
	# outside it.
	make_tree
	mkdir "$work/other"
	"$bin/asmfilter" <"$work/tree.log" >"$work/relative.stream"
	echo 0 >"$work/relative.status"
	echo "--dir $work/tree" >"$work/relative.args"
	cp "$work/relative.stream" "$work/absolute.stream"
	echo 0 >"$work/absolute.status"
	echo "--dir ../tree" >"$work/absolute.args"
	echo "$work/other" >"$work/absolute.folder"
	sarif_validate sample broken stopped odd relative absolute
	grep -c '"ruleId"' "$work/sample.sarif" | grep -qx 6 || fail "expected 6 results in the sample"
	grep -c '"level":"note","message"' "$work/sample.sarif" | grep -qx 6 || fail "expected 5 summary notes and a note in the sample"
	grep -q '"uri":"tree/inc/io.inc","uriBaseId":"SRCROOT"' "$work/relative.sarif" ||
		fail "no relative URI of inc/io.inc"
	grep -q "\"originalUriBaseIds\":{\"SRCROOT\":{\"uri\":\"file://$work/\"}}" "$work/relative.sarif" ||
		fail "no SRCROOT of the current folder"
	grep -q "\"uri\":\"file://$work/tree/inc/io.inc\"" "$work/absolute.sarif" || fail "no file: URI of inc/io.inc"
}

case "$client" in
vim) vim_quickfix ;;
emacs) emacs_compilation ;;
vscode) vscode_matcher ;;
sarif) sarif_validator ;;
*) fail "no such client: $client" ;;
esac
echo "$client: ok"
