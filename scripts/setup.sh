#!/usr/bin/env bash
# Installs what the build needs (Debian 12), then configures and builds into build/.
# Usage: scripts/setup.sh [extra cmake arguments...]
set -euo pipefail
cd "$(dirname "$0")/.."

# clang-14 and libclang-rt-14-dev: the fuzzer (libFuzzer); util-linux: setpriv,
# which runs the rights tests as an unprivileged user; time: GNU time, with
# which bench/run.sh takes the peak memory of the tools it compares.
# file, lintian, mandoc, appstream, desktop-file-utils, x11-utils and xdotool:
# scripts/package-check.sh (cpack's dependency scan, the linters, WM_CLASS).
packages=(build-essential cmake qt6-base-dev libgtest-dev libbenchmark-dev xvfb mawk
          clang-14 libclang-rt-14-dev util-linux time
          file lintian mandoc appstream desktop-file-utils x11-utils xdotool)
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
if ((${#missing[@]})); then
  sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release "$@"
cmake --build build --parallel "$(nproc)"
