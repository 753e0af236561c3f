#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors
# Configures and builds one of the presets of CMakePresets.json.
# Usage: scripts/build.sh PRESET [extra cmake arguments...]
#   release  build/       the programs, the tests, the benchmarks
#   asan     build-asan/  the same with AddressSanitizer and UndefinedBehaviorSanitizer
#   fuzz     build-fuzz/  the line fuzzer (clang)
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:?usage: scripts/build.sh PRESET [cmake arguments...]}
shift
# Parallel jobs: one per processor, at most 16, so that a large machine
# shared with others is not taken over.
jobs=$(nproc)
((jobs <= 16)) || jobs=16
cmake --preset "$preset" "$@"
cmake --build --preset "$preset" --parallel "$jobs"
