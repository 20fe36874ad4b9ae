#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the release programs and runs the filter on the bundled sample log,
# showing the messages it passes on as an editor would read them.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh build
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc 2>/dev/null || echo 2)" >/dev/null
build/release/asmfilter <examples/session.log | build/release/asmfilter-decode
