#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The decoder's output read by the programs that read it in earnest: Vim's
# quickfix list with the shipped compiler file, Emacs' compilation-mode with
# the shipped snippet and .dir-locals.el, the problem matchers of the shipped
# tasks.json under JavaScript's regular expressions, and the official SARIF
# validator on the decoder's SARIF. Each editor reads the decoder's three
# line forms (clients/forms.txt) and the real decoder's absolute paths
# (--drive), and runs the shipped pipeline on the stand-in DOS assembler in
# DOSBox with the options the editor file gives.
#
#   clients_test.sh CLIENT BIN_DIR SOURCE_DIR [SARIF_VALIDATOR]
#
# CLIENT is vim, emacs, vscode or sarif; BIN_DIR holds the built asmfilter,
# asmfilter-decode and asmfilter-dosbox.
set -euo pipefail
client=$1
bin=$(cd "$2" && pwd)
source=$(cd "$3" && pwd)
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

# The decoder's three line forms, with and without a column and without a
# line, relative and absolute (in $work/tree), in $work/forms.txt.
make_forms() {
	make_tree
	sed "s|@TREE@|$work/tree|" "$here/forms.txt" >"$work/forms.txt"
}

# A log that names the tree's files with drive C: ($work/drive.log), so that
# --drive C=$work/tree gives absolute paths from anywhere else.
make_drive_log() {
	make_tree
	printf '%s\r\n' 'Assembliere C:\MAIN.ASM' 'C:\MAIN.ASM : Fehler in Zeile 17 : x' \
		'C:\INC\IO.INC : Warnung in Zeile 8 : y' 'Assemblierzeit:     0.42 Sekunden' \
		'Restspeicher:       412 KByte' >"$work/drive.log"
	mkdir -p "$work/elsewhere"
}

