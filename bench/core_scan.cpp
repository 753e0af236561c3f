// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

// One scan of a folder through the core library, as "Begin Scan" runs it but
// with a front end that does nothing. Prints the figures of bench_support.h.
//
//   core_scan FOLDER [--discard-result] [--timeline] [-j N]
//
// --discard-result keeps "Result.skv" from being written, for measuring the
// reading alone where the result is as large as the logs (a tag of 200 MB);
// --timeline collects the timed events too, as tavrix-report's alarm-rate
// figures need them; -j N counts in pieces on N threads (default 1: one file
// after the other).

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "bench_support.h"

int main(int argc, char** argv) {
    bool discardResult = false;
    bool timed = false;
    unsigned threads = 1;
    for (int i = 2; i < argc; ++i) {
        const std::string_view option = argv[i];
        if (option == "--discard-result") {
            discardResult = true;
        } else if (option == "--timeline") {
            timed = true;
        } else if (option == "-j" && i + 1 < argc) {
            threads = static_cast<unsigned>(std::atoi(argv[++i]));
        } else {
            argc = 0;
        }
    }
    if (argc < 2) {
        std::fprintf(stderr, "usage: core_scan FOLDER [--discard-result] [--timeline] [-j N]\n");
        return 2;
    }
    using namespace tavrix;
    const ResultStore store = discardResult ? ResultStore() : ResultStore(StoreResultFile);
    test::NullFrontEnd window(argv[1]);
    TagTable tagNames;
    Timeline timeline;
    const CountingStrategy counting =
        threads == 1 ? CountingStrategy::OneFileAfterTheOther() : CountingStrategy::InPieces(threads);

    bench::ResetPeakResident();
    const long restKb = test::ProcessStatusKb("VmRSS");
    const auto start = bench::Clock::now();
    const ScanSummary summary =
        RunScan(window, window.folderText, counting, {tagNames, timed ? &timeline : nullptr}, store);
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
