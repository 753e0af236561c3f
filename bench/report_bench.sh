#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors
# Measures tavrix-report on large inputs against sort | awk doing the same
# top-20 by ACTIVE events, in one run.
#
#   bench/report_bench.sh [--tags 1000000] [--files 100] [--file-tags 10000]
#                         [--pool 50000] [--rounds 3]
#
# Builds tavrix-report into build/, generates into a temporary folder
# (removed at the end) one Result.skv of --tags tags and --files Result.skv
# files of --file-tags tags each, drawn from --pool names so that the merge
# adds as well as appends. Then, round after round: tavrix-report's html page
# and its csv of the big file, its html page of the merged files, and the
# reference: mawk summing ACTIVE per name (counts taken from the right, like
# the report) piped to sort -nr | head -20. Prints the median wall time and
# the peak resident memory of each (for a pipeline: of its largest process),
# and the ratio of the times to the reference of the same input.
set -euo pipefail
cd "$(dirname "$0")/.."

tags=1000000 files=100 fileTags=10000 pool=50000 rounds=3
while (($#)); do
  case "$1" in
    --tags) tags=$2; shift 2 ;;
    --files) files=$2; shift 2 ;;
    --file-tags) fileTags=$2; shift 2 ;;
    --pool) pool=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    *) echo "bench/report_bench.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done

for tool in mawk cmake /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "bench/report_bench.sh: $tool is missing; run scripts/install-deps.sh all" >&2; exit 1; }
done
cmake --preset release >/dev/null
cmake --build --preset release --parallel 6 --target tavrix-report >/dev/null
report=$PWD/build/tavrix-report

work=$(mktemp -d /tmp/tavrix-report-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
export LC_ALL=C

# Result.skv lines: 'NAME;inactive;active;acked CR LF; the names hold a ";"
# now and then, as real ones may.
mawk -v n="$tags" 'BEGIN { srand(1); for (i = 0; i < n; ++i)
  printf "\047TAG_%07d%s;%d;%d;%d\r\n", i, (i % 97 == 0 ? ";X" : ""), int(rand() * 50), int(rand() * rand() * 5000), int(rand() * 40) }' \
  >"$work/big.skv"
mkdir "$work/many"
for ((f = 0; f < files; ++f)); do
  mawk -v n="$fileTags" -v pool="$pool" -v seed="$((f + 2))" 'BEGIN { srand(seed); for (i = 0; i < n; ++i)
    printf "\047PLANT_%06d;%d;%d;%d\r\n", int(rand() * pool), int(rand() * 20), int(rand() * rand() * 300), int(rand() * 10) }' |
    mawk '!seen[$0 ~ /;/ ? substr($0, 1, index($0, ";")) : $0]++' >"$work/many/$(printf 'm%03d' "$f").skv"
done
many=("$work"/many/*.skv)

# The reference top-20: ACTIVE summed per name, the name being all before
# the last three fields.
cat >"$work/top20.sh" <<'SCRIPT'
#!/usr/bin/env bash
cat "$@" | mawk -F';' '{ n = $0; sub(/;[0-9]+;[0-9]+;[0-9]+\r$/, "", n); a[n] += $(NF - 1) }
  END { for (k in a) print a[k] "\t" k }' | sort -t "$(printf '\t')" -k1,1nr -s | head -20
SCRIPT
chmod +x "$work/top20.sh"

median() { printf '%s\n' "$@" | sort -g | mawk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# One timed command: prints "seconds peak_kb".
timed() {
  local start end
  start=$EPOCHREALTIME
  /usr/bin/time -f '%M' -o "$work/time" "$@" >/dev/null
  end=$EPOCHREALTIME
  mawk -v a="$start" -v b="$end" -v m="$(cat "$work/time")" 'BEGIN { printf "%.3f %d\n", b - a, m }'
}

declare -A seconds memory
cases=(report-html-big report-csv-big awk-top20-big report-html-many awk-top20-many)
run_case() {
  case "$1" in
    report-html-big) timed "$report" "$work/big.skv" -o "$work/big.html" ;;
    report-csv-big) timed "$report" --format csv "$work/big.skv" ;;
    awk-top20-big) timed "$work/top20.sh" "$work/big.skv" ;;
    report-html-many) timed "$report" "${many[@]}" -o "$work/many.html" ;;
    awk-top20-many) timed "$work/top20.sh" "${many[@]}" ;;
  esac
}
cat "$work/big.skv" "${many[@]}" >/dev/null  # warm the page cache
for ((round = 0; round < rounds; ++round)); do
  for c in "${cases[@]}"; do
    read -r s m < <(run_case "$c")
    seconds[$c]+="$s "
    memory[$c]=$m
  done
done

# The same top tag both ways.
first=$("$work/top20.sh" "$work/big.skv" | head -1 | cut -f2)
grep -q "<tr><td class=\"rank\">1</td><td class=\"name\"><div class=\"nm\">${first#\'}</div>" "$work/big.html" ||
  { echo "bench/report_bench.sh: the report's top tag is not ${first#\'}" >&2; exit 1; }

echo "input: $(wc -l <"$work/big.skv") tags in one file ($(du -h "$work/big.skv" | cut -f1)); $files files of" \
  "$fileTags tags from $pool names ($(cat "${many[@]}" | wc -l) lines, $(cat "${many[@]}" | wc -c) bytes)"
echo "page: $(du -h "$work/big.html" | cut -f1) for the big file, $(du -h "$work/many.html" | cut -f1) for the merge"
printf '%-18s %10s %14s %10s\n' case seconds peak-RSS-MiB "vs awk"
for c in "${cases[@]}"; do
  # shellcheck disable=SC2086
  s=$(median ${seconds[$c]})
  ref=awk-top20-big
  [[ $c == *many ]] && ref=awk-top20-many
  # shellcheck disable=SC2086
  r=$(median ${seconds[$ref]})
  mawk -v c="$c" -v s="$s" -v m="${memory[$c]}" -v r="$r" 'BEGIN { printf "%-18s %10.3f %14.1f %9.2fx\n", c, s, m / 1024, s / r }'
done
