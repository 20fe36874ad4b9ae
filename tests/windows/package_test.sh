#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Windows ZIP and checks what it holds: at its top, with no folder
# around them, the five programs, which need no DLL beyond Windows' own and
# carry no symbols or debug sections, the README, the license, a quick start,
# the man pages as text and the editor files, every text file with CR LF line
# ends.
set -euo pipefail
build=$1
objdump=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$build" && cpack -G ZIP -B "$work/package" >/dev/null)
zip=$(ls "$work"/package/asmfilter-*-windows-x86_64.zip)
# Its files sit at its top, with no folder around them: unpacked into the
# folder the quick start names, the programs are in that folder itself.
root=$work/unpacked
mkdir "$root"
(cd "$root" && cmake -E tar xf "$zip")
[ -f "$root/asmfilter-decode.exe" ] || fail "the ZIP's top holds no asmfilter-decode.exe: $(ls "$root")"
for f in asmfilter.exe asmfilter-decode.exe asmfilter-explain.exe asmfilter-lsp.exe asmfilter-dosbox.exe README.md \
	LICENSE.txt QUICKSTART.txt man/asmfilter.txt man/asmfilter-decode.txt man/asmfilter-explain.txt \
	man/asmfilter-lsp.txt man/asmfilter-dosbox.txt \
	vim/compiler/asmfilter.vim vscode/tasks.json emacs/asmfilter.el emacs/dir-locals.el lsp/neovim.lua \
	lsp/eglot.el lsp/helix-languages.toml; do
	case $f in
	vim/* | vscode/* | emacs/* | lsp/*) f=editors/$f ;;
	esac
	[ -s "$root/$f" ] || fail "$f is missing from the ZIP"
done
# Text files: every line ends with CR LF, as Windows' own editors expect.
texts=0
while IFS= read -r -d '' f; do
	texts=$((texts + 1))
	lines=$(tr -cd '\n' <"$f" | wc -c)
	crlf=$(grep -c $'\r$' "$f" || true)
	[ "$lines" -gt 0 ] && [ "$crlf" -eq "$lines" ] || fail "${f#"$root"/} has $lines lines, $crlf of them end with CR LF"
done < <(find "$root" -type f ! -name '*.exe' -print0)
[ "$texts" -ge 10 ] || fail "only $texts text files in the ZIP"
for page in asmfilter asmfilter-decode asmfilter-explain asmfilter-lsp; do
	if grep -q $'\b' "$root/man/$page.txt"; then fail "man/$page.txt holds overstrikes"; fi
	grep -q 'EXIT STATUS' "$root/man/$page.txt" || fail "man/$page.txt does not read as the man page"
	# The Windows text: no sandbox, no Linux signals, tables laid out.
	# (Lines are justified: blanks are squeezed before the words are looked for.)
	tr -s ' ' <"$root/man/$page.txt" | grep -q 'The Windows programs run without a sandbox' ||
		fail "man/$page.txt does not say what the Windows program does"
	if grep -qE 'SIGPIPE|confines itself|^ *l l\.' "$root/man/$page.txt"; then
		fail "man/$page.txt holds the Linux text or an unset table"
	fi
done
# Windows' own: the man pages name the ZIP's folders, and no editor file
# runs a POSIX shell or a batch file of the project's (the runner, through
# the decoder or for the language server, runs the build).
if grep -l '/usr/share' "$root"/man/*.txt; then fail "a man page names /usr/share"; fi
# (grep -r: a folder among the names would make grep end with 2, found or not.)
if grep -rlE 'bash -o pipefail|assemble\.cmd|build\.cmd' "$root/editors"; then
	fail "an editor file of the ZIP runs bash or a batch file"
fi
tr -s ' \n' '  ' <"$root/man/asmfilter-decode.txt" | grep -qF 'by \; the folders given' ||
	fail "the decoder's page does not say that \\ separates folders"
grep -q 'CP1257' "$root/man/asmfilter-explain.txt" || fail "the explainer's page does not list Windows' code pages"
# Windows' own DLLs only (ADVAPI32 for the user's security descriptors): no
# C++ runtime, libgcc, winpthread or iconv.
allowed='^(KERNEL32|ADVAPI32|msvcrt)\.dll$'
for program in asmfilter asmfilter-decode asmfilter-explain asmfilter-lsp asmfilter-dosbox; do
	dlls=$("$objdump" -p "$root/$program.exe" | sed -n 's/^[[:space:]]*DLL Name: //p')
	[ -n "$dlls" ] || fail "$program.exe lists no DLL at all"
	while read -r dll; do
		[[ $dll =~ $allowed ]] || fail "$program.exe needs $dll"
	done <<<"$dlls"
	# Stripped: no debug sections, no symbol table.
	if "$objdump" -h "$root/$program.exe" | grep -q ' \.debug'; then fail "$program.exe keeps debug sections"; fi
	symbols=$("$objdump" -t "$root/$program.exe" | grep -c '^\[' || true)
	[ "$symbols" -eq 0 ] || fail "$program.exe keeps $symbols symbols"
done
echo "the ZIP holds the programs (self-contained, stripped), the README, the license, the quick start, the man pages and the editor files, with CR LF"
