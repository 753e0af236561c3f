// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

// The comparison with a baseline: the p-values of 100,000 tags of 1,000
// alarms each, on one thread, and of one tag as N grows into the millions
// (the work follows the width of the distribution, about sqrt(N), not N);
// the plain sum of every term from lgamma as the reference of the same run.
//
// Usage: baseline_bench [Google Benchmark options]

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "alarms/baseline_comparison.h"

namespace {

using namespace tavrix::alarms;

constexpr std::int64_t kMonth = 30 * kDaySeconds;

// 100,000 tags of `alarms` alarms, split between a baseline of 30 days and a
// current period of 7 as chance would split them at an unchanged rate
// (range 0), or at rates from unchanged to ten times lower (range 1).
std::vector<TagAlarmCounts> Tags(std::uint64_t alarms, bool changed) {
    std::mt19937_64 random(25);
    std::vector<TagAlarmCounts> tags;
    for (std::uint32_t t = 0; t < 100000; ++t) {
        const double rate = changed ? std::uniform_real_distribution<double>(0.1, 1.0)(random) : 1.0;
        const double p = 7.0 * rate / (30.0 + 7.0 * rate);
        const std::uint64_t current = std::binomial_distribution<std::uint64_t>(alarms, p)(random);
        tags.push_back({t, alarms - current, current});
    }
    return tags;
}

void BM_PValuesOf100000Tags(benchmark::State& state) {
    const std::vector<TagAlarmCounts> tags = Tags(static_cast<std::uint64_t>(state.range(0)), state.range(1) != 0);
    for (auto _ : state) {
        double sum = 0;
        for (const TagAlarmCounts& t : tags) sum += PoissonRatesPValue(t.baseline, t.current, kMonth, 7 * kDaySeconds);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * tags.size()));
}
BENCHMARK(BM_PValuesOf100000Tags)->Args({1000, 0})->Args({1000, 1})->Unit(benchmark::kMillisecond);

// The whole comparison of the same tags: rates, order and share besides the p-values.
void BM_CompareWith100000Tags(benchmark::State& state) {
    const std::vector<TagAlarmCounts> tags = Tags(1000, true);
    const AlarmFigures none;
    for (auto _ : state) {
        benchmark::DoNotOptimize(CompareWithBaseline(kMonth, 7 * kDaySeconds, none, none, tags));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * tags.size()));
}
BENCHMARK(BM_CompareWith100000Tags)->Unit(benchmark::kMillisecond);

// One tag of N alarms, one standard deviation above an unchanged rate over equal lengths.
void BM_PValueOfOneTag(benchmark::State& state) {
    const auto n = static_cast<std::uint64_t>(state.range(0));
    const auto current = static_cast<std::uint64_t>(static_cast<double>(n) / 2 + std::sqrt(static_cast<double>(n)) / 2);
    for (auto _ : state) benchmark::DoNotOptimize(PoissonRatesPValue(n - current, current, kMonth, kMonth));
}
BENCHMARK(BM_PValueOfOneTag)->RangeMultiplier(16)->Range(1000, 16 << 20)->Unit(benchmark::kMicrosecond);

// The reference: every term of 0..N from lgamma, the plain reading of the definition.
void BM_PlainSumOfOneTag(benchmark::State& state) {
    const auto n = static_cast<double>(state.range(0));
    const double current = std::floor(n / 2 + std::sqrt(n) / 2);
    for (auto _ : state) {
        const auto log = [&](double x) {
            return std::lgamma(n + 1) - std::lgamma(x + 1) - std::lgamma(n - x + 1) - n * std::log(2.0);
        };
        const double limit = log(current) + std::log1p(1e-7);
        double sum = 0;
        for (double x = 0; x <= n; ++x) {
            const double term = log(x);
            if (term <= limit) sum += std::exp(term);
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_PlainSumOfOneTag)->RangeMultiplier(16)->Range(1000, 1 << 20)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
