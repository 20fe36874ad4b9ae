#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what the build or the tests need beyond g++, CMake, CTest and
# GoogleTest, and only what is missing; a machine that has it all is left
# alone and nothing is fetched.
#
#   bash scripts/deps.sh build   the JSON library the language server reads
#                                its messages with (header-only)
#   bash scripts/deps.sh test    the fuzzing compiler, the real
#                                clients the decoder's output is checked with
#                                (Vim, Emacs, Node.js, the SARIF validator;
#                                Neovim and Emacs' eglot for the language
#                                server),
#                                a JSON library for the fuzz checks, strace,
#                                MinGW-w64 for the Windows build and Wine to
#                                test it (with util-linux's setarch, which
#                                runs it with a fixed layout), DOSBox and nasm for the run of a
#                                DOS program end to end, PyYAML to read the
#                                shipped workflow, lintian for the .deb, and Git
#                                (the language server's clients find their
#                                project by it)
set -euo pipefail
cd "$(dirname "$0")/.."

what=${1:-build}
case "$what" in
build | test) ;;
*)
	echo "deps.sh: say 'build' or 'test', not '$what'" >&2
	exit 2
	;;
esac

# The SARIF validator is pinned; it is installed under build/tools.
SARIF_MULTITOOL_VERSION=5.7.0

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'ok installed'; }

packages=(nlohmann-json3-dev)
if [ "$what" = test ]; then
	packages+=(clang libclang-rt-dev emacs-nox vim nlohmann-json3-dev strace nodejs npm
		g++-mingw-w64-x86-64 wine64 util-linux groff-base neovim elpa-eglot dosbox nasm python3-yaml lintian git)
fi
missing=()
for p in "${packages[@]}"; do
	# Node.js may come from elsewhere than Debian; a working node and npm will do.
	if [ "$p" = nodejs ] || [ "$p" = npm ]; then
		command -v "${p/nodejs/node}" >/dev/null && continue
	fi
	installed "$p" || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
	echo "deps.sh: installing ${missing[*]}"
	apt-get update -qq
	DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

if [ "$what" = test ]; then
	tool=build/tools/node_modules/@microsoft/sarif-multitool-linux/Sarif.Multitool
	if [ ! -x "$tool" ] || ! grep -q "\"version\": \"$SARIF_MULTITOOL_VERSION\"" \
		build/tools/node_modules/@microsoft/sarif-multitool-linux/package.json 2>/dev/null; then
		echo "deps.sh: installing the SARIF validator $SARIF_MULTITOOL_VERSION"
		mkdir -p build/tools
		(cd build/tools && npm install --silent --no-audit --no-fund --no-save \
			"@microsoft/sarif-multitool-linux@$SARIF_MULTITOOL_VERSION" >/dev/null)
		# npm may hold back the package's own script that marks it executable.
		chmod u+x "$tool"
	fi
fi
