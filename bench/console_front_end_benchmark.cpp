// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

// What the console front end costs a scan: the same folder scanned with a
// front end that does nothing (the reference), and with tavrix-scan's
// console front end, quiet and drawing progress.

#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <streambuf>
#include <string>

#include <unistd.h>

#include <benchmark/benchmark.h>

#include "cli/console_front_end.h"
#include "bench_support.h"
#include "scan/scan_run.h"

namespace {

using tavrix::ScanSummary;

// Swallows what is written, as a terminal would take it away.
class NullBuffer : public std::streambuf {
protected:
    int overflow(int c) override { return c; }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// Four log files of 250,000 short lines each, a tenth of them events of 1,000
// tags: the short lines make the yields, every ten lines, weigh the most.
const std::string& Folder() {
    static const std::string folder = [] {
        std::string name = "tavrix-bench-";
        name += std::to_string(getpid());
        const auto path = std::filesystem::temp_directory_path() / name;
        std::filesystem::create_directories(path);
        for (int file = 0; file < 4; ++file) {
            const std::string fileName = "f" + std::to_string(file) + ".log";
            std::ofstream out(path / fileName, std::ios::binary);
            for (int line = 0; line < 250000; ++line) {
                if (line % 10 == 0) {
                    out << "2026-12-18 10:00:00 ab: Active 12:00:07 T" << line % 1000 << "\r\n";
                } else {
                    out << "2026-12-18 10:00:00 pump running\r\n";
                }
            }
        }
        return path.string();
    }();
    return folder;
}

template <class MakeFrontEnd>
void Scan(benchmark::State& state, MakeFrontEnd makeFrontEnd) {
    tavrix::TagTable table;
    std::uint64_t bytes = 0;
    for (auto _ : state) {
        auto window = makeFrontEnd();
        const ScanSummary summary =
            tavrix::RunScan(*window, Folder(), tavrix::CountingStrategy::OneFileAfterTheOther(), {table});
        if (summary.outcome != tavrix::ScanOutcome::Finished) {
            state.SkipWithError("the scan failed");
            break;
        }
        bytes += summary.bytes;
        benchmark::DoNotOptimize(summary);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

void BM_ScanWithNullFrontEnd(benchmark::State& state) {
    Scan(state, [] { return std::make_unique<tavrix::test::NullFrontEnd>(Folder()); });
}

NullBuffer nullBuffer;
std::ostream nullStream(&nullBuffer);

void BM_ScanWithQuietConsole(benchmark::State& state) {
    Scan(state, [] {
        return std::make_unique<tavrix::cli::ConsoleFrontEnd>(nullStream,
                                                            tavrix::cli::ConsoleFrontEnd::Options{});
    });
}

void BM_ScanWithConsoleProgress(benchmark::State& state) {
    tavrix::cli::ConsoleFrontEnd::Options options;
    options.showProgress = true;
    Scan(state, [&] { return std::make_unique<tavrix::cli::ConsoleFrontEnd>(nullStream, options); });
}

BENCHMARK(BM_ScanWithNullFrontEnd)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanWithQuietConsole)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanWithConsoleProgress)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(Folder(), ignored);
    return 0;
}
