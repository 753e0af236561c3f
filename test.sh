#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh all
scripts/build.sh release -DBUILD_TESTING=ON
ctest --preset release --parallel "$(nproc)"
