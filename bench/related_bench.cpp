// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

// The alarms that come together on 1,000,000 alarms of 100,000 tags: all in
// one hour (crowded: every window holds tens of thousands of others) and the
// same alarms spread over 30 days, and twice as many over 60 days for the
// memory's growth. Each run gives the peak bytes the computation holds per
// alarm (every allocation counted), and the end the time of each case as a
// ratio to the 30 days measured in the same run.
//
// Usage: related_bench [Google Benchmark options, e.g. --benchmark_repetitions=5]

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>
#include <string>
#include <tuple>
#include <vector>

#include <benchmark/benchmark.h>

#include "alarms/related_alarms.h"
#include "line/event_time.h"
#include "statistics/timeline.h"

namespace {

// Every allocation of the process, with its size in front of it, so that the
// peak held while the figures run can be read.
std::atomic<std::size_t> g_Held{0};
std::atomic<std::size_t> g_Peak{0};
constexpr std::size_t kHeader = 16;

void* Take(std::size_t bytes) {
    void* const block = std::malloc(bytes + kHeader);
    if (block == nullptr) throw std::bad_alloc();
    *static_cast<std::size_t*>(block) = bytes;
    const std::size_t held = g_Held.fetch_add(bytes) + bytes;
    std::size_t peak = g_Peak.load();
    while (held > peak && !g_Peak.compare_exchange_weak(peak, held)) {
    }
    return static_cast<char*>(block) + kHeader;
}

// The blocks come from malloc in Take, whatever GCC infers from the names.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void Give(void* place) noexcept {
    if (place == nullptr) return;
    void* const block = static_cast<char*>(place) - kHeader;
    g_Held.fetch_sub(*static_cast<std::size_t*>(block));
    std::free(block);
}
#pragma GCC diagnostic pop

}  // namespace

void* operator new(std::size_t bytes) { return Take(bytes); }
void* operator new[](std::size_t bytes) { return Take(bytes); }
void operator delete(void* place) noexcept { Give(place); }
void operator delete[](void* place) noexcept { Give(place); }
void operator delete(void* place, std::size_t) noexcept { Give(place); }
void operator delete[](void* place, std::size_t) noexcept { Give(place); }

namespace {

using namespace tavrix;

constexpr std::uint32_t kTags = 100000;

// `alarms` alarms of kTags tags at times drawn evenly over `seconds`, in time
// order; with `skewed`, 9 in 10 of the first 1,000 tags (a plant's bad actors,
// as bench/alarm_bench draws them).
const std::vector<TimedEvent>& Alarms(std::uint64_t alarms, std::int64_t seconds, bool skewed) {
    static std::map<std::tuple<std::uint64_t, std::int64_t, bool>, std::vector<TimedEvent>> made;
    std::vector<TimedEvent>& events = made[{alarms, seconds, skewed}];
    if (!events.empty()) return events;
    const EventTime start = *ParseEventTime("2026-01-01 00:00:00");
    std::uint64_t state = 26;
    const auto next = [&] {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return state >> 33;
    };
    events.resize(alarms);
    for (TimedEvent& event : events) {
        event.time = start + static_cast<EventTime>(next() % static_cast<std::uint64_t>(seconds));
        const std::uint64_t r = next();
        event.tag = static_cast<std::uint32_t>(skewed && r % 10 != 0 ? (r >> 4) % 1000 : (r >> 4) % kTags);
        event.kind = kActive;
    }
    std::stable_sort(events.begin(), events.end(), [](const TimedEvent& a, const TimedEvent& b) { return a.time < b.time; });
    return events;
}

void BM_Related(benchmark::State& state) {
    const auto alarms = static_cast<std::uint64_t>(state.range(0));
    const std::int64_t seconds = state.range(1);
    const auto threads = static_cast<unsigned>(state.range(2));
    const std::vector<TimedEvent>& events = Alarms(alarms, seconds, state.range(3) != 0);
    const std::int64_t period = (seconds + 599) / 600 * 600;
    const alarms::RelatedSettings settings;
    std::size_t peak = 0;
    alarms::RelatedAlarms result;
    for (auto _ : state) {
        const std::size_t before = g_Held.load();
        g_Peak.store(before);
        result = alarms::ComputeRelatedAlarms(events, kTags, period, {}, settings, threads);
        peak = g_Peak.load() - before;
        benchmark::DoNotOptimize(result);
    }
    state.counters["kept"] = static_cast<double>(result.keptActivations);
    state.counters["crowded"] = static_cast<double>(result.crowdedActivations);
    state.counters["pairs"] = static_cast<double>(result.pairs.size());
    state.counters["peak_bytes_per_alarm"] = static_cast<double>(peak) / static_cast<double>(alarms);
}

constexpr std::int64_t kHour = 3600;
constexpr std::int64_t kDay = 86400;
// Args: alarms, seconds, threads, skewed.
BENCHMARK(BM_Related)->Name("Related/spread_1M_alarms_30_days")->Args({1000000, 30 * kDay, 1, 0})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Related)->Name("Related/crowded_1M_alarms_1_hour")->Args({1000000, kHour, 1, 0})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Related)->Name("Related/spread_2M_alarms_60_days")->Args({2000000, 60 * kDay, 1, 0})->Unit(benchmark::kMillisecond);
// As the report's 1 GiB sets of bench/run.sh: a day of 5 M alarms, all crowded.
BENCHMARK(BM_Related)->Name("Related/crowded_5M_alarms_1_day")->Args({5000000, kDay, 1, 0})->Unit(benchmark::kMillisecond);
// As bench/alarm_bench's year: 10.5 M alarms, most of 1,000 bad actors, on 1 and 8 threads.
BENCHMARK(BM_Related)->Name("Related/year_10M_alarms_skewed")->Args({10500000, 365 * kDay, 1, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Related)->Name("Related/year_10M_alarms_skewed_8_threads")->Args({10500000, 365 * kDay, 8, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Related)->Name("Related/spread_1M_alarms_30_days_4_threads")->Args({1000000, 30 * kDay, 4, 0})->Unit(benchmark::kMillisecond);

// The console's rows, and afterwards each case's time as a ratio to the 30 days.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        // The median of repetitions where there are any, else the one run.
        for (const Run& run : runs) {
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type == Run::RT_Iteration || median) m_Seconds[run.run_name.str()] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        const auto reference = std::find_if(m_Seconds.begin(), m_Seconds.end(), [](const auto& row) {
            return row.first.rfind("Related/spread_1M_alarms_30_days", 0) == 0;
        });
        if (reference == m_Seconds.end()) return;
        for (const auto& [name, time] : m_Seconds) {
            std::printf("%-40s %.3f x the 30 days\n", name.c_str(), time / reference->second);
        }
    }

private:
    std::map<std::string, double> m_Seconds;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
