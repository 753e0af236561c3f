#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors
# Hash flooding: tavrix-scan -j 1 over N tags made to share one hash of the tag
# table's former hash, against N random tags of the same shape, and
# tavrix-report on the Result.skv of each. Medians of --rounds.
#
#   bench/flood.sh [--rounds 3] [--counts "10000 20000 40000 160000"] [--bin DIR]
#
# --bin DIR takes tavrix-scan and tavrix-report from DIR (another build, for
# the figures before a change) instead of build/.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=3 counts="10000 20000 40000 160000" bin=build
while (($#)); do
  case "$1" in
    --rounds) rounds=$2; shift 2 ;;
    --counts) counts=$2; shift 2 ;;
    --bin) bin=$2; shift 2 ;;
    *) echo "bench/flood.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done
cmake --build --preset release --parallel 6 --target flood_logs tavrix-scan tavrix-report >/dev/null
work=$(mktemp -d /tmp/tavrix-flood.XXXXXX)
trap 'rm -rf "$work"' EXIT
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
seconds() { local start=$EPOCHREALTIME; "$@" >/dev/null; awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.3f", b - a }'; }
printf '%-8s %12s %12s %12s %12s\n' tags "scan crafted" "scan random" "report crafted" "report random"
for count in $counts; do
  row=()
  for kind in crafted random; do
    mkdir -p "$work/$kind"
    build/bench/flood_logs "$work/$kind" "$count" $([ $kind = random ] && echo --random)
  done
  for step in scan report; do
    for kind in crafted random; do
      values=()
      for ((round = 0; round < rounds; round++)); do
        if [ $step = scan ]; then
          values+=("$(seconds "$bin/tavrix-scan" -q -j 1 "$work/$kind")")
        else
          values+=("$(seconds "$bin/tavrix-report" --format csv "$work/$kind/Result.skv")")
        fi
      done
      row+=("$(median "${values[@]}")")
    done
  done
  printf '%-8s %12s %12s %12s %12s\n' "$count" "${row[@]}"
  rm -rf "$work/crafted" "$work/random"
done
