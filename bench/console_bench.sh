#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors
# Measures the figures of each source of tavrix-report --format kpi, in one run.
#
#   bench/console_bench.sh [--size BYTES] [--logs N] [--rounds 3] [--base TAVRIX_REPORT]
#
# 1. Eight folders of a month each (generate_logs --month 1, --size bytes
#    each) given as eight sources, against the same logs in one folder (one
#    merged source, whose kpi has one source): the median wall time of each,
#    their ratio, and the peak resident memory per timed event of each; with
#    --base, also the eight folders' kpi of an earlier build (whose figures
#    are those of one merged source), rounds taken in turn.
# 2. --per-file over one folder of --logs logs of a month: the time, the
#    output's size, and where the time goes (the same logs as one source;
#    the kpi of all without its "sources" key, written by jq).
# Generates into a temporary folder, removed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."

size=50000000 logs=1000 rounds=3 base=
while (($#)); do
  case "$1" in
    --size) size=$2; shift 2 ;;
    --logs) logs=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    --base) base=$2; shift 2 ;;
    *) echo "bench/console_bench.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done
cmake --build --preset release --parallel 6 --target tavrix-report generate_logs >/dev/null
report=$PWD/build/tavrix-report
generate=$PWD/build/bench/generate_logs
work=$(mktemp -d /tmp/tavrix-console-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT

# Median wall seconds and largest peak resident KiB of `rounds` runs of "$@" (stdout to $work/out).
measure() {
  local times=() rss=0 line
  for ((r = 0; r < rounds; ++r)); do
    /usr/bin/time -f '%e %M' -o "$work/time" "$@" >"$work/out"
    read -r line <"$work/time"
    times+=("${line% *}")
    ((${line#* } > rss)) && rss=${line#* }
  done
  printf '%s %s\n' "$(printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((rounds + 1) / 2))p")" "$rss"
}

mkdir "$work/one"
for ((c = 0; c < 8; ++c)); do
  "$generate" "$work/c$c" --size "$size" --files 30 --tags 2000 --seed "$((c + 1))" --month 1 >/dev/null
  for f in "$work/c$c"/*; do ln "$f" "$work/one/c$c-$(basename "$f")"; done
done
events=$("$report" --format kpi "$work/one" | jq '.events.timed')
read -r eightTime eightRss < <(measure "$report" --format kpi "$work"/c0 "$work"/c1 "$work"/c2 "$work"/c3 \
  "$work"/c4 "$work"/c5 "$work"/c6 "$work"/c7)
read -r oneTime oneRss < <(measure "$report" --format kpi "$work/one")
echo "8 folders of $(du -sh "$work/one" | cut -f1), $events timed events"
echo "  8 sources:      ${eightTime} s, peak ${eightRss} KiB ($(jq -n "$eightRss * 1024 / $events | . * 10 | round / 10") bytes/event)"
echo "  1 merged folder: ${oneTime} s, peak ${oneRss} KiB ($(jq -n "$oneRss * 1024 / $events | . * 10 | round / 10") bytes/event)"
echo "  ratio of times: $(jq -n "$eightTime / $oneTime | . * 100 | round / 100"); more per timed event: $(jq -n "($eightRss - $oneRss) * 1024 / $events | . * 10 | round / 10") bytes"
if [[ -n $base ]]; then
  folders=("$work"/c0 "$work"/c1 "$work"/c2 "$work"/c3 "$work"/c4 "$work"/c5 "$work"/c6 "$work"/c7)
  baseTimes=() newTimes=() baseRss=0 newRss=0
  for ((r = 0; r < rounds; ++r)); do
    /usr/bin/time -f '%e %M' -o "$work/time" "$base" --format kpi "${folders[@]}" >/dev/null
    read -r t m <"$work/time"; baseTimes+=("$t"); ((m > baseRss)) && baseRss=$m
    /usr/bin/time -f '%e %M' -o "$work/time" "$report" --format kpi "${folders[@]}" >/dev/null
    read -r t m <"$work/time"; newTimes+=("$t"); ((m > newRss)) && newRss=$m
  done
  median() { printf '%s\n' "$@" | sort -n | sed -n "$((($# + 1) / 2))p"; }
  b=$(median "${baseTimes[@]}") n=$(median "${newTimes[@]}")
  echo "  the 8 folders with $base (one merged source): $b s, peak $baseRss KiB; this build: $n s, peak $newRss KiB"
  echo "  ratio of times: $(jq -n "$n / $b | . * 100 | round / 100"); more per timed event: $(jq -n "($newRss - $baseRss) * 1024 / $events | . * 10 | round / 10") bytes"
fi

"$generate" "$work/logs" --size "$((logs * 200000))" --files "$logs" --tags 500 --seed 9 --month 1 >/dev/null
events=$("$report" --format kpi "$work/logs" | jq '.events.timed')
read -r perFileTime perFileRss < <(measure "$report" --format kpi --per-file "$work/logs")
bytes=$(stat -c %s "$work/out")
read -r oneTime oneRss < <(measure "$report" --format kpi "$work/logs")
oneBytes=$(stat -c %s "$work/out")
echo "--per-file over $logs logs of a month ($(du -sh "$work/logs" | cut -f1), $events timed events):"
echo "  ${perFileTime} s, peak ${perFileRss} KiB, output $bytes bytes ($((bytes / logs)) a source)"
echo "  the same logs as one source: ${oneTime} s, peak ${oneRss} KiB, output $oneBytes bytes"
