#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The language server's diagnostics in the real clients: Neovim's built-in
# client (headless) and Emacs' eglot (batch), each set up by the shipped
# file under editors/lsp/ from its init file, as a user does.
#
# With its default set-up, on a project of the stand-in DOS assembler run
# in DOSBox (its log names C:\INC\IO.INC: the set-up's drive C: must reach
# the server): main.asm and inc/io.inc, each opened in a run of its own, get
# the file type or mode the set-up gives, their messages on the right
# lines, the word each names underlined and its console line as its hover,
# and saving either builds again; a missing assembler is shown as an error
# message; a clean build shows nothing. With a build of the user's
# own (cat of a log, through the set-up's settings) on a tree of DOS-named
# files: a fatal error without a line number in its own words on the first
# line, and no summary line among the problems. The server writes nothing
# to standard error (Neovim's log would call each line an error). Eglot
# shows each message after its source, "asmfilter: ".
#
#   clients_test.sh CLIENT BIN_DIR SOURCE_DIR
#
# CLIENT is neovim or eglot; BIN_DIR holds asmfilter-lsp, asmfilter and
# asmfilter-dosbox.
set -euo pipefail
client=$1
bin=$(cd "$2" && pwd)
source=$(cd "$3" && pwd)
here=$source/tests/serve/clients
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$source/tests/dosbox/project.sh"
export PATH="$bin:$PATH"

# The tree as the host has it, lower case, and the log the assembler wrote,
# upper case and with backslashes, in CP437.
mkdir -p "$work/cat/inc"
seq 60 >"$work/cat/main.asm"
seq 30 >"$work/cat/inc/io.inc"
printf '%s\r\n' 'Assembliere MAIN.ASM' 'MAIN.ASM : Fehler in Zeile 17 : Unbekannter Befehl "MOVX"' \
	'INC\IO.INC : Warnung in Zeile 8 : Operand wird auf 8 Bit gek'$'\x81''rzt' \
	'MAIN.ASM : Warnung in Zeile 42 : Sprungziel zu weit entfernt' \
	'MAIN.ASM : Hinweis in Zeile 5 : Segment beginnt nicht auf Wortgrenze' \
	'MAIN.ASM : Fataler Fehler : Include-Datei INC\DISK.INC nicht gefunden' \
	'Assemblierzeit:     0.42 Sekunden' 'Restspeicher:       412 KByte' >"$work/cat/build.log"

# The projects of the stand-in assembler: errors (an error and a warning in
# main.asm, a warning in inc/io.inc, which it names C:\INC\IO.INC), missing
# (no assembler) and clean (no message at all). Each folder is a Git
# repository, the project eglot finds.
need_dosbox_tools
build_standin "$work/standin"
make_asm_project() {
	local dir=$work/$1
	mkdir -p "$dir/inc"
	printf '%s\r\n' '; Testprogramm' 'INCLUDE C:\INC\IO.INC' '        mov ax, 1' \
		';!Fehler : Unbekannter Befehl "MOVX"' ';!Warnung : Sprungziel zu weit entfernt' '        ret' >"$dir/main.asm"
	printf '%s\r\n' '; Ein- und Ausgabe' ';!Warnung : Port 3F2 wird nur gelesen' '        out dx, al' >"$dir/inc/io.inc"
	[ "$1" = missing ] || cp "$work/standin/ASM.COM" "$dir/ASM.EXE"
	[ "$1" != clean ] || sed -i '/;!/d' "$dir/main.asm" "$dir/inc/io.inc"
}
# The cat project's main.asm holds the line its log's MOVX names, in code
# behind a tab, a CP437 umlaut after it: that word is the range.
{
	for k in $(seq 16); do printf '; %d\r\n' "$k"; done
	printf '\tMOVX\tZ\216HLER ; MOVX Z\216HLER\r\n'
	for k in $(seq 18 45); do printf '; %d\r\n' "$k"; done
} >"$work/cat/main.asm"
for project in cat errors missing clean; do
	[ "$project" = cat ] || make_asm_project $project
	git -C "$work/$project" init -q
done

expect() {
	diff -u - "$1" >&2 || fail "$client: $1 differs from what is expected (above)"
}

# Runs the client in the project $1 on its file $2, deleting the lines that
# hold $3 (if given) and saving; what it shows goes to $work/$1-FILE.txt.
# ASMFILTER_BUILD, when set, is the build the user sets (words).
run_client() {
	local project=$1 file=$2 edit=${3:-} out=$work/$1-$(basename "$2").txt
	case "$client" in
	neovim)
		{
			echo "vim.g.asmfilter_lsp = '$bin/asmfilter-lsp'"
			[ -z "${ASMFILTER_BUILD:-}" ] || echo "vim.g.asmfilter_settings = { build = vim.split('$ASMFILTER_BUILD', ' ') }"
			echo "dofile('$source/editors/lsp/neovim.lua')"
		} >"$work/init.lua"
		(cd "$work/$project" && XDG_CONFIG_HOME="$work/xdg" XDG_DATA_HOME="$work/xdg" XDG_CACHE_HOME="$work/xdg/$project" \
			ASMFILTER_FILE=$file ASMFILTER_OUT="$out" ASMFILTER_EDIT="$edit" timeout 120 \
			nvim --headless -u "$work/init.lua" -i NONE -n -c "luafile $here/neovim.lua" </dev/null) >/dev/null 2>&1 ||
			fail "neovim ended with $? on $project/$file: $(cat "$out" 2>/dev/null)"
		;;
	eglot)
		[ -z "${ASMFILTER_ALSO:-}" ] || out=$work/$1-$(basename "$2")-also.txt
		(cd "$work/$project" && timeout 120 emacs --batch -Q -l "$here/eglot.el" "$bin/asmfilter-lsp" "$work/$project" \
			"$file" "$source/editors/lsp/eglot.el" $edit </dev/null) >"$out" 2>"$work/emacs.err" ||
			fail "emacs ended with $? on $project/$file: $(tail -n 5 "$work/emacs.err")"
		;;
	*) fail "no such client: $client" ;;
	esac
}

