#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the build into a temporary prefix and runs the installed programs,
# then builds the .deb and runs the programs unpacked from it, and holds the
# .deb to Debian's checker, lintian. The third argument says whether the
# build is a plain one (ON), not instrumented by sanitizers or coverage, whose
# runtimes the programs then load (OFF).
set -euo pipefail
build=$1
source=$2
plain=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

check_tree() {
	local root=$1
	for f in bin/asmfilter bin/asmfilter-decode bin/asmfilter-explain bin/asmfilter-lsp bin/asmfilter-dosbox \
		share/man/man1/asmfilter.1.gz share/man/man1/asmfilter-decode.1.gz share/man/man1/asmfilter-explain.1.gz \
		share/man/man1/asmfilter-lsp.1.gz share/man/man1/asmfilter-dosbox.1.gz share/doc/asmfilter/copyright \
		share/doc/asmfilter/changelog.gz share/asmfilter/vim/compiler/asmfilter.vim share/asmfilter/vscode/tasks.json \
		share/asmfilter/emacs/asmfilter.el share/asmfilter/emacs/dir-locals.el share/asmfilter/ci/Makefile \
		share/asmfilter/ci/github-workflow.yml share/asmfilter/lsp/helix-languages.toml \
		share/asmfilter/lsp/neovim.lua share/asmfilter/lsp/eglot.el share/asmfilter/lsp/zed-settings.json \
		share/asmfilter/lsp/vscode-settings.json; do
		[ -e "$root/$f" ] || fail "$root/$f is missing"
	done
	"$root/bin/asmfilter-dosbox" --version | grep -qx 'asmfilter-dosbox [0-9.]*' ||
		fail "the installed asmfilter-dosbox does not run"
	local out status
	set +e
	out=$("$root/bin/asmfilter" < "$source/examples/session.log" | "$root/bin/asmfilter-decode")
	status=$?
	set -e
	[ "$status" -eq 0 ] || fail "the installed programs ended with $status"
	[ "$(printf '%s\n' "$out" | head -n 1)" = 'MAIN.ASM:17: error: Fehler : Unbekannter Befehl "MOVX"' ] ||
		fail "unexpected first message: $out"
	[ "$(printf '%s\n' "$out" | wc -l)" -eq 11 ] || fail "expected 11 messages, got: $out"
	vim -es -N -u NONE -i NONE --cmd "set rtp^=$root/share/asmfilter/vim" -c 'compiler asmfilter' \
		-c 'if &makeprg !~# "asmfilter-decode" | cquit | endif' -c 'qa!' ||
		fail "the installed Vim compiler file does not load"
	MANWIDTH=80 man -l "$root/share/man/man1/asmfilter.1.gz" 2>/dev/null | grep -q 'FAILURE REPORT' ||
		fail "asmfilter(1) does not render"
	MANWIDTH=80 man -l "$root/share/man/man1/asmfilter-decode.1.gz" 2>/dev/null | grep -q 'STREAM RULES' ||
		fail "asmfilter-decode(1) does not render"
	MANWIDTH=80 man -l "$root/share/man/man1/asmfilter-dosbox.1.gz" 2>/dev/null | grep -q 'time-limit' ||
		fail "asmfilter-dosbox(1) does not render"
	out=$("$root/bin/asmfilter-explain" "$source/examples/session.log") || fail "the installed explainer failed"
	[ "$(printf '%s\n' "$out" | wc -l)" -eq 19 ] || fail "expected 19 explained lines, got: $out"
	MANWIDTH=80 man -l "$root/share/man/man1/asmfilter-explain.1.gz" 2>/dev/null | grep -q 'EXIT STATUS' ||
		fail "asmfilter-explain(1) does not render"
	# The language server answers initialize and ends with 0 after shutdown
	# and exit; it finds the filter beside it.
	local messages='{"jsonrpc":"2.0","id":1,"method":"initialize","params":{"capabilities":{}}}'
	messages+=' {"jsonrpc":"2.0","id":2,"method":"shutdown"} {"jsonrpc":"2.0","method":"exit"}'
	out=$(for m in $messages; do printf 'Content-Length: %d\r\n\r\n%s' "${#m}" "$m"; done |
		"$root/bin/asmfilter-lsp" -- true 2>/dev/null) || fail "the installed language server ended with $?"
	grep -q '"executeCommandProvider":{"commands":\["asmfilter.build"\]}' <<<"$out" ||
		fail "the installed language server did not answer initialize: $out"
	MANWIDTH=80 man -l "$root/share/man/man1/asmfilter-lsp.1.gz" 2>/dev/null | grep -q 'EXIT STATUS' ||
		fail "asmfilter-lsp(1) does not render"
}

