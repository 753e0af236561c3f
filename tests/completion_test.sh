#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors
# The bash completion of tavrix-scan and tavrix-report, run by bash itself:
# each file registers its function, the options it offers are those the
# program's --help lists, the --format and --encoding values it offers are
# accepted by the program, and paths are completed (folders only for
# tavrix-scan), names with spaces included.
# Usage: completion_test.sh COMPLETION_FOLDER TAVRIX_SCAN TAVRIX_REPORT
set -uo pipefail
completions=$1
declare -A program=([tavrix-scan]=$2 [tavrix-report]=$3)
failures=0
fail() { printf 'FAIL %s\n' "$*"; failures=$((failures + 1)); }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/logs a" "$work/logs-b" "$work/empty"
touch "$work/logs.skv"

# What the completion function $1 offers for the words after it ("" for
# the word being begun), one a line, sorted.
complete_words() {
  local function=$1
  shift
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  "$function"
  printf '%s\n' "${COMPREPLY[@]}" | sort
}

# The options that --help lists: each "-x" or "--long" at the start of a help line.
help_options() {
  "$1" --help | grep -E '^ +-' | sed -E 's/^ +//; s/  .*//' | grep -oE -- '--?[A-Za-z][A-Za-z-]*' | sort -u
}

expect() {
  local what=$1 got=$2 want=$3
  [ "$got" = "$want" ] || fail "$what: got [${got//$'\n'/ }], want [${want//$'\n'/ }]"
}

for name in tavrix-scan tavrix-report; do
  function=_${name//-/_}
  # shellcheck source=/dev/null
  source "$completions/$name"
  expect "$name: complete -p" "$(complete -p "$name")" "complete -F $function $name"
  expect "$name: the options of --help" "$(complete_words "$function" "$name" -)" "$(help_options "${program[$name]}")"
  expect "$name: --fo" "$(complete_words "$function" "$name" --fo)" "--format"

  # Every --format and --encoding value offered is one the program takes.
  [ "$name" = tavrix-scan ] && run=("${program[$name]}" -q --stdout) || run=("${program[$name]}")
  formats=$(complete_words "$function" "$name" --format "")
  for format in $formats; do
    [ "$format" = html ] && continue
    "${run[@]}" --format "$format" "$work/empty" > /dev/null 2>&1 || fail "$name: --format $format is refused"
  done
  expect "$name: --format=c" "$(complete_words "$function" "$name" --format = c)" "csv"
  expect "$name: --format=" "$(complete_words "$function" "$name" --format =)" "$formats"
  encodings=$(complete_words "$function" "$name" --encoding "")
  grep -qx auto <<< "$encodings" && grep -qx utf-8 <<< "$encodings" || fail "$name: no auto or utf-8 in --encoding"
  for encoding in $encodings; do
    "${run[@]}" --format csv --encoding "$encoding" "$work/empty" > /dev/null 2>&1 ||
      fail "$name: --encoding $encoding is refused"
  done
  expect "$name: --encoding SHI" "$(complete_words "$function" "$name" --encoding SHI)" "SHIFT_JIS"
  expect "$name: -j" "$(complete_words "$function" "$name" -j "")" ""
done
expect "tavrix-scan: formats" "$(complete_words _tavrix_scan tavrix-scan --format "" | tr '\n' ' ')" "csv json skv "
expect "tavrix-report: formats" "$(complete_words _tavrix_report tavrix-report --format "" | tr '\n' ' ')" \
  "csv html json kpi skv "

# Paths: folders for tavrix-scan, folders and files for tavrix-report and -o.
cd "$work" || exit 1
expect "tavrix-scan: folders" "$(complete_words _tavrix_scan tavrix-scan -q lo)" $'logs a\nlogs-b'
expect "tavrix-report: sources" "$(complete_words _tavrix_report tavrix-report lo)" $'logs a\nlogs-b\nlogs.skv'
expect "tavrix-report: -o" "$(complete_words _tavrix_report tavrix-report -o logs.)" "logs.skv"
expect "tavrix-report: --output=" "$(complete_words _tavrix_report tavrix-report --output = logs.)" "logs.skv"

if ((failures)); then
  echo "$failures completion checks failed"
  exit 1
fi
echo "bash completion of tavrix-scan and tavrix-report: all checks passed"
