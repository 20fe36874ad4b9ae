#!/usr/bin/env bash
# Builds everything and runs every test. Needs only what a fresh machine of
# this project's kind has: g++, CMake, CTest and GoogleTest.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc 2>/dev/null || echo 2)

cmake --preset test
cmake --build --preset test -j "$jobs"
ctest --preset test -j "$jobs"
