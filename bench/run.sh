#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors
# Measures the scan against the fastest tools on the same data, in one run.
#
#   bench/run.sh [--size 1G] [--rounds 5] [--quick]
#
# Builds the benchmarks into build/ and generates folders into a temporary
# folder (removed at the end), each of --size bytes:
#   g16   16 files, 1,000 tags, lines of 50 bytes, 1 line in 5 not an event
#   p8     8 files, 1,000 tags, lines of 52 bytes
#   one    a single file, 1,000 tags, lines of 50 bytes
#   t100k  as g16 with 100,000 tags (wc -l, core scan, -j 1 and all only)
#   m8     8 files over the same month (December), 2,000 tags (kpi only)
#   d10m   one log of 509 MB, a tag of its own on every line (10 M tags;
#          wc -l and -j 1, 2, 4, 8 and all only)
# For each, with the page cache warm, round after round so that noise hits
# all alike: wc -l, the read-only loop (bench/read_loop.cpp, 1 MiB aligned
# buffer), the core scan on one thread (its line kernel as chosen, AVX2 where
# the processor has it, and forced to the SSE2 baseline with
# TAVRIX_LINE_KERNEL=sse2), the window's scan, and tavrix-scan with
# -j 1, 2, 4, 8 and all processors. Prints the median of each in GB/s, as
# ratios to wc -l and to the read loop, and its peak resident memory (GNU
# time); checks that every scan wrote the same Result.skv (and, for g16, the
# same as the awk count). Then g16 with a cold page cache (dropped before each
# run where /proc/sys/vm/drop_caches is writable): cat against tavrix-scan on
# all processors. Unless --quick (which also leaves out t100k and the cold
# cache): the peak resident memory of a 2 GiB scan on all processors, single
# lines of 50, 100 and 200 MB, and the micro-benchmarks. tavrix-report's
# --format kpi is timed against --format json on g16, m8 (and t100k). Last, the
# table of the targets.
set -euo pipefail
cd "$(dirname "$0")/.."

size=1G rounds=5 quick=0
while (($#)); do
  case "$1" in
    --size) size=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    --quick) quick=1; shift ;;
    *) echo "bench/run.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done

for tool in mawk cmake /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "bench/run.sh: $tool is missing; run scripts/install-deps.sh all" >&2; exit 1; }
done
cmake --preset release -DBUILD_TESTING=ON >/dev/null
cmake --build --preset release --parallel 6 --target generate_logs core_scan window_scan read_loop micro_bench baseline_bench tavrix-scan tavrix-report >/dev/null
bin=build/bench
scanner=build/tavrix-scan
reporter=build/tavrix-report
all=$(nproc)