ASMFILTER_BUILD="cat build.log" run_client cat main.asm
ASMFILTER_BUILD="cat build.log" run_client cat inc/io.inc
run_client errors main.asm Fehler
run_client errors inc/io.inc 'Port 3F2'
run_client missing main.asm
run_client clean main.asm

# What each client calls the file type, and how it shows a diagnostic's
# level and text.
case "$client" in
neovim)
	type='filetype|asm'
	show() { sed -e 's/^\([0-9]*\)|note|/\1|info|/'; }
	;;
eglot)
	type='mode|asm-mode'
	show() { sed -e 's/^\([0-9]*\)|\([a-z]*\)|/\1|eglot-\2|asmfilter: /' -e 's/|eglot-info|/|eglot-note|/'; }
	;;
esac
{ echo "$type" && show; } <<'END' | expect "$work/cat-main.asm.txt"
1|error|Fataler Fehler : Include-Datei INC\DISK.INC nicht gefunden
5|note|Hinweis : Segment beginnt nicht auf Wortgrenze
17|error|Fehler : Unbekannter Befehl "MOVX"
range|17|1|5
42|warning|Warnung : Sprungziel zu weit entfernt
hover|MAIN.ASM : Fehler in Zeile 17 : Unbekannter Befehl "MOVX"
hover|build: cat build.log (status 0)
END
{ echo "$type" && show; } <<'END' | expect "$work/cat-io.inc.txt"
8|warning|Warnung : Operand wird auf 8 Bit gekürzt
END
# The word each message names is its range; hover shows the assembler's
# console line and the build.
{ echo "$type" && show; } <<'END' | expect "$work/errors-main.asm.txt"
4|error|Fehler : Unbekannter Befehl "MOVX"
range|4|31|35
5|warning|Warnung : Sprungziel zu weit entfernt
range|5|12|22
hover|MAIN.ASM : Fehler in Zeile 4 : Unbekannter Befehl "MOVX"
hover|build: asmfilter-dosbox ASM.EXE MAIN.ASM (status 1)
saved
4|warning|Warnung : Sprungziel zu weit entfernt
range|4|12|22
hover|MAIN.ASM : Warnung in Zeile 4 : Sprungziel zu weit entfernt
hover|build: asmfilter-dosbox ASM.EXE MAIN.ASM (status 0)
END
{ echo "$type" && show; } <<'END' | expect "$work/errors-io.inc.txt"
2|warning|Warnung : Port 3F2 wird nur gelesen
range|2|12|16
hover|C:\INC\IO.INC : Warnung in Zeile 2 : Port 3F2 wird nur gelesen
hover|build: asmfilter-dosbox ASM.EXE MAIN.ASM (status 0)
saved
END
# The message names the assembler DOS did not find; nothing else shows.
grep -q '^message|.*ASM\.EXE' "$work/missing-main.asm.txt" && [ "$(wc -l <"$work/missing-main.asm.txt")" -eq 2 ] ||
	fail "$client on a missing assembler: $(cat "$work/missing-main.asm.txt")"
echo "$type" | expect "$work/clean-main.asm.txt"
# Eglot keeps no diagnostics for a file it has not opened: an include file
# opened after the build gets its list when it is opened.
if [ "$client" = eglot ]; then
	make_asm_project opened
	git -C "$work/opened" init -q
	ASMFILTER_ALSO=inc/io.inc run_client opened main.asm
	{ echo "$type" && show; } <<'END' | expect "$work/opened-main.asm-also.txt"
4|error|Fehler : Unbekannter Befehl "MOVX"
range|4|31|35
5|warning|Warnung : Sprungziel zu weit entfernt
range|5|12|22
hover|MAIN.ASM : Fehler in Zeile 4 : Unbekannter Befehl "MOVX"
hover|build: asmfilter-dosbox ASM.EXE MAIN.ASM (status 1)
opened
2|warning|Warnung : Port 3F2 wird nur gelesen
range|2|12|16
hover|C:\INC\IO.INC : Warnung in Zeile 2 : Port 3F2 wird nur gelesen
hover|build: asmfilter-dosbox ASM.EXE MAIN.ASM (status 1)
END
fi
echo "$client: ok"
