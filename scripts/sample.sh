#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the release programs and runs the filter on the bundled sample log,
# showing the messages it passes on as an editor would read them. Each step
# says what it does on standard error, since the first build takes a while.
set -euo pipefail
cd "$(dirname "$0")/.."
say() { echo "sample.sh: $*" >&2; }
say "checking the build's packages"
bash scripts/deps.sh build
say "configuring the release build in build/release"
cmake --preset release >/dev/null
say "building the programs (the first time takes some minutes)"
cmake --build --preset release -j "$(nproc 2>/dev/null || echo 2)" >/dev/null
say "the sample log, examples/session.log, through the filter and the decoder:"
# The sample's source files are not in the tree: its names are shown as
# written, rather than warned of as names that lead to no host file.
build/release/asmfilter <examples/session.log | build/release/asmfilter-decode --no-resolve
