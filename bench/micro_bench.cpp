// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

// Micro-benchmarks of the steps every byte of a scan goes through: reading
// it, cutting lines, interpreting a line, counting its event.

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "line/event_line.h"
#include "line/line_splitter.h"
#include "formats/result_file.h"
#include "statistics/tag_table.h"

namespace {

using namespace tavrix;

// Typical lines as the loggers write them, each about 50 bytes.
const std::vector<std::string>& SampleLines() {
    static const std::vector<std::string> lines = {
        "2026-12-18 06:00:00 pumpvalvem: Active 06:00:00 t042",
        "2026-12-18 06:00:01 mixe: Acknowledged 06:00:01 T917",
        "2026-12-18 06:00:02 valvemi: INACTIVE 06:00:02 t123",
        "2026-12-18 06:00:03 heatercoo: Running 06:00:03 t555",
        "2026-12-18 06:00:04 heartbeat.........................",
    };
    return lines;
}

void BM_InterpretEventLine(benchmark::State& state) {
    const std::string& line = SampleLines()[static_cast<std::size_t>(state.range(0))];
    std::string tagName;
    for (auto _ : state) {
        benchmark::DoNotOptimize(InterpretEventLine(line, tagName));
        benchmark::DoNotOptimize(tagName.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * line.size()));
    state.SetLabel(line.substr(20, 20));
}
BENCHMARK(BM_InterpretEventLine)->DenseRange(0, 4);

// A line of `range(0)` bytes whose event and time come first: the tag is all the rest.
void BM_InterpretLongLine(benchmark::State& state) {
    std::string line = "2026-12-18 06:00:00 pump: Active 06:00:00 ";
    line.resize(static_cast<std::size_t>(state.range(0)), 'x');
    std::string tagName;
    for (auto _ : state) {
        benchmark::DoNotOptimize(InterpretEventLine(line, tagName));
        benchmark::DoNotOptimize(tagName.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * line.size()));
}
BENCHMARK(BM_InterpretLongLine)->Range(1 << 10, 1 << 24);

std::vector<std::string> TagNames(std::size_t count) {
    std::vector<std::string> names;
    names.reserve(count);
    char name[32];
    for (std::size_t i = 0; i < count; ++i) {
        std::snprintf(name, sizeof name, "T%06zu", i);
        names.emplace_back(name);
    }
    return names;
}

// Events of `range(0)` distinct tags, drawn in a fixed scrambled order so
// that the index is probed the way a real log probes it.
void BM_RecordTagEvent(benchmark::State& state) {
    const std::size_t count = static_cast<std::size_t>(state.range(0));
    const std::vector<std::string> names = TagNames(count);
    std::vector<std::uint32_t> order(std::size_t{1} << 16);
    std::uint64_t x = 12345;
    for (std::uint32_t& index : order) {
        x = x * 6364136223846793005ull + 1442695040888963407ull;
        index = static_cast<std::uint32_t>((x >> 33) % count);
    }
    TagTable table;
    for (const std::string& name : names) table.RecordTagEvent(kActive, name);
    std::size_t i = 0;
    for (auto _ : state) {
        table.RecordTagEvent(static_cast<EventKind>(i % 3), names[order[i % order.size()]]);
        ++i;
        if ((i & 0xFFFFF) == 0) {
            state.PauseTiming();
            table.ClearTagNames();  // keeps the counters far from their limit
            for (const std::string& name : names) table.RecordTagEvent(kActive, name);
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_RecordTagEvent)->Arg(1000)->Arg(100000);

// The scan's way: raw (lower-case) tags, counted ten at a time as the scan
// hands them over between two yields, their lookups fetched together.
void BM_RecordUpperCasedTagEvents(benchmark::State& state) {
    const std::size_t count = static_cast<std::size_t>(state.range(0));
    std::vector<std::string> names = TagNames(count);
    for (std::string& name : names) name[0] = 't';
    std::vector<TagTable::RawEvent> events(std::size_t{1} << 16);
    std::uint64_t x = 12345;
    for (std::size_t i = 0; i < events.size(); ++i) {
        x = x * 6364136223846793005ull + 1442695040888963407ull;
        events[i] = {static_cast<EventKind>(i % 3), names[(x >> 33) % count]};
    }
    TagTable table;
    table.RecordUpperCasedTagEvents(events.data(), events.size());
    std::size_t at = 0;
    std::size_t counted = 0;
    constexpr std::size_t kBatch = 10;
    for (auto _ : state) {
        table.RecordUpperCasedTagEvents(&events[at], kBatch);
        at = (at + kBatch) % (events.size() - kBatch);
        counted += kBatch;
        if ((counted & 0xFFFFFF) < kBatch) {
            state.PauseTiming();
            table.ClearTagNames();  // keeps the counters far from their limit
            table.RecordUpperCasedTagEvents(events.data(), events.size());
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kBatch));
}
BENCHMARK(BM_RecordUpperCasedTagEvents)->Arg(1000)->Arg(100000);

// 1 MiB blocks of sample lines with mixed endings, cut into lines.
void BM_LineSplitter(benchmark::State& state) {
    std::string block;
    for (std::size_t i = 0; block.size() < (std::size_t{1} << 20); ++i) {
        block += SampleLines()[i % SampleLines().size()];
        block += i % 2 == 0 ? "\r\n" : "\n";
    }
    LineSplitter splitter;
    std::size_t lines = 0;
    for (auto _ : state) {
        splitter.Feed(block, [&](std::string_view line) {
            benchmark::DoNotOptimize(line.data());
            ++lines;
            return true;
        });
    }
    splitter.Finish([](std::string_view) { return true; });
    benchmark::DoNotOptimize(lines);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * block.size()));
}
BENCHMARK(BM_LineSplitter);

// The line end search alone, over one long line: the splitter's floor.
void BM_FindLineEnd(benchmark::State& state) {
    const std::string text(static_cast<std::size_t>(state.range(0)), 'x');
    for (auto _ : state) {
        benchmark::DoNotOptimize(FindLineEnd(text.data(), text.data() + text.size()));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_FindLineEnd)->Arg(64)->Arg(1 << 16);

}  // namespace

// read() of a hot 64 MiB file in 1 MiB blocks into a buffer that starts
// range(0) bytes into its page: 0 as the scan's ReadBlock, 16 where new
// char[] puts it. On some machines the kernel's copy into the second runs at a
// fraction of the speed; this is the comparison that shows it.
void BM_ReadIntoBuffer(benchmark::State& state) {
    constexpr std::size_t kFileSize = std::size_t{64} << 20;
    constexpr std::size_t kBlock = std::size_t{1} << 20;
    char path[] = "/tmp/tavrix-read-bench.XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) {
        state.SkipWithError("cannot create a temporary file");
        return;
    }
    unlink(path);
    const std::string chunk(kBlock, 'x');
    for (std::size_t done = 0; done < kFileSize; done += kBlock) {
        if (write(fd, chunk.data(), kBlock) != static_cast<ssize_t>(kBlock)) {
            state.SkipWithError("cannot write the temporary file");
            close(fd);
            return;
        }
    }
    char* const page = static_cast<char*>(::operator new(kBlock + 4096, std::align_val_t(4096)));
    char* const buffer = page + state.range(0);
    for (auto _ : state) {
        for (std::size_t at = 0; at < kFileSize; at += kBlock) {
            benchmark::DoNotOptimize(pread(fd, buffer, kBlock, static_cast<off_t>(at)));
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileSize));
    ::operator delete(page, std::align_val_t(4096));
    close(fd);
}
BENCHMARK(BM_ReadIntoBuffer)->Arg(0)->Arg(16)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