# A project for the stand-in DOS assembler, with the stand-in as the
# editor files' default assembler, ASM.EXE (DOS runs it by its contents):
# $work/project, made anew. $1 says which: errors (the default), missing
# (no assembler) or clean (no message at all).
make_dos_project() {
	local kind=${1:-errors}
	. "$source/tests/dosbox/project.sh"
	need_dosbox_tools
	[ -f "$work/standin/ASM.COM" ] || build_standin "$work/standin"
	rm -rf "$work/project"
	make_project "$work/project"
	[ "$kind" = missing ] || cp "$work/standin/ASM.COM" "$work/project/ASM.EXE"
	[ "$kind" != clean ] || sed -i '/;!/d' "$work/project/main.asm" "$work/project/inc/disk.inc"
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
	local entry='printf("%s|%d|%d|%s|%d|%s", (e.bufnr ? bufname(e.bufnr) : ""), e.lnum, e.col, e.type, e.valid, e.text)'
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
	# the assembler: the same list but the summary lines, which the default
	# options leave out.
	grep -v '|1|1|n|' "$work/quickfix.txt" >"$work/cgetfile.txt"
	# The sample's files, empty, where :make runs, so that its names lead
	# to host files (else the decoder's warning that they do not is an entry
	# too).
	touch "$work/MAIN.ASM" "$work/IO.INC"
	(cd "$work" && PATH="$bin:$PATH" "${vim[@]}" --cmd "let g:asmfilter_assembler = 'cat'" \
		-c 'compiler asmfilter' -c "silent make! $source/examples/session.log" -c "$show" -c 'qa!') \
		>/dev/null || fail "vim ended with $? after :make"
	expect "$work/quickfix.txt" <"$work/cgetfile.txt"
	# Where the names lead nowhere, the decoder's own warning (and any line
	# of the decoder's or the runner's) is an entry of text, not of a file
	# named "asmfilter-decode".
	mkdir -p "$work/nowhere"
	(cd "$work/nowhere" && PATH="$bin:$PATH" "${vim[@]}" --cmd "let g:asmfilter_assembler = 'cat'" \
		-c 'compiler asmfilter' -c "silent make! $source/examples/session.log" -c "$show" -c 'qa!') \
		>/dev/null || fail "vim ended with $? after :make where no name leads to a file"
	grep -q '^|0|0||[01]|asmfilter-decode: warning: ' "$work/nowhere/quickfix.txt" ||
		fail "the decoder's warning is no entry of text: $(cat "$work/nowhere/quickfix.txt")"
	! grep -q '^asmfilter-' "$work/nowhere/quickfix.txt" ||
		fail "a line of the decoder's is an entry of a file: $(cat "$work/nowhere/quickfix.txt")"

	# In the project's tree each entry's buffer is a file that exists.
	make_tree
	(cd "$work/tree" && "$bin/asmfilter" <"$work/tree.log" | "$bin/asmfilter-decode" >"$work/tree.txt")
	# Each entry as FILE|READABLE.
	entry="(e.bufnr ? bufname(e.bufnr) : '') . '|' . filereadable((e.bufnr ? bufname(e.bufnr) : ''))"
	local readable="call writefile(map(getqflist(), {_, e -> $entry}), '$work/readable.txt')"
	(cd "$work/tree" && "${vim[@]}" -c 'compiler asmfilter' -c "cgetfile $work/tree.txt" -c "$readable" -c 'qa!') ||
		fail "vim ended with $? in the tree"
	expect "$work/readable.txt" <<'END'
main.asm|1
inc/io.inc|1
main.asm|1
main.asm|1
END

	# The three line forms, relative and absolute, read with :cgetfile and
	# with vim -q (the compiler chosen with --cmd, as its comment says).
	make_forms
	entry='printf("%s|%d|%d|%s|%d|%d|%s", (e.bufnr ? bufname(e.bufnr) : ""), e.lnum, e.col, e.type, e.valid, filereadable((e.bufnr ? bufname(e.bufnr) : "")), e.text)'
	show="call writefile(map(getqflist(), {_, e -> $entry}), '$work/forms-quickfix.txt')"
	(cd "$work/tree" && "${vim[@]}" -c 'compiler asmfilter' -c "cgetfile $work/forms.txt" -c "$show" -c 'qa!') ||
		fail "vim ended with $? on the forms"
	sed "s|@TREE@|$work/tree|" <<'END' | expect "$work/forms-quickfix.txt"
main.asm|1|1|n|1|1|Assemblierzeit:     0.42 Sekunden
main.asm|17|0|e|1|1|Fehler : Unbekannter Befehl "MOVX"
inc/io.inc|8|0|w|1|1|Warnung : Sprungziel zu weit entfernt, langer Sprung erzeugt
main.asm|18|0|n|1|1|Hinweis : Segment TEXT beginnt nicht auf Wortgrenze
main.asm|0|0|e|1|1|a message without a usable line number (asmfilter-explain shows the line)
inc/io.inc|23|0|w|1|1|Warnung (Makro INIT) : Operand wird auf 8 Bit gekürzt
main.asm|5|0|e|1|1|Fehler : Symbol "START" doppelt definiert
inc/io.inc|0|0|e|1|1|a message without a usable line number (asmfilter-explain shows the line)
END
	mv "$work/forms-quickfix.txt" "$work/cgetfile.txt"
	(cd "$work/tree" && "${vim[@]}" --cmd 'compiler asmfilter' -q "$work/forms.txt" -c "$show" -c 'qa!') ||
		fail "vim -q ended with $?"
	expect "$work/forms-quickfix.txt" <"$work/cgetfile.txt"

	# :make with the decoder's options and the assembler command set: the
	# drive's files are absolute paths from another folder.
	make_drive_log
	(cd "$work/elsewhere" && PATH="$bin:$PATH" "${vim[@]}" --cmd "let g:asmfilter_assembler = 'cat'" \
		--cmd "let g:asmfilter_decode_options = '--drive C=$work/tree'" -c 'compiler asmfilter' \
		-c "silent make! $work/drive.log" -c "$show" -c 'qa!') >/dev/null || fail "vim ended with $? after :make on the drive"
	sed "s|@TREE@|$work/tree|" <<'END' | expect "$work/forms-quickfix.txt"
@TREE@/main.asm|17|0|e|1|1|Fehler : x
@TREE@/inc/io.inc|8|0|w|1|1|Warnung : y
@TREE@/main.asm|1|1|n|1|1|Assemblierzeit:     0.42 Sekunden
@TREE@/main.asm|1|1|n|1|1|Restspeicher:       412 KByte
END

	# The compiler file's own defaults: the stand-in in DOSBox, run by :make
	# (in bash, Vim's 'shell' here), and the status :make gives; the
	# decoder's line about the assembler's status stays in the list as text.
	make_dos_project
	local status="call writefile([v:shell_error], '$work/status.txt')"
	(cd "$work/project" && SHELL=/bin/bash PATH="$bin:$PATH" "${vim[@]}" -c 'compiler asmfilter' \
		-c 'silent make! MAIN.ASM' -c "$show" -c "$status" -c 'qa!') >/dev/null ||
		fail "vim ended with $? after :make in DOSBox"
	expect "$work/forms-quickfix.txt" <<'END'
inc/disk.inc|2|0|w|1|1|Warnung : Port 3F2 wird nur gelesen
main.asm|4|0|e|1|1|Fehler : Unbekannter Befehl "MOVX"
main.asm|5|0|e|1|1|Fehler : Symbol "START" doppelt definiert
main.asm|6|0|w|1|1|Warnung : Sprungziel zu weit entfernt, langer Sprung erzeugt
über.inc|3|0|w|1|1|Warnung (Makro INIT) : Operand wird auf 8 Bit gekürzt
main.asm|8|0|n|1|1|Hinweis : Segment TEXT beginnt nicht auf Wortgrenze
|0|0||1|0|asmfilter-decode: the command 'asmfilter-dosbox' ended with status 1
END
	# Errors, a missing assembler and a clean build: the status, and the
	# number of entries (none for the clean build: no summary line), with
	# bash and with dash as Vim's 'shell' (no pipefail): the same, the
	# assembler's own when it failed (the stand-in's errorlevel 1 for
	# errors, the runner's 127 for a missing assembler).
	for shell in bash dash; do
		for project in errors missing clean; do
			make_dos_project "$project"
			(cd "$work/project" && SHELL=/bin/$shell PATH="$bin:$PATH" "${vim[@]}" -c 'compiler asmfilter' \
				-c 'silent make! MAIN.ASM' -c "$show" -c "$status" -c 'qa!') >/dev/null ||
				fail "vim ended with $? after :make on $project in $shell"
			echo "$shell|$project|$(cat "$work/status.txt")|$(grep -c '|1|1|' "$work/forms-quickfix.txt")"
		done
	done >"$work/statuses.txt"
	expect "$work/statuses.txt" <<'END'
bash|errors|1|6
bash|missing|127|0
bash|clean|0|0
dash|errors|1|6
dash|missing|127|0
dash|clean|0|0
END

	# A second :make from the include file the first one led to runs the
	# same build: the first entry is in inc/disk.inc, where :make (without
	# !) jumps; the buffer there has the compiler's options too.
	make_dos_project
	local where="call writefile([bufname('%'), &l:makeprg =~# '^asmfilter-decode ' ? 'set' : &l:makeprg], '$work/where.txt')"
	(cd "$work/project" && SHELL=/bin/dash PATH="$bin:$PATH" "${vim[@]}" -c 'edit main.asm' -c 'compiler asmfilter' \
		-c 'silent make MAIN.ASM' -c "$where" -c 'silent make! MAIN.ASM' -c "$show" -c "$status" -c 'qa!') \
		>/dev/null || fail "vim ended with $? after the second :make"
	expect "$work/where.txt" <<'END'
inc/disk.inc
set
END
	[ "$(cat "$work/status.txt")" = 1 ] && [ "$(grep -c '|1|1|' "$work/forms-quickfix.txt")" = 6 ] ||
		fail "the second :make from inc/disk.inc: status $(cat "$work/status.txt"), $(cat -A "$work/forms-quickfix.txt")"
}

