#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors
# Runs the tests matching a GoogleTest filter as an unprivileged user, so that
# file modes bind them. As root the binary is copied into a fresh folder that
# "nobody" can enter (the checkout may lie under /root), and the tests get a
# temporary folder of their own that "nobody" owns. Fails when any selected
# test skips, so that a run where the modes were ignored cannot pass unseen.
# Usage: run_unprivileged.sh TEST_BINARY GTEST_FILTER
set -euo pipefail
binary=$1
filter=$2

if [ "$(id -u)" -ne 0 ]; then
  runner=()
  workdir=$(mktemp -d)
  cp "$binary" "$workdir/tests"
else
  workdir=$(mktemp -d)
  chmod 755 "$workdir"
  cp "$binary" "$workdir/tests"
  chmod 755 "$workdir/tests"
  mkdir "$workdir/tmp"
  chown nobody:nogroup "$workdir/tmp"
  runner=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
fi
trap 'rm -rf "$workdir"' EXIT
mkdir -p "$workdir/tmp"

cd "$workdir"
output=$(TMPDIR="$workdir/tmp" "${runner[@]}" ./tests --gtest_filter="$filter" 2>&1) || {
  echo "$output"
  exit 1
}
echo "$output"
if grep -q '^\[  SKIPPED \]' <<<"$output"; then
  echo "some tests skipped although they ran unprivileged" >&2
  exit 1
fi
if ! grep -q '^\[  PASSED  \] [1-9]' <<<"$output"; then
  echo "no test matched $filter" >&2
  exit 1
fi
