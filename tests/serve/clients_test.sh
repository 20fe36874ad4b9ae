#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The language server's diagnostics in the real clients: Neovim's built-in
# client (headless) and Emacs' eglot (batch) open a file of a tree of
# DOS-named files, whose build is the assembler's console log (cat stands
# in for the assembler), and see its messages on the right lines: a fatal
# error without a line number in its own words on the first line, and no
# summary line among the problems. Each is
# set up by the shipped file under editors/lsp/, as a user would. Eglot
# shows each message after its source, "asmfilter: ".
#
#   clients_test.sh CLIENT BIN_DIR SOURCE_DIR
#
# CLIENT is neovim or eglot; BIN_DIR holds asmfilter-lsp and asmfilter.
set -euo pipefail
client=$1
bin=$2
source=$3
here=$source/tests/serve/clients
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
	echo "FAIL: $*" >&2
	exit 1
}

# The tree as the host has it, lower case, and the log the assembler wrote,
# upper case and with backslashes, in CP437.
mkdir -p "$work/tree/inc"
seq 60 >"$work/tree/main.asm"
seq 30 >"$work/tree/inc/io.inc"
printf '%s\r\n' 'Assembliere MAIN.ASM' 'MAIN.ASM : Fehler in Zeile 17 : Unbekannter Befehl "MOVX"' \
	'INC\IO.INC : Warnung in Zeile 8 : Operand wird auf 8 Bit gek'$'\x81''rzt' \
	'MAIN.ASM : Warnung in Zeile 42 : Sprungziel zu weit entfernt' \
	'MAIN.ASM : Hinweis in Zeile 5 : Segment beginnt nicht auf Wortgrenze' \
	'MAIN.ASM : Fataler Fehler : Include-Datei INC\DISK.INC nicht gefunden' \
	'Assemblierzeit:     0.42 Sekunden' 'Restspeicher:       412 KByte' >"$work/tree/build.log"

expect() {
	diff -u - "$1" >&2 || fail "$client: what it shows differs from what is expected (above)"
}

case "$client" in
neovim)
	for file in main.asm inc/io.inc; do
		(cd "$work/tree" && ASMFILTER_LSP="$bin/asmfilter-lsp" ASMFILTER_SETUP="$source/editors/lsp/neovim.lua" ASMFILTER_ROOT="$work/tree" ASMFILTER_FILE=$file \
			ASMFILTER_OUT="$work/$(basename $file).txt" ASMFILTER_BUILD="cat build.log" \
			timeout 60 nvim --headless -u NONE -i NONE -n -c "luafile $here/neovim.lua" </dev/null) >/dev/null 2>&1 ||
			fail "neovim ended with $? on $file: $(cat "$work/$(basename $file).txt" 2>/dev/null)"
	done
	expect "$work/main.asm.txt" <<'END'
1|error|Fataler Fehler : Include-Datei INC\DISK.INC nicht gefunden
5|info|Hinweis : Segment beginnt nicht auf Wortgrenze
17|error|Fehler : Unbekannter Befehl "MOVX"
42|warning|Warnung : Sprungziel zu weit entfernt
END
	expect "$work/io.inc.txt" <<'END'
8|warning|Warnung : Operand wird auf 8 Bit gekürzt
END
	;;
eglot)
	for file in main.asm inc/io.inc; do
		(cd "$work/tree" && timeout 60 emacs --batch -Q -l "$here/eglot.el" "$bin/asmfilter-lsp" "$work/tree" \
			"$file" cat build.log "$source/editors/lsp/eglot.el" </dev/null) >"$work/$(basename $file).txt" 2>"$work/emacs.err" ||
			fail "emacs ended with $? on $file: $(tail -n 5 "$work/emacs.err")"
	done
	expect "$work/main.asm.txt" <<'END'
1|eglot-error|asmfilter: Fataler Fehler : Include-Datei INC\DISK.INC nicht gefunden
5|eglot-note|asmfilter: Hinweis : Segment beginnt nicht auf Wortgrenze
17|eglot-error|asmfilter: Fehler : Unbekannter Befehl "MOVX"
42|eglot-warning|asmfilter: Warnung : Sprungziel zu weit entfernt
END
	expect "$work/io.inc.txt" <<'END'
8|eglot-warning|asmfilter: Warnung : Operand wird auf 8 Bit gekürzt
END
	;;
*) fail "no such client: $client" ;;
esac
echo "$client: ok"