cmake --install "$build" --prefix "$work/prefix" >/dev/null
check_tree "$work/prefix"
# Lintian's overrides are the .deb's alone.
[ ! -e "$work/prefix/share/lintian" ] || fail "a plain install installs share/lintian"

(cd "$build" && cpack -G DEB -B "$work/package" >/dev/null)
deb=$(ls "$work"/package/asmfilter_*.deb)
contents=$(dpkg-deb -c "$deb")
for f in ./usr/bin/asmfilter ./usr/bin/asmfilter-decode ./usr/bin/asmfilter-explain ./usr/bin/asmfilter-lsp \
	./usr/bin/asmfilter-dosbox ./usr/share/man/man1/asmfilter.1.gz ./usr/share/man/man1/asmfilter-explain.1.gz \
	./usr/share/man/man1/asmfilter-lsp.1.gz ./usr/share/doc/asmfilter/copyright \
	./usr/share/asmfilter/vim/compiler/asmfilter.vim ./usr/share/asmfilter/vscode/tasks.json \
	./usr/share/asmfilter/lsp/neovim.lua ./usr/share/lintian/overrides/asmfilter; do
	grep -q " $f\$" <<<"$contents" || fail "$f is not in the package"
done
# The description and the changelog name every program.
# (Read whole first: grep -q ends at its match, which under pipefail would
# fail a writer that has not ended yet.)
mkdir "$work/doc"
dpkg-deb --fsys-tarfile "$deb" | tar -x -C "$work/doc" ./usr/share/doc/asmfilter/changelog.gz
description=$(dpkg-deb -f "$deb" Description)
changelog=$(zcat "$work/doc/usr/share/doc/asmfilter/changelog.gz")
for program in asmfilter-decode asmfilter-explain asmfilter-lsp asmfilter-dosbox; do
	grep -qw "$program" <<<"$description" || fail "the package's description does not name $program"
	grep -qw "$program" <<<"$changelog" || fail "the package's changelog does not name $program"
done
[ "$(dpkg-deb -f "$deb" Package)" = asmfilter ] || fail "package name"
dpkg-deb -f "$deb" Depends | grep -q libc6 || fail "the package does not depend on the C library"
# The sandbox is built in and the C++ runtime linked in: the C library is
# the package's only dependency, and the programs load nothing else.
if [ "$plain" = ON ]; then
	depends=$(dpkg-deb -f "$deb" Depends)
	[ -z "$(tr ',' '\n' <<<"$depends" | grep -v -E '^ *libc6( |$)')" ] ||
		fail "the package depends on more than the C library: $depends"
	for program in asmfilter asmfilter-decode asmfilter-explain asmfilter-lsp; do
		libraries=$(ldd "$build/$program" | awk '/=>/ {print $1}' | grep -v -E '^(libc\.so|linux-vdso)' || true)
		[ -z "$libraries" ] || fail "$program loads $libraries at run time"
	done
fi
# Debian's checker finds no error and no warning in a plain build's package
# (an instrumented build's programs are not what a package holds).
if [ "$plain" = ON ]; then
	command -v lintian >/dev/null || fail "lintian is missing: run 'bash scripts/deps.sh test'"
	set +e
	lintian --pedantic "$deb" >"$work/lintian.txt" 2>&1
	status=$?
	set -e
	if grep -qE '^[EW]: |hardening-' "$work/lintian.txt" || [ "$status" -ne 0 ]; then
		cat "$work/lintian.txt" >&2
		fail "lintian finds fault with the package (status $status)"
	fi
	# Built hardened, with no .comment notes; the filter still a static PIE
	# (no loader), the host tools bound at load (full RELRO).
	mkdir "$work/programs"
	dpkg-deb -x "$deb" "$work/programs"
	for program in asmfilter asmfilter-decode asmfilter-explain asmfilter-lsp; do
		file=$work/programs/usr/bin/$program
		if readelf -S "$file" | grep -q '\.comment'; then fail "$program carries a .comment section"; fi
		readelf -h "$file" | grep -q 'DYN (Position-Independent' || fail "$program is no PIE"
		if [ "$program" = asmfilter ]; then
			if readelf -l "$file" | grep -q 'interpreter'; then fail "the filter is no static PIE"; fi
		else
			readelf -d "$file" | grep -q 'BIND_NOW' || fail "$program is not bound at load (-z now)"
		fi
	done
fi
dpkg-deb -x "$deb" "$work/unpacked"
check_tree "$work/unpacked/usr"
echo "install and package: ok"
