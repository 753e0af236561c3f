// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

// One scan of a folder through the core library, as "Begin Scan" runs it but
// with a front end that does nothing. Prints the figures of bench_support.h.
//
//   core_scan FOLDER [--discard-result]
//
// --discard-result keeps "Result.skv" from being written, for measuring the
// reading alone where the result is as large as the logs (a tag of 200 MB).

#include <cstdio>
#include <string_view>

#include "bench_support.h"

int main(int argc, char** argv) {
    const bool discardResult = argc == 3 && std::string_view(argv[2]) == "--discard-result";
    if (argc != 2 && !discardResult) {
        std::fprintf(stderr, "usage: core_scan FOLDER [--discard-result]\n");
        return 2;
    }
    using namespace tavrix;
    const ResultStore store = discardResult ? ResultStore() : ResultStore(StoreResultFile);
    test::NullFrontEnd window(argv[1]);
    TagTable tagNames;

    bench::ResetPeakResident();
    const long restKb = test::ProcessStatusKb("VmRSS");
    const auto start = bench::Clock::now();
    const ScanSummary summary =
        RunScan(window, window.folderText, CountingStrategy::OneFileAfterTheOther(), {tagNames}, store);
    const std::chrono::duration<double> elapsed = bench::Clock::now() - start;
    const long peakKb = test::ProcessStatusKb("VmHWM");
    const long afterKb = test::ProcessStatusKb("VmRSS");

    if (summary.outcome != ScanOutcome::Finished) {
        std::fprintf(stderr, "core_scan: the scan failed: %s\n",
                     window.error ? DescribeScanError(*window.error).c_str() : "stopped");
        return 1;
    }
    bench::PrintFigures(elapsed.count(), tagNames.size(), restKb, afterKb, peakKb);
    return 0;
}
