#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors
# Replays the seed corpus through the line fuzzer, then fuzzes for SECONDS
# (default 60) on a scratch copy of it, so the committed corpus stays small.
# An input that shows a difference or a crash is kept in build-fuzz/findings/.
# Usage: scripts/fuzz.sh [SECONDS]   (after building the target line_fuzzer
# with scripts/build.sh fuzz)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
fuzzer=build-fuzz/line_fuzzer
findings=build-fuzz/findings
mkdir -p "$findings"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/corpus"
cp fuzz/corpus/* "$scratch/corpus/"

run() {
  local log=$1
  shift
  if ! "$fuzzer" -artifact_prefix="$findings/" "$@" >"$log" 2>&1; then
    tail -n 60 "$log" >&2
    echo "line_fuzzer failed; the input is in $findings/" >&2
    exit 1
  fi
}

run "$scratch/replay.log" fuzz/corpus/*
echo "Replayed $(ls fuzz/corpus | wc -l) seeds: no difference"
# Short inputs find the block-boundary cases as well as long ones, and faster.
run "$scratch/fuzz.log" -max_total_time="$seconds" -max_len=1024 -print_final_stats=1 "$scratch/corpus"
grep -E '^(Done|stat::number_of_executed_units|stat::new_units_added)' "$scratch/fuzz.log"
