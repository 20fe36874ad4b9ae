#!/usr/bin/env bash
# Builds the Windows ZIP and checks what it holds: the four programs, which
# need no DLL beyond Windows' own, the README, the man pages as text and the
# editor files.
set -euo pipefail
build=$1
objdump=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$build" && cpack -G ZIP -B "$work/package" >/dev/null)
zip=$(ls "$work"/package/asmfilter-*-windows-x86_64.zip)
(cd "$work" && cmake -E tar xf "$zip")
root=$(ls -d "$work"/asmfilter-*-windows-x86_64)
for f in asmfilter.exe asmfilter-decode.exe asmfilter-explain.exe asmfilter-lsp.exe README.md man/asmfilter.txt \
	man/asmfilter-decode.txt man/asmfilter-explain.txt man/asmfilter-lsp.txt vim/compiler/asmfilter.vim \
	vscode/tasks.json lsp/neovim.lua lsp/eglot.el lsp/helix-languages.toml; do
	case $f in
	vim/* | vscode/* | lsp/*) f=editors/$f ;;
	esac
	[ -s "$root/$f" ] || fail "$f is missing from the ZIP"
done
for page in asmfilter asmfilter-decode asmfilter-explain asmfilter-lsp; do
	if grep -q $'\b' "$root/man/$page.txt"; then fail "man/$page.txt holds overstrikes"; fi
	grep -q 'EXIT STATUS' "$root/man/$page.txt" || fail "man/$page.txt does not read as the man page"
	# The Windows text: no sandbox, no Linux signals, tables laid out.
	grep -q 'The Windows programs run without a sandbox' "$root/man/$page.txt" ||
		fail "man/$page.txt does not say what the Windows program does"
	if grep -qE 'SIGPIPE|confines itself|^ *l l\.' "$root/man/$page.txt"; then
		fail "man/$page.txt holds the Linux text or an unset table"
	fi
done
tr -s ' \n' '  ' <"$root/man/asmfilter-decode.txt" | grep -qF 'by \; the folders given' ||
	fail "the decoder's page does not say that \\ separates folders"
grep -q 'CP1257' "$root/man/asmfilter-explain.txt" || fail "the explainer's page does not list Windows' code pages"
# Windows' own DLLs only: no C++ runtime, libgcc, winpthread or iconv.
allowed='^(KERNEL32|msvcrt)\.dll$'
for program in asmfilter asmfilter-decode asmfilter-explain asmfilter-lsp; do
	dlls=$("$objdump" -p "$root/$program.exe" | sed -n 's/^[[:space:]]*DLL Name: //p')
	[ -n "$dlls" ] || fail "$program.exe lists no DLL at all"
	while read -r dll; do
		[[ $dll =~ $allowed ]] || fail "$program.exe needs $dll"
	done <<<"$dlls"
done
echo "the ZIP holds the programs (self-contained), the README, the man pages and the editor files"