emacs_compilation() {
	decode_sample >"$work/sample.txt"
	local emacs=(emacs --batch -Q -l "$source/editors/emacs/asmfilter.el")
	"${emacs[@]}" -l "$here/compilation_messages.el" "$work/sample.txt" >"$work/messages.txt" ||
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
	"${emacs[@]}" -l "$here/next_error.el" "$work/tree" \
		"'$bin/asmfilter' <'$work/tree.log' | '$bin/asmfilter-decode'" </dev/null >"$work/visited.txt" ||
		fail "emacs ended with $? in the tree"
	expect "$work/visited.txt" <<'END'
main.asm|17
inc/io.inc|8
END

	# The three line forms with the shipped snippet, which adds the one
	# without a line.
	make_forms
	(cd "$work/tree" && "${emacs[@]}" -l "$here/compilation_messages.el" "$work/forms.txt") >"$work/messages.txt" ||
		fail "emacs ended with $? on the forms"
	sed "s|@TREE@|$work/tree|" <<'END' | expect "$work/messages.txt"
main.asm|1|1|info
main.asm|17|nil|error
inc/io.inc|8|nil|warning
main.asm|18|nil|info
main.asm|nil|nil|error
@TREE@/inc/io.inc|23|nil|warning
@TREE@/main.asm|5|256|error
@TREE@/inc/io.inc|nil|nil|error
END
	# A message without a line visits its file and leaves point where it was.
	(cd "$work/tree" && "${emacs[@]}" -l "$here/next_error.el" "$work/tree" "cat '$work/forms.txt'" </dev/null) \
		>"$work/visited.txt" || fail "emacs ended with $? visiting the forms"
	expect "$work/visited.txt" <<'END'
main.asm|17
inc/io.inc|8
main.asm|18
inc/io.inc|23
main.asm|5
inc/io.inc|23
END

	# Absolute paths from --drive, run from another folder.
	make_drive_log
	"${emacs[@]}" -l "$here/next_error.el" "$work/elsewhere" \
		"'$bin/asmfilter' <'$work/drive.log' | '$bin/asmfilter-decode' --drive 'C=$work/tree'" </dev/null \
		>"$work/visited.txt" || fail "emacs ended with $? on the drive"
	expect "$work/visited.txt" <<'END'
../tree/main.asm|17
../tree/inc/io.inc|8
END

	# The shipped .dir-locals.el's compile-command, on the stand-in in
	# DOSBox (the notes are skipped), and how it ends, with the count of
	# errors, warnings and infos (the note, and no summary line): errors, a
	# missing assembler and a clean build.
	local project
	for project in errors missing clean; do
		make_dos_project "$project"
		cp "$source/editors/emacs/dir-locals.el" "$work/project/.dir-locals.el"
		ASMFILTER_SHOW_STATUS=1 PATH="$bin:$PATH" "${emacs[@]}" -l "$here/next_error.el" "$work/project" - main.asm \
			</dev/null >"$work/visited-$project.txt" || fail "emacs ended with $? on the .dir-locals.el ($project)"
	done
	expect "$work/visited-errors.txt" <<'END'
inc/disk.inc|2
main.asm|4
main.asm|5
main.asm|6
über.inc|3
status|exited abnormally with code 1|2|3|1
END
	expect "$work/visited-missing.txt" <<'END'
status|exited abnormally with code 127|0|0|0
END
	expect "$work/visited-clean.txt" <<'END'
status|finished|0|0|0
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

	# The three line forms, relative and absolute: the file each opens.
	make_forms
	node "$here/problem_matcher.js" "$source/editors/vscode/tasks.json" "$work/forms.txt" "$work/tree" \
		>"$work/problems.txt" || fail "node ended with $? on the forms"
	sed "s|@TREE@|$work/tree|" <<'END' | expect "$work/problems.txt"
@TREE@/main.asm|1|1|1|info|Assemblierzeit:     0.42 Sekunden
@TREE@/main.asm|1|17||error|Fehler : Unbekannter Befehl "MOVX"
@TREE@/inc/io.inc|1|8||warning|Warnung : Sprungziel zu weit entfernt, langer Sprung erzeugt
@TREE@/main.asm|1|18||info|Hinweis : Segment TEXT beginnt nicht auf Wortgrenze
@TREE@/main.asm|1|||error|a message without a usable line number (asmfilter-explain shows the line)
@TREE@/inc/io.inc|1|23||warning|Warnung (Makro INIT) : Operand wird auf 8 Bit gekürzt
@TREE@/main.asm|1|5||error|Fehler : Symbol "START" doppelt definiert
@TREE@/inc/io.inc|1|||error|a message without a usable line number (asmfilter-explain shows the line)
END

	# Absolute paths from --drive, the workspace another folder.
	make_drive_log
	(cd "$work/elsewhere" && "$bin/asmfilter" <"$work/drive.log" | "$bin/asmfilter-decode" --drive "C=$work/tree") \
		>"$work/drive.txt"
	node "$here/problem_matcher.js" "$source/editors/vscode/tasks.json" "$work/drive.txt" "$work/elsewhere" \
		>"$work/problems.txt" || fail "node ended with $? on the drive"
	sed "s|@TREE@|$work/tree|" <<'END' | expect "$work/problems.txt"
@TREE@/main.asm|1|17||error|Fehler : x
@TREE@/inc/io.inc|1|8||warning|Warnung : y
@TREE@/main.asm|1|1|1|info|Assemblierzeit:     0.42 Sekunden
@TREE@/main.asm|1|1|1|info|Restspeicher:       412 KByte
END

	# The task itself, with the settings at the top of the file, on the
	# stand-in in DOSBox: its status is the assembler's (the stand-in's
	# errorlevel 1 for errors, the runner's 127 for a missing assembler),
	# and its lines are the stand-in's messages on the workspace's files,
	# with no summary line.
	local project status
	for project in errors missing clean; do
		make_dos_project "$project"
		status=0
		PATH="$bin:$PATH" node "$here/run_task.js" "$source/editors/vscode/tasks.json" "$work/project" \
			>"$work/task.txt" 2>/dev/null || status=$?
		node "$here/problem_matcher.js" "$source/editors/vscode/tasks.json" "$work/task.txt" "$work/project" |
			sed "s|$work/project/||" >"$work/problems-$project.txt"
		echo "$project|$status|$(wc -l <"$work/problems-$project.txt")"
	done >"$work/statuses.txt"
	expect "$work/statuses.txt" <<'END'
errors|1|6
missing|127|0
clean|0|0
END
	expect "$work/problems-errors.txt" <<'END'
inc/disk.inc|1|2||warning|Warnung : Port 3F2 wird nur gelesen
main.asm|1|4||error|Fehler : Unbekannter Befehl "MOVX"
main.asm|1|5||error|Fehler : Symbol "START" doppelt definiert
main.asm|1|6||warning|Warnung : Sprungziel zu weit entfernt, langer Sprung erzeugt
über.inc|1|3||warning|Warnung (Makro INIT) : Operand wird auf 8 Bit gekürzt
main.asm|1|8||info|Hinweis : Segment TEXT beginnt nicht auf Wortgrenze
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