work=$(mktemp -d /tmp/tavrix-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
export LC_ALL=C QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$work/runtime"

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
field() { sed -n "s/.*\\<$1=\\([^ ]*\\).*/\\1/p" <<<"$2"; }
logBytes() { cat "$1"/*.log | wc -c; }
warm() { cat "$1"/*.log >/dev/null; cat "$1"/*.log >/dev/null; }
gbps() { awk -v b="$1" -v s="$2" 'BEGIN { printf "%.2f", b / s / 1e9 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

# One timed command, wall time of the whole process: prints "seconds peak_kb".
timed() {
  local start end
  start=$EPOCHREALTIME
  /usr/bin/time -f '%M' -o "$work/time" "$@" >/dev/null 2>"$work/stderr" || { cat "$work/stderr" >&2; exit 1; }
  end=$EPOCHREALTIME
  awk -v a="$start" -v b="$end" -v m="$(cat "$work/time")" 'BEGIN { printf "%.6f %d\n", b - a, m }'
}

# One benchmark program that measures itself: prints "seconds peak_kb".
self() {
  local out
  out=$(/usr/bin/time -f '%M' -o "$work/time" "$@" 2>"$work/stderr") || { cat "$work/stderr" >&2; exit 1; }
  echo "$(field seconds "$out") $(cat "$work/time")"
}

# The tools of one set, in the order they are printed.
tools=("wc -l" "read loop" "core" "core sse2" "window" "-j 1" "-j 2" "-j 4" "-j 8" "-j $all")
run() {
  local folder=$1 name=$2
  case "$name" in
    "wc -l") timed sh -c 'wc -l "$0"/*.log' "$folder" ;;
    "read loop") timed "$bin/read_loop" "$folder" ;;
    core) self "$bin/core_scan" "$folder" ;;
    "core sse2") TAVRIX_LINE_KERNEL=sse2 self "$bin/core_scan" "$folder" ;;
    window) self "$bin/window_scan" "$folder" ;;
    -j*) timed "$scanner" -q -j "${name#-j }" "$folder" ;;
  esac
}

declare -A figures  # "set|tool" -> median seconds; "set|tool|peak" -> median peak MB
# measureSet SET FOLDER [TOOL...]: the tools of `tools` unless named.
measureSet() {
  local set=$1 folder=$2 name round result
  shift 2
  local -a these=("${tools[@]}")
  (($#)) && these=("$@")
  local -A seconds peaks
  warm "$folder"
  for ((round = 0; round < rounds; round++)); do
    for name in "${these[@]}"; do
      rm -f "$folder/Result.skv"
      result=$(run "$folder" "$name")
      seconds[$name]+="${result% *} "
      peaks[$name]+="${result#* } "
      if [ -f "$folder/Result.skv" ]; then
        if [ -f "$work/$set.skv" ]; then
          cmp -s "$work/$set.skv" "$folder/Result.skv" || { echo "$set: $name wrote another result" >&2; exit 1; }
        else
          cp "$folder/Result.skv" "$work/$set.skv"
        fi
      fi
    done
  done
  local bytes wc loop s
  bytes=$(logBytes "$folder")
  wc=$(median ${seconds["wc -l"]})
  loop=
  [ -n "${seconds["read loop"]:-}" ] && loop=$(median ${seconds["read loop"]})
  echo "== $set: $(ratio "$bytes" 1e9) GB in $(ls "$folder"/*.log | wc -l) files, $(wc -l <"$work/$set.skv") tags; medians of $rounds"
  printf '%-16s %9s %7s %8s %11s %9s\n' tool seconds GB/s "x wc -l" "x read loop" "peak MB"
  for name in "${these[@]}"; do
    s=$(median ${seconds[$name]})
    figures["$set|$name"]=$s
    figures["$set|$name|peak"]=$(awk -v m="$(median ${peaks[$name]})" 'BEGIN { printf "%.1f", m / 1024 }')
    printf '%-16s %9.3f %7s %8s %11s %9s\n' "$name" "$s" "$(gbps "$bytes" "$s")" "$(ratio "$wc" "$s")" \
      "$( [ -n "$loop" ] && ratio "$loop" "$s" || echo -)" "${figures["$set|$name|peak"]}"
  done
  figures["$set|bytes"]=$bytes
  echo
}

echo "machine: $(lscpu | sed -n 's/^Model name: *//p'), $all processors, $(free -g | awk '/Mem:/ { print $2 }') GB; $(uname -r)"
echo

"$bin/generate_logs" "$work/g16" --size "$size" --files 16
"$bin/generate_logs" "$work/p8" --size "$size" --files 8 --line-length 52
"$bin/generate_logs" "$work/one" --size "$size" --files 1
for set in g16 p8 one; do measureSet "$set" "$work/$set"; done

# The report's alarm-rate figures: --format kpi against --format json of the
# same folder on all processors, the rounds interleaved; the memory that kpi
# takes above json (whose peak holds the scan and the tag table) a timed event.
# And the kpi against the kpi without the alarms that come together (the
# hidden --bench-without-related): what they cost.
declare -A kpiRows relatedRows
measureKpi() {
  local set=$1 folder=$2 round result timed
  local -a js=() jp=() ks=() kp=() ns=() np=()
  for ((round = 0; round < rounds; round++)); do
    result=$(timed "$reporter" -j "$all" --format json "$folder") js+=("${result% *}") jp+=("${result#* }")
    result=$(timed "$reporter" -j "$all" --format kpi "$folder") ks+=("${result% *}") kp+=("${result#* }")
    result=$(timed "$reporter" -j "$all" --format kpi --bench-without-related "$folder") ns+=("${result% *}") np+=("${result#* }")
  done
  local n nm
  n=$(median "${ns[@]}") nm=$(median "${np[@]}")
  timed=$("$reporter" -j "$all" --format kpi "$folder" | sed -n 's/.*"timed": *\([0-9]*\).*/\1/p' | head -1)
  local j k jm km
  j=$(median "${js[@]}") k=$(median "${ks[@]}") jm=$(median "${jp[@]}") km=$(median "${kp[@]}")
  kpiRows[$set]="json $j s (peak $(awk -v m="$jm" 'BEGIN { printf "%.1f", m / 1024 }') MB), kpi $k s (peak $(awk -v m="$km" 'BEGIN { printf "%.1f", m / 1024 }') MB): $(ratio "$k" "$j") x json; $(awk -v a="$km" -v b="$jm" -v n="$timed" 'BEGIN { printf "%.1f", (a - b) * 1024 / n }') bytes a timed event above json ($timed timed events)"
  relatedRows[$set]="kpi $k s (peak $(awk -v m="$km" 'BEGIN { printf "%.1f", m / 1024 }') MB), without them $n s (peak $(awk -v m="$nm" 'BEGIN { printf "%.1f", m / 1024 }') MB): $(ratio "$k" "$n") x"
  echo "== $set, tavrix-report -j $all: ${kpiRows[$set]}; the alarms that come together: ${relatedRows[$set]}"
  echo
}
# The comparison with a baseline: the second half of the set's period against
# the first (--from/--to and --baseline-from/--baseline-to), against today's
# kpi of the whole, the rounds interleaved.
declare -A baselineRows
measureBaseline() {
  local set=$1 folder=$2 round result start end mid whole compared
  local -a ws=() cs=() ranges
  read -r start end < <("$reporter" -j "$all" --format kpi "$folder" |
    sed -n 's/^"period":{"start":"\([^"]*\)","end":"\([^"]*\)".*/\1 \2/p')
  start=$(date -u -d "$start" +%s) end=$(date -u -d "$end" +%s)
  mid=$(date -u -d "@$(((start + end) / 2))" '+%Y-%m-%d %H:%M:%S')
  start=$(date -u -d "@$start" '+%Y-%m-%d %H:%M:%S') end=$(date -u -d "@$end" '+%Y-%m-%d %H:%M:%S')
  ranges=(--from "$mid" --to "$end" --baseline-from "$start" --baseline-to "$mid")
  for ((round = 0; round < rounds; round++)); do
    result=$(timed "$reporter" -j "$all" --format kpi "$folder") ws+=("${result% *}")
    result=$(timed "$reporter" -j "$all" --format kpi "${ranges[@]}" "$folder") cs+=("${result% *}")
  done
  whole=$(median "${ws[@]}") compared=$(median "${cs[@]}")
  baselineRows[$set]="kpi of the whole $whole s, the second half against the first $compared s: $(ratio "$compared" "$whole") x"
  echo "== $set, tavrix-report -j $all, halves split at $mid: ${baselineRows[$set]}"
}
measureKpi g16 "$work/g16"
measureBaseline g16 "$work/g16"
# A month of 8 consoles: 8 logs over the same 31 days, 2,000 tags.
"$bin/generate_logs" "$work/m8" --size "$size" --files 8 --tags 2000 --month 1
measureKpi m8 "$work/m8"
measureBaseline m8 "$work/m8"
rm -rf "$work/m8"
if ((quick == 0)); then
  "$bin/generate_logs" "$work/t100k" --size "$size" --files 16 --tags 100000
  measureSet t100k "$work/t100k" "wc -l" core "-j 1" "-j $all"
  measureKpi t100k "$work/t100k"
  rm -rf "$work/t100k"
  # A tag a line: 10 M distinct tags in one log of 509 MB, where the count in
  # pieces gives way to one thread.
  "$bin/generate_logs" "$work/d10m" --size 485M --files 1 --tags 10000000 --distinct 1
  measureSet d10m "$work/d10m" "wc -l" "-j 1" "-j 2" "-j 4" "-j 8" "-j $all"
  rm -rf "$work/d10m"
fi

mawk -f bench/count_tags.awk "$work/g16"/*.log >"$work/awk.skv"
if cmp -s "$work/awk.skv" "$work/g16.skv"; then
  echo "g16: awk and every scan wrote the same result"
else
  echo "g16: awk and the scan DISAGREE" >&2
  exit 1
fi

# The cold page cache: every file read from the disk. Dropping the cache
# needs root; elsewhere this says so and measures nothing.
echo
echo "== g16 with a cold page cache: cat against tavrix-scan -j $all"
cold=
if (echo 3 >/proc/sys/vm/drop_caches) 2>/dev/null; then
  coldCat=() coldScan=() coldPeak=()
  for ((round = 0; round < (rounds < 3 ? rounds : 3); round++)); do
    sync; echo 3 >/proc/sys/vm/drop_caches
    result=$(timed sh -c 'cat "$0"/*.log' "$work/g16") coldCat+=("${result% *}")
    sync; echo 3 >/proc/sys/vm/drop_caches
    rm -f "$work/g16/Result.skv"
    result=$(timed "$scanner" -q -j "$all" "$work/g16") coldScan+=("${result% *}") coldPeak+=("${result#* }")
    cmp -s "$work/g16.skv" "$work/g16/Result.skv" || { echo "g16 cold: another result" >&2; exit 1; }
  done
  c=$(median "${coldCat[@]}") s=$(median "${coldScan[@]}")
  coldPeakMb=$(awk -v m="$(median "${coldPeak[@]}")" 'BEGIN { printf "%.1f", m / 1024 }')
  echo "cat $c s ($(gbps "${figures["g16|bytes"]}" "$c") GB/s), tavrix-scan -j $all $s s ($(gbps "${figures["g16|bytes"]}" "$s") GB/s, peak $coldPeakMb MB): $(ratio "$c" "$s") x cat"
  cold="$(ratio "$c" "$s") x cat ($s s against $c s), peak $coldPeakMb MB"
else
  echo "not measured: /proc/sys/vm/drop_caches is not writable on this machine"
  cold="not measured (the page cache cannot be dropped here)"
fi
rm -rf "$work/g16" "$work/p8" "$work/one"

# Speed of the tool `name` on `set` in GB/s.
speed() { gbps "${figures["$1|bytes"]}" "${figures["$1|$2"]}"; }
# GB/s of `tool` with 100,000 tags as a part of its GB/s with 1,000 (g16).
against1k() { ratio "$(speed t100k "$1")" "$(speed g16 "$1")"; }
if ((quick == 0)); then
  echo
  echo "== resident memory, tavrix-scan -j $all over 2 GiB, 1,000 tags"
  "$bin/generate_logs" "$work/big" --size 2G --files 16 --tags 1000
  mkdir "$work/empty"
  warm "$work/big"
  rest=$(timed "$scanner" -q -j "$all" "$work/empty") rest=${rest#* }
  peak=$(timed "$scanner" -q -j "$all" "$work/big") peak=${peak#* }
  memoryAbove=$(awk -v r="$rest" -v p="$peak" 'BEGIN { printf "%.1f", (p - r) / 1024 }')
  echo "at rest (an empty folder) $(awk -v r="$rest" 'BEGIN { printf "%.1f", r / 1024 }') MB, peak $(awk -v p="$peak" 'BEGIN { printf "%.1f", p / 1024 }') MB: $memoryAbove MB above rest"
  rm -rf "$work/big" "$work/empty"

  echo
  echo "== one long line with its event at the start (core scan, the result not written)"
  for length in 50M 100M 200M; do
    "$bin/generate_logs" "$work/long" --long-line "$length"
    warm "$work/long"
    all2=()
    for ((round = 0; round < rounds; round++)); do
      out=$(self "$bin/core_scan" "$work/long" --discard-result)
      all2+=("${out% *}")
    done
    s=$(median "${all2[@]}")
    echo "$length: $(awk -v s="$s" -v b="$(logBytes "$work/long")" 'BEGIN { printf "%.3f s, %.2f ns a byte", s, s / b * 1e9 }')"
    rm -rf "$work/long"
  done
fi

echo
echo "== targets"
printf '%-52s %s\n' "target" "measured (g16 / p8 / one)"
row() { printf '%-52s %s\n' "$1" "$2"; }
each() { local out=() set; for set in g16 p8 one; do out+=("$("$@" "$set")"); done; echo "${out[0]} / ${out[1]} / ${out[2]}"; }
coreBase() { speed "$1" core; }
windowGap() { awk -v w="${figures["$1|window"]}" -v c="${figures["$1|core"]}" 'BEGIN { printf "%+.1f%%", (w / c - 1) * 100 }'; }
allAgainstWc() { ratio "${figures["$1|wc -l"]}" "${figures["$1|-j $all"]}"; }
scaling() {
  local n out=()
  for n in 2 4 8; do out+=("$n: $(ratio "${figures["$1|-j 1"]}" "${figures["$1|-j $n"]}")"); done
  echo "${out[*]}"
}
coreSse2() { speed "$1" "core sse2"; }
avx2Gain() { ratio "${figures["$1|core sse2"]}" "${figures["$1|core"]}"; }
row "core scan, one thread, baseline: >= 2.0 GB/s" "$(each coreSse2) GB/s"
if grep -qw avx2 /proc/cpuinfo; then
  row "core scan, one thread, AVX2: >= 2.3 GB/s" "$(each coreBase) GB/s ($(each avx2Gain) x the baseline's speed)"
else
  row "core scan, one thread, AVX2: >= 2.3 GB/s" "not measured: this processor lacks AVX2"
fi
row "window scan: within 5% of the core scan" "$(each windowGap)"
row "tavrix-scan -j $all: >= 2x wc -l" "$(each allAgainstWc) x"
row "scaling: -j N >= 0.8 N x -j 1" "$(each scaling)"
if ((quick == 0)); then
  row "100,000 tags: >= 0.5 of 1,000 tags" "core $(against1k core), -j $all $(against1k "-j $all")"
  row "2 GiB, -j $all: peak RSS <= 64 MB above rest" "$memoryAbove MB"
fi

# The table of the speed issue: one thread and all processors, 1,000 and
# 100,000 tags, the cold cache, the window.
echo
echo "== speed issue (g16 / p8 / one; 100,000 tags in the g16 layout)"
wcTimes() { ratio "${figures["$1|-j $2"]}" "${figures["$1|wc -l"]}"; }
peakOf() { echo "${figures["$1|-j $2|peak"]}"; }
jOne() { wcTimes "$1" 1; }
jAll() { wcTimes "$1" "$all"; }
jAllPeak() { peakOf "$1" "$all"; }
row "-j 1, 1,000 tags: x the time of wc -l (<= 3.5)" "$(each jOne)"
row "-j $all, 1,000 tags: x the time of wc -l; peak MB" "$(each jAll); $(each jAllPeak) MB"
if ((quick == 0)); then
  row "-j 1, 100,000 tags: x the 1,000-tag GB/s (>= 0.8)" "$(against1k "-j 1") (peak $(peakOf t100k 1) MB)"
  row "-j $all, 100,000 tags: x the 1,000-tag GB/s; peak" "$(against1k "-j $all") (peak $(peakOf t100k "$all") MB)"
fi
if ((quick == 0)); then
  distinct=()
  for n in 2 4 8 "$all"; do
    distinct+=("$n: $(ratio "${figures["d10m|-j $n"]}" "${figures["d10m|-j 1"]}") / $(ratio "${figures["d10m|-j $n|peak"]}" "${figures["d10m|-j 1|peak"]}")")
  done
  row "10 M distinct tags, -j N: x -j 1's time / peak" "${distinct[*]}"
fi
row "cold cache, -j $all against cat" "$cold"
row "window against the core scan" "$(each windowGap)"

# The alarm-rate issue's row: kpi within 1.5 x json, at most 32 bytes a
# timed event above the table.
echo
echo "== tavrix-report --format kpi against --format json, -j $all"
row "g16" "${kpiRows[g16]}"
row "m8 (a month of 8 consoles)" "${kpiRows[m8]}"
if ((quick == 0)); then row "t100k" "${kpiRows[t100k]}"; fi
# The comparison with a baseline: both halves within 1.3 x the kpi of the whole.
echo "== tavrix-report --format kpi, the two halves compared, against the kpi of the whole, -j $all"
row "g16" "${baselineRows[g16]}"
row "m8 (a month of 8 consoles)" "${baselineRows[m8]}"
# The alarms that come together: the kpi within 1.3 x the kpi without them.
echo
echo "== tavrix-report --format kpi against the kpi without the alarms that come together, -j $all"
row "g16" "${relatedRows[g16]}"
row "m8 (a month of 8 consoles)" "${relatedRows[m8]}"
if ((quick == 0)); then row "t100k" "${relatedRows[t100k]}"; fi

if ((quick == 0)); then
  echo
  echo "== micro-benchmarks"
  "$bin/micro_bench" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true 2>/dev/null | grep -E '_median|^Benchmark|^---'
fi
# The comparison with a baseline: the p-values of 100,000 tags of 1,000 alarms
# within 0.2 s on one thread; one tag's time growing as sqrt(N), the plain sum's as N.
echo
echo "== p-values of the comparison with a baseline (one thread)"
"$bin/baseline_bench" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true 2>/dev/null | grep -E '_median|^Benchmark|^---'
