#!/usr/bin/env bash
# Measures the scan against the fastest tools on the same data, in one run.
#
#   bench/run.sh [--size 1G] [--files 16] [--tags 1000] [--line-length 50]
#                [--rounds 5] [--quick]
#
# Builds the benchmarks into build/, generates a folder of logs into a
# temporary folder (removed at the end), warms the page cache, then measures,
# round after round so that noise hits all alike: cat to /dev/null, wc -l,
# the awk per-tag count (bench/count_tags.awk with mawk), the core scan and the
# window's scan. Prints the median of each in GB/s, its ratio to the core
# scan and its peak resident memory, and checks that awk and the scan wrote
# the same result. Then, unless --quick: the core scan with 100,000 tags, the
# resident memory of a 2 GB scan, and single lines of 50, 100 and 200 MB.
# Finally the micro-benchmarks.
set -euo pipefail
cd "$(dirname "$0")/.."

size=1G files=16 tags=1000 lineLength=50 rounds=5 quick=0
while (($#)); do
  case "$1" in
    --size) size=$2; shift 2 ;;
    --files) files=$2; shift 2 ;;
    --tags) tags=$2; shift 2 ;;
    --line-length) lineLength=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    --quick) quick=1; shift ;;
    *) echo "bench/run.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done

for tool in mawk cmake /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "bench/run.sh: $tool is missing; run scripts/install-deps.sh all" >&2; exit 1; }
done
cmake --preset release -DBUILD_TESTING=ON >/dev/null
cmake --build --preset release --parallel 6 --target generate_logs core_scan window_scan micro_bench >/dev/null
bin=build/bench

