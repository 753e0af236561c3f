#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors
# Installs the Debian 12 packages that a task needs, through apt-get (and
# sudo when not root). Packages already installed are left alone.
#
#   scripts/install-deps.sh window   building and running the window
#   scripts/install-deps.sh all      that, and everything the tests, the
#                                    benchmarks and the fuzzer need
set -euo pipefail

# The programs: a compiler, CMake, Qt for the window and CLI11 (header-only)
# for the command lines of tavrix-scan and tavrix-report.
window=(build-essential cmake qt6-base-dev libcli11-dev)
# The tests and the rest: GoogleTest; Xvfb for looking at the window;
# Google Benchmark; mawk, the reference of the benchmarks, and GNU time, with
# which bench/run.sh takes the peak memory of the tools it compares;
# clang-14 and libclang-rt-14-dev for the fuzzer (libFuzzer); util-linux for
# setpriv, which runs the rights tests as an unprivileged user; chromium,
# python3 and fonts-dejavu-core for the report's tests (the page in a real
# browser, the CSV read back by Python's csv module); mount (mount, losetup)
# and e2fsprogs (mkfs.ext4) for the disk fault tests, which mount an ext4
# image through a loop device; mandoc, the man pages' linter; file, lintian,
# appstream, desktop-file-utils, x11-utils and xdotool for
# scripts/package-check.sh (cpack's dependency scan, Debian's linters, the
# installed window's WM_CLASS); strace for the test that sees where the
# scan's read blocks start; unicode-data for the test that regenerates the
# report's table of invisible characters (the build itself needs none);
# poppler-utils (pdftoppm) for the report page printed to PDF and looked at;
# libreoffice-calc-nogui and python3-pandas, the spreadsheet and the
# data-frame library whose recipes in the README the tests run for real; jq,
# which reads the JSON outputs in a test as a script would.
all=("${window[@]}" libgtest-dev xvfb libbenchmark-dev mawk time clang-14 libclang-rt-14-dev util-linux
     chromium python3 fonts-dejavu-core mount e2fsprogs
     mandoc file lintian appstream desktop-file-utils x11-utils xdotool strace unicode-data poppler-utils
     libreoffice-calc-nogui python3-pandas jq)

case "${1:-}" in
  window) packages=("${window[@]}") ;;
  all) packages=("${all[@]}") ;;
  *) echo "usage: $0 window|all" >&2; exit 2 ;;
esac

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
((${#missing[@]})) || exit 0
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
"${sudo[@]}" apt-get update
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
