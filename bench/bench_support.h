// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#pragma once

// What the scan benchmarks share besides the test kit's null front end and
// /proc probe: a reset of the peak resident size, and the one line of figures
// that bench/run.sh reads.

#include <chrono>
#include <cstdio>

#include "scan/scan_run.h"
#include "child_process.h"
#include "front_ends.h"

namespace tavrix::bench {

/// Sets the peak back to the current resident size, so the peak that follows
/// belongs to the scan rather than to start-up.
inline void ResetPeakResident() {
    if (std::FILE* clear = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", clear);
        std::fclose(clear);
    }
}

using Clock = std::chrono::steady_clock;

/// Prints the figures of one scan as "key=value" pairs on one line: seconds,
/// tags; rest_kb (resident before the scan), after_kb (after it, the tag table
/// still held), peak_kb (highest during it).
inline void PrintFigures(double seconds, std::size_t tags, long restKb, long afterKb, long peakKb) {
    std::printf("seconds=%.6f tags=%zu rest_kb=%ld after_kb=%ld peak_kb=%ld\n", seconds, tags, restKb, afterKb, peakKb);
}

}  // namespace tavrix::bench
