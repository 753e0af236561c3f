#!/usr/bin/env bash
# Installs what building and running the window needs, builds it, and starts it.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh window
scripts/build.sh release -DBUILD_TESTING=OFF
exec build/Tavrix_Statistics
