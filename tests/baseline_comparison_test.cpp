// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

// The comparison with a baseline on hand-made counts, one row for each rule
// that can be got wrong, and its p-value against published reference values
// and against the whole sum done the plain way.

#include "alarms/baseline_comparison.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tavrix::alarms {
namespace {

constexpr std::int64_t kDay = kDaySeconds;

// ---------------------------------------------------------------------------
// The p-value.

struct PValueCase {
    std::uint64_t baseline;
    std::uint64_t current;
    std::int64_t baselineSeconds;
    std::int64_t currentSeconds;
    double reference;
};

void PrintTo(const PValueCase& c, std::ostream* os) {
    *os << c.baseline << " in " << c.baselineSeconds << " s against " << c.current << " in " << c.currentSeconds
        << " s";
}

::testing::AssertionResult Agrees(double got, double want) {
    if (std::fabs(got - want) <= 1e-9 || std::fabs(got - want) <= 1e-6 * std::fabs(want)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << got << " against " << want;
}

class PValueReference : public testing::TestWithParam<PValueCase> {};

TEST_P(PValueReference, AgreesWithBinomtest) {
    const PValueCase& c = GetParam();
    EXPECT_TRUE(Agrees(PoissonRatesPValue(c.baseline, c.current, c.baselineSeconds, c.currentSeconds), c.reference));
}

// scipy.stats.binomtest(current, baseline + current, currentSeconds /
// (baselineSeconds + currentSeconds), alternative='two-sided').pvalue, as
// tests/baseline/reference_check.py --table prints them.
INSTANTIATE_TEST_SUITE_P(Scipy, PValueReference,
                         testing::Values(PValueCase{0, 1, 86400, 86400, 1.0},
                                         PValueCase{1, 0, 172800, 86400, 1.0},
                                         PValueCase{0, 1, 172800, 86400, 0.3333333333333333},
                                         PValueCase{0, 5, 172800, 86400, 0.004115226337448558},
                                         PValueCase{5, 0, 172800, 86400, 0.176954732510288},
                                         PValueCase{0, 4, 172800, 86400, 0.012345679012345677},
                                         PValueCase{10, 10, 86400, 86400, 1.0},
                                         PValueCase{30, 7, 2592000, 604800, 1.0},
                                         PValueCase{3, 1, 86400, 86400, 0.625},
                                         PValueCase{12, 3, 604800, 604800, 0.03515625},
                                         PValueCase{21, 27, 864000, 864000, 0.470879013621712},
                                         PValueCase{50000, 50000, 86400, 86400, 1.0},
                                         PValueCase{49500, 50500, 86400, 86400, 0.0015823598788515165},
                                         PValueCase{81000, 19000, 2592000, 604800, 0.5131120113572387},
                                         PValueCase{80830, 19170, 2592000, 604800, 0.043118036535703355},
                                         PValueCase{48000, 52000, 86400, 86400, 1.1530938666727834e-36},
                                         PValueCase{2500000, 2503000, 86400, 86400, 0.17998818476930742}));

TEST(PoissonRatesPValue, KnownSumsExactly) {
    // 0 against 5 over 2 days against 1: only X = 5 is as unlikely, (1/3)^5.
    EXPECT_DOUBLE_EQ(PoissonRatesPValue(0, 5, 2 * kDay, kDay), 1.0 / 243);
    // 5 against 0: X = 0, 4 and 5 (32 + 10 + 1 of 243).
    EXPECT_DOUBLE_EQ(PoissonRatesPValue(5, 0, 2 * kDay, kDay), 43.0 / 243);
    // Equal lengths, N = 2: P = 1/4, 1/2, 1/4.
    EXPECT_DOUBLE_EQ(PoissonRatesPValue(2, 0, kDay, kDay), 0.5);
    EXPECT_EQ(PoissonRatesPValue(0, 0, kDay, kDay), 1.0);
    // So far in the tail that the sum is below the least double.
    EXPECT_EQ(PoissonRatesPValue(3000000, 0, kDay, kDay), 0.0);
}

// The definition summed over every x from 0 to N, each term from lgamma.
double PlainPValue(std::uint64_t baseline, std::uint64_t current, std::int64_t baselineSeconds,
                   std::int64_t currentSeconds) {
    const double n = static_cast<double>(baseline + current);
    const double p = static_cast<double>(currentSeconds) / static_cast<double>(baselineSeconds + currentSeconds);
    const auto log = [&](double x) {
        return std::lgamma(n + 1) - std::lgamma(x + 1) - std::lgamma(n - x + 1) + x * std::log(p) +
               (n - x) * std::log1p(-p);
    };
    const double limit = log(static_cast<double>(current)) + std::log1p(1e-7);
    double sum = 0;
    for (double x = 0; x <= n; ++x) {
        if (log(x) <= limit) sum += std::exp(log(x));
    }
    return std::min(1.0, sum);
}

TEST(PoissonRatesPValue, AgreesWithThePlainSumOnRandomCounts) {
    std::mt19937_64 random(25);
    for (int i = 0; i < 2000; ++i) {
        const std::uint64_t scale = std::uniform_int_distribution<std::uint64_t>(1, 3)(random) == 1 ? 12 : 2000;
        std::uniform_int_distribution<std::uint64_t> count(0, scale);
        std::uniform_int_distribution<std::int64_t> seconds(1, 90 * kDay);
        const std::uint64_t b = count(random);
        const std::uint64_t c = count(random);
        // Equal lengths now and then: every term then has a twin of the same size.
        const std::int64_t sb = seconds(random);
        const std::int64_t sc = i % 4 == 0 ? sb : seconds(random);
        if (b + c == 0) continue;
        const double plain = PlainPValue(b, c, sb, sc);
        // lgamma loses about N log N times the rounding of a double.
        const double n = static_cast<double>(b + c);
        const double tolerance = std::max(1e-12, 1e-15 * n * std::log(n + 1)) * std::max(plain, 1e-300);
        EXPECT_NEAR(PoissonRatesPValue(b, c, sb, sc), plain, std::max(tolerance, 1e-13))
            << b << " in " << sb << " s against " << c << " in " << sc << " s";
    }
}

TEST(PoissonRatesPValue, TagsInTheMillionsSumTheWidthOfTheirDistribution) {
    // 2.5 million against 2.51 million in equal days: the mirror side and both
    // tails found and summed, not every x of 0..N.
    const double p = PoissonRatesPValue(2500000, 2510000, kDay, kDay);
    EXPECT_GT(p, 0.0);
    EXPECT_LT(p, 1e-5);
    EXPECT_DOUBLE_EQ(PoissonRatesPValue(2510000, 2500000, kDay, kDay), p);
    // Lengths of 7 against 30 days with the rate unchanged.
    EXPECT_EQ(PoissonRatesPValue(30000000, 7000000, 30 * kDay, 7 * kDay), 1.0);
}

// ---------------------------------------------------------------------------
// The comparison.

struct Expected {
    std::uint32_t tag;
    TagChange status;
    double changePerDay;
    bool significant;
};

struct ComparisonCase {
    const char* name;
    std::int64_t baselineSeconds;
    std::int64_t currentSeconds;
    std::vector<TagAlarmCounts> tags;  // in the order of first appearance
    std::vector<Expected> rows;        // in the order listed
    std::optional<double> share;
};

void PrintTo(const ComparisonCase& c, std::ostream* os) { *os << c.name; }

class ComparisonTest : public testing::TestWithParam<ComparisonCase> {};

TEST_P(ComparisonTest, GivesTheRowsInOrderWithTheirStatusAndShare) {
    const ComparisonCase& c = GetParam();
    const BaselineComparison out = CompareWithBaseline(c.baselineSeconds, c.currentSeconds, {}, {}, c.tags);
    ASSERT_EQ(out.tags.size(), c.rows.size());
    for (std::size_t i = 0; i < c.rows.size(); ++i) {
        const TagComparison& got = out.tags[i];
        const Expected& want = c.rows[i];
        EXPECT_EQ(got.tag, want.tag) << "row " << i;
        EXPECT_EQ(TagChangeName(got.status), std::string(TagChangeName(want.status))) << "tag " << got.tag;
        EXPECT_DOUBLE_EQ(got.changePerDay, want.changePerDay) << "tag " << got.tag;
        EXPECT_DOUBLE_EQ(got.changePerDay, got.currentPerDay - got.baselinePerDay) << "tag " << got.tag;
        EXPECT_EQ(got.significant, want.significant) << "tag " << got.tag << ", p " << got.pValue;
    }
    ASSERT_EQ(out.improvementShareTop10Percent.has_value(), c.share.has_value());
    if (c.share) {
        EXPECT_DOUBLE_EQ(*out.improvementShareTop10Percent, *c.share);
    }
}

// Tags 0..n-1 falling by n..1 alarms a day, then one rising tag.
std::vector<TagAlarmCounts> Falling(std::uint32_t n) {
    std::vector<TagAlarmCounts> tags;
    for (std::uint32_t t = 0; t < n; ++t) tags.push_back({t, n - t, 0});
    tags.push_back({n, 0, 100});
    return tags;
}

std::vector<Expected> FallingRows(std::uint32_t n) {
    std::vector<Expected> rows{{n, TagChange::New, 100, true}};
    for (std::uint32_t t = 0; t < n; ++t) {
        const double fall = n - t;
        rows.push_back({t, TagChange::Gone, -fall, fall >= 6});  // p = 2^(1 - N)
    }
    return rows;
}

constexpr std::int64_t kCentury = 100 * 365 * kDay;

INSTANTIATE_TEST_SUITE_P(
    Rules, ComparisonTest,
    testing::Values(
        // Per day over unequal lengths: 30 in 30 days is the rate of 7 in 7.
        ComparisonCase{"SevenDaysAgainstThirty", 30 * kDay, 7 * kDay,
                       {{0, 30, 7}, {1, 30, 14}, {2, 90, 7}},
                       {{2, TagChange::Changed, -2, true}, {1, TagChange::Changed, 1, true}, {0, TagChange::Unchanged, 0, false}},
                       100.0},
        ComparisonCase{"NewGoneUnchangedChanged", kDay, kDay,
                       {{0, 0, 3}, {1, 4, 0}, {2, 6, 6}, {3, 2, 7}, {4, 0, 0}},
                       {{3, TagChange::Changed, 5, false}, {1, TagChange::Gone, -4, false},
                        {0, TagChange::New, 3, false}, {2, TagChange::Unchanged, 0, false}},
                       100.0},
        // Unchanged only when the integers are equal: one second more is a change.
        ComparisonCase{"UnchangedIsExact", 30 * kDay, 7 * kDay + 1,
                       {{0, 30, 7}},
                       {{0, TagChange::Changed, 7.0 * 86400 / (7 * 86400 + 1) - 1, false}},
                       100.0},
        // Equal |change| in integers: first appearance decides, whatever the sign.
        ComparisonCase{"TiesKeepFirstAppearance", kDay, kDay,
                       {{0, 5, 3}, {1, 1, 3}, {2, 10, 12}, {3, 4, 1}},
                       {{3, TagChange::Changed, -3, false}, {0, TagChange::Changed, -2, false},
                        {1, TagChange::Changed, 2, false}, {2, TagChange::Changed, 2, false}},
                       100.0},
        // 4/3 - 1 and 1/3 per day are the same change, though not the same double.
        ComparisonCase{"TiesAreComparedAsIntegersNotDoubles", 3 * kDay, 7 * kDay,
                       {{0, 4, 7}, {1, 1, 0}},
                       {{0, TagChange::Changed, 1.0 - 4.0 / 3, false}, {1, TagChange::Gone, -1.0 / 3, false}},
                       100.0},
        // Counts times seconds beyond 64 bits, and their difference too, still order exactly.
        ComparisonCase{"CenturiesOfBillionsOrderWithoutOverflow", kCentury, kCentury,
                       {{0, 4000000000, 4000000001}, {1, 1, 0}, {2, 0, 4000000000}, {3, 3000000000, 0}},
                       {{2, TagChange::New, 4000000000.0 / 36500, true},
                        {3, TagChange::Gone, -3000000000.0 / 36500, true},
                        {0, TagChange::Changed, 4000000001.0 / 36500 - 4000000000.0 / 36500, false},
                        {1, TagChange::Gone, -1.0 / 36500, false}},
                       100.0},
        // N = 5 at p = 1/243 is significant; N = 4 at 1/81 is not.
        ComparisonCase{"SignificantNeedsFiveAlarms", 2 * kDay, kDay,
                       {{0, 0, 5}, {1, 0, 4}, {2, 12, 3}},
                       {{0, TagChange::New, 5, true}, {1, TagChange::New, 4, false}, {2, TagChange::Changed, -3, false}},
                       100.0},
        ComparisonCase{"ShareWithFewerThanTenFalling", kDay, kDay, Falling(3), FallingRows(3), 100.0},
        // 12 + 11 + ... + 3 of 12 + 11 + ... + 1.
        ComparisonCase{"ShareOfTheTenThatFellMost", kDay, kDay, Falling(12), FallingRows(12), 100.0 * 75 / 78},
        ComparisonCase{"ShareNullWhenNoTagFell", kDay, 2 * kDay,
                       {{0, 1, 2}, {1, 0, 0}, {2, 0, 6}},
                       {{2, TagChange::New, 3, false}, {0, TagChange::Unchanged, 0, false}},
                       std::nullopt}),
    [](const testing::TestParamInfo<ComparisonCase>& info) { return std::string(info.param.name); });

TEST(CompareWithBaseline, CountsOfEachPeriodPerDayOfThatPeriod) {
    AlarmFigures baseline;
    baseline.alarms = 300;
    baseline.timedEvents = 900;
    baseline.floods.resize(6);
    baseline.floodIntervals = 24;
    baseline.stale.resize(3);
    baseline.unacknowledged = 15;
    AlarmFigures current;
    current.alarms = 14;
    current.timedEvents = 70;
    current.floods.resize(1);
    current.floodIntervals = 7;
    current.stale.resize(0);
    current.unacknowledged = 21;
    const BaselineComparison out = CompareWithBaseline(30 * kDay, 7 * kDay, baseline, current, {});
    EXPECT_EQ(out.baselineDays, 30.0);
    EXPECT_EQ(out.currentDays, 7.0);
    EXPECT_EQ(out.alarms.baseline, 10.0);
    EXPECT_EQ(out.alarms.current, 2.0);
    EXPECT_EQ(out.timedEvents.baseline, 30.0);
    EXPECT_EQ(out.timedEvents.current, 10.0);
    EXPECT_EQ(out.floods.baseline, 0.2);
    EXPECT_EQ(out.floods.current, 1.0 / 7);
    EXPECT_EQ(out.floodIntervals.baseline, 0.8);
    EXPECT_EQ(out.floodIntervals.current, 1.0);
    EXPECT_EQ(out.stale.baseline, 0.1);
    EXPECT_EQ(out.stale.current, 0.0);
    EXPECT_EQ(out.unacknowledged.baseline, 0.5);
    EXPECT_EQ(out.unacknowledged.current, 3.0);
    EXPECT_TRUE(out.tags.empty());
    EXPECT_FALSE(out.improvementShareTop10Percent.has_value());

    // Days are not rounded: 36 hours is 1.5 days.
    const BaselineComparison half = CompareWithBaseline(36 * 3600, 1, baseline, current, {});
    EXPECT_EQ(half.baselineDays, 1.5);
    EXPECT_EQ(half.alarms.baseline, 200.0);
    EXPECT_EQ(half.currentDays, 1.0 / 86400);
    EXPECT_EQ(half.alarms.current, 14.0 * 86400);
}

// The per-tag input from two ranges' tables: the baseline's tags in its
// order of first appearance, then the current range's that it has no event
// of (a tag with events but no alarm in the baseline is still the baseline's).
TEST(RangeTagAlarms, TheBaselinesTagsFirstThenTheNewOnesEachInItsOrder) {
    const auto range = [](std::vector<std::uint32_t> rank,
                          std::vector<std::pair<std::uint32_t, std::int32_t>> tagsAndAlarms) {
        RangeTable table;
        table.rank = std::move(rank);
        for (const auto& [tag, alarms] : tagsAndAlarms) {
            table.table->AddTagCounts("T" + std::to_string(tag), 1, alarms, 0);
        }
        return table;
    };
    // Merged positions 0..4; the baseline met 3, then 0, then 4 (no alarm);
    // the current range 1, then 4, then 3.
    const RangeTable baseline = range({1, RangeTable::kNoRank, RangeTable::kNoRank, 0, 2}, {{3, 5}, {0, 2}, {4, 0}});
    const RangeTable current = range({RangeTable::kNoRank, 0, RangeTable::kNoRank, 2, 1}, {{1, 7}, {4, 3}, {3, 1}});
    const std::vector<TagAlarmCounts> tags = RangeTagAlarms(baseline, current);
    ASSERT_EQ(tags.size(), 4u);
    const std::vector<std::vector<std::uint64_t>> want = {{3, 5, 1}, {0, 2, 0}, {4, 0, 3}, {1, 0, 7}};
    for (std::size_t i = 0; i < tags.size(); ++i) {
        EXPECT_EQ((std::vector<std::uint64_t>{tags[i].tag, tags[i].baseline, tags[i].current}), want[i]) << i;
    }
}

}  // namespace
}  // namespace tavrix::alarms
