#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors
# Installs what building and running the window needs, builds it, and starts it.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh window
scripts/build.sh release -DBUILD_TESTING=OFF
exec build/Tavrix_Statistics
