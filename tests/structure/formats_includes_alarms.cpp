// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

// Must not build: see the structure tests in tests/CMakeLists.txt.
#include "alarms/alarm_figures.h"