work=$(mktemp -d /tmp/tavrix-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
export LC_ALL=C QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$work/runtime"

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
field() { sed -n "s/.*\\<$1=\\([^ ]*\\).*/\\1/p" <<<"$2"; }
logBytes() { cat "$1"/*.log | wc -c; }
warm() { cat "$1"/*.log >/dev/null; cat "$1"/*.log >/dev/null; }

# One timed command: prints "seconds peak_kb". Wall time from the shell; the
# start-up of these small tools is far below the noise of a 1 GB read.
timed() {
  local start end
  start=$EPOCHREALTIME
  /usr/bin/time -f '%M' -o "$work/time" "$@" >/dev/null
  end=$EPOCHREALTIME
  awk -v a="$start" -v b="$end" -v m="$(cat "$work/time")" 'BEGIN { printf "%.6f %d\n", b - a, m }'
}

# One scan program: prints "seconds peak_kb", the time of the scan alone as
# the program measured it, the memory of the whole process.
scan() {
  local out
  out=$(/usr/bin/time -f '%M' -o "$work/time" "$bin/$1" "${@:2}" 2>"$work/stderr") || { cat "$work/stderr" >&2; exit 1; }
  echo "$(field seconds "$out") $(cat "$work/time")"
}

gbps() { awk -v b="$1" -v s="$2" 'BEGIN { printf "%.2f", b / s / 1e9 }'; }

echo "machine: $(lscpu | sed -n 's/^Model name: *//p'), $(nproc) cores, $(free -g | awk '/Mem:/ { print $2 }') GB; $(uname -r)"
echo "data: $size in $files files, $tags tags, lines of $lineLength bytes; $rounds rounds, medians"
echo

folder="$work/logs"
"$bin/generate_logs" "$folder" --size "$size" --files "$files" --tags "$tags" --line-length "$lineLength"
bytes=$(logBytes "$folder")
warm "$folder"

names=(cat "wc -l" mawk core window)
declare -A seconds peaks
for ((round = 0; round < rounds; round++)); do
  for name in "${names[@]}"; do
    case "$name" in
      cat) result=$(timed sh -c 'cat "$0"/*.log' "$folder") ;;
      "wc -l") result=$(timed sh -c 'wc -l "$0"/*.log' "$folder") ;;
      mawk) result=$(timed mawk -f bench/count_tags.awk "$folder"/*.log) ;;
      core) result=$(scan core_scan "$folder") ;;
      window) result=$(scan window_scan "$folder") ;;
    esac
    seconds[$name]+="${result% *} "
    peaks[$name]+="${result#* } "
  done
done

mawk -f bench/count_tags.awk "$folder"/*.log >"$work/awk.skv"
if cmp -s "$work/awk.skv" "$folder/Result.skv"; then
  echo "awk and the scan wrote the same result ($(wc -l <"$folder/Result.skv") tags)"
else
  echo "awk and the scan DISAGREE" >&2
  exit 1
fi
echo

core=$(median ${seconds[core]})
printf '%-8s %10s %8s %10s %12s\n' tool seconds GB/s "x core" "peak MB"
for name in "${names[@]}"; do
  s=$(median ${seconds[$name]})
  m=$(median ${peaks[$name]})
  printf '%-8s %10.3f %8s %10.2f %12.1f\n' "$name" "$s" "$(gbps "$bytes" "$s")" \
    "$(awk -v a="$s" -v c="$core" 'BEGIN { print a / c }')" "$(awk -v m="$m" 'BEGIN { print m / 1024 }')"
done
awk -v m="$(median ${seconds[mawk]})" -v c="$core" -v w="$(median ${seconds[window]})" \
  'BEGIN { printf "core scan: %.1f times the awk count; window scan: %+.1f%% against the core scan\n", m / c, (w / c - 1) * 100 }'
rm -rf "$folder"

# The core scan alone, median of the rounds: prints its median "seconds".
coreMedian() {
  local all=() out
  for ((round = 0; round < rounds; round++)); do
    out=$(scan core_scan "$@")
    all+=("${out% *}")
  done
  median "${all[@]}"
}

if ((quick == 0)); then
  echo
  echo "== distinct tags (core scan, 1G, 16 files)"
  for count in 1000 100000; do
    "$bin/generate_logs" "$folder" --size 1G --files 16 --tags "$count" --line-length "$lineLength"
    warm "$folder"
    s=$(coreMedian "$folder")
    [ "$count" = 1000 ] && base=$s
    echo "$count tags: $(gbps "$(logBytes "$folder")" "$s") GB/s, $(awk -v s="$s" -v b="$base" 'BEGIN { printf "%.2f", b / s }') of the 1,000-tag throughput"
    rm -rf "$folder"
  done

  echo
  echo "== resident memory, core scan of 2G with 1,000 tags"
  "$bin/generate_logs" "$folder" --size 2G --files 16 --tags 1000 --line-length "$lineLength"
  warm "$folder"
  out=$("$bin/core_scan" "$folder")
  rest=$(field rest_kb "$out") after=$(field after_kb "$out") peak=$(field peak_kb "$out")
  awk -v r="$rest" -v a="$after" -v p="$peak" 'BEGIN {
    printf "at rest %.1f MB, tag table %.1f MB, peak %.1f MB: %.1f MB above rest plus table\n",
      r / 1024, (a - r) / 1024, p / 1024, (p - a) / 1024 }'
  rm -rf "$folder"

  echo
  echo "== one long line with its event at the start (core scan, the result not written)"
  # The tag is the whole line, so the result is as large as the log; writing
  # it is left out to measure the reading.
  for length in 50M 100M 200M; do
    "$bin/generate_logs" "$folder" --long-line "$length"
    warm "$folder"
    s=$(coreMedian "$folder" --discard-result)
    b=$(logBytes "$folder")
    echo "$length: $(awk -v s="$s" -v b="$b" 'BEGIN { printf "%.3f s, %.2f ns a byte", s, s / b * 1e9 }')"
    rm -rf "$folder"
  done
fi

echo
echo "== micro-benchmarks"
"$bin/micro_bench" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true 2>/dev/null | grep -E '_median|^Benchmark|^---'
