// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

// The alarms that come together on small hand-made timelines: one row for
// each rule that can be got wrong, each row checking the figures that rule
// decides. The same figures on random timelines are compared with a model of
// the definitions by tests/report/related_reference.py.

#include "alarms/related_alarms.h"
#include "threads/run_parts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "alarms/alarm_options.h"
#include "hand_timeline.h"

namespace tavrix::alarms {
namespace {

constexpr EventTime kBase = 63900000000;  // 2025-12-xx: any time will do
constexpr std::int64_t kDay = 86400;
constexpr std::int64_t kMonth = 30 * kDay;
constexpr std::size_t kTags = 26;          // tag A is position 0, B 1, ...

// "TAG SECONDS [KIND]" lines (KIND A, I or K; A when left out), seconds after
// kBase, in scan order; the timeline is their stable sort by time.
std::vector<TimedEvent> Events(const std::vector<std::string>& lines) {
    std::vector<TimedEvent> events;
    for (const std::string& line : lines) {
        std::istringstream in(line);
        char tag = 0;
        EventTime at = 0;
        char kind = 'A';
        in >> tag >> at >> kind;
        const EventKind k = kind == 'I' ? kInactive : kind == 'K' ? kAcknowledged : kActive;
        events.push_back(TimedEvent{kBase + at, static_cast<std::uint32_t>(tag - 'A'), k});
    }
    std::stable_sort(events.begin(), events.end(), [](const TimedEvent& a, const TimedEvent& b) { return a.time < b.time; });
    return events;
}

// `count` alarms of `tag`, from `first` on, `step` seconds apart.
std::vector<std::string> Every(char tag, EventTime first, int count, EventTime step) {
    std::vector<std::string> lines;
    for (int i = 0; i < count; ++i) lines.push_back(std::string(1, tag) + " " + std::to_string(first + i * step));
    return lines;
}

constexpr auto Join = test::JoinLines;

// Six times an hour apart, `tag` `offset` seconds after the hour's second 1000.
std::vector<std::string> Hourly(char tag, EventTime offset, int count = 6) { return Every(tag, 1000 + offset, count, 3600); }

std::string Name(std::uint32_t tag) { return std::string(1, static_cast<char>('A' + tag)); }

std::string Number(double x) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", x);
    return text;
}

// One figure as short text (see the rows).
std::string Describe(const RelatedAlarms& r, const std::string& figure) {
    std::ostringstream out;
    if (figure == "kept") {
        out << "kept " << r.keptActivations << " crowded " << r.crowdedActivations;
    } else if (figure == "pairs") {
        for (const RelatedPair& p : r.pairs) {
            out << (&p == r.pairs.data() ? "" : "; ") << Name(p.first) << ">" << Name(p.then) << " " << p.together
                << " c=" << Number(p.confidence) << " r=" << Number(p.reverseConfidence) << " lag "
                << p.medianLagSeconds << " " << RelationKindName(p.kind);
        }
        out << " |";
        for (const std::vector<std::uint32_t>& group : r.groups) {
            out << " [";
            for (const std::uint32_t t : group) out << (t == group.front() ? "" : " ") << Name(t);
            out << "]";
        }
    } else if (figure == "floods") {
        for (const FloodTagSet& f : r.floods) {
            out << (&f == r.floods.data() ? "" : "; ") << f.tags;
            if (f.like) out << " like " << f.like->flood << " " << Number(f.like->jaccard);
            else out << " none";
        }
    }
    return out.str();
}

struct RelatedCase {
    const char* name;
    std::vector<std::string> lines;
    std::int64_t period;  // T
    RelatedSettings settings;
    std::vector<FloodTimes> floods;
    std::string figure;
    std::string expected;
};

void PrintTo(const RelatedCase& c, std::ostream* os) { *os << c.name; }

class RelatedAlarmsTest : public testing::TestWithParam<RelatedCase> {};

TEST_P(RelatedAlarmsTest, GivesWhatTheDefinitionsGive) {
    const RelatedCase& c = GetParam();
    const std::vector<TimedEvent> events = Events(c.lines);
    const RelatedAlarms related = ComputeRelatedAlarms(events, kTags, c.period, c.floods, c.settings);
    EXPECT_EQ(related.windowSeconds, c.settings.windowSeconds);
    EXPECT_EQ(Describe(related, c.figure), c.expected);
}

const RelatedSettings kDefaults{};
const RelatedSettings kAnyOne{60, 1, 1000};  // M of 1: a single meeting is listed in a long period

FloodTimes Flood(EventTime start, EventTime end) { return FloodTimes{kBase + start, kBase + end}; }

INSTANTIATE_TEST_SUITE_P(
    Rules, RelatedAlarmsTest,
    testing::Values(
        // Kept from the tag's last kept alarm on: 30 and 59 s after it are not, 60 is; 119 s after
        // the one kept at 60 is not, 120 is. Every ACTIVE counts, also one inside an episode.
        RelatedCase{"ChatteringKeptOnceAMinute",
                    {"A 0", "A 30", "A 59 I", "A 59", "A 60", "A 100 K", "A 119", "A 120", "A 179"}, kDay, kDefaults,
                    {}, "kept", "kept 3 crowded 0"},
        RelatedCase{"NearAtPlusW", {"A 1000", "B 1060"}, kMonth, kAnyOne, {}, "pairs",
                    "A>B 1 c=1 r=1 lag 60 follows; B>A 1 c=1 r=1 lag -60 related |"},
        RelatedCase{"NearAtMinusW", {"A 1000", "B 940"}, kMonth, kAnyOne, {}, "pairs",
                    "A>B 1 c=1 r=1 lag -60 related; B>A 1 c=1 r=1 lag 60 follows |"},
        RelatedCase{"NotNearAtWPlusOne", {"A 1000", "B 1061", "B 939"}, kMonth, kAnyOne, {}, "pairs", " |"},
        RelatedCase{"EqualTimesBothWays", {"A 1000", "B 1000"}, kMonth, kAnyOne, {}, "pairs",
                    "A>B 1 c=1 r=1 lag 0 redundant; B>A 1 c=1 r=1 lag 0 redundant | [A B]"},
        // Offsets +1 -2 +2 -1 +1 +2: the 3rd smallest of 6 is 1 one way, -1 the other.
        RelatedCase{"TwoTransmittersEitherOrder",
                    Join({Hourly('A', 0), {"B 1001", "B 4598", "B 8202", "B 11799", "B 15401", "B 19002"}}), kDay,
                    kDefaults, {}, "pairs",
                    "A>B 6 c=1 r=1 lag 1 redundant; B>A 6 c=1 r=1 lag -1 redundant | [A B]"},
        // F every 100 s: p(F) = 0.70, so A>F has lift 1.42 though F is near each A; R, as near but rare, is listed.
        RelatedCase{"FrequentTagIsNeverThen", Join({Every('F', 0, 72, 100), Every('A', 1030, 6, 1200), Every('R', 1000, 6, 1200)}),
                    7200, kDefaults, {}, "pairs",
                    "A>R 6 c=1 r=1 lag -30 related; R>A 6 c=1 r=1 lag 30 follows |"},
        // p(B) = 0.285 in an hour: 5 of 5 meetings have a p_value of 0.0019; in two hours 8.9e-5.
        RelatedCase{"FiveChanceMeetingsAreNotListed", Join({Every('B', 0, 10, 360), Every('A', 330, 5, 360)}), 3600,
                    kDefaults, {}, "pairs", " |"},
        RelatedCase{"FiveMeetingsInTwoHoursAreListed", Join({Every('B', 0, 10, 360), Every('A', 330, 5, 360)}), 7200,
                    kDefaults, {}, "pairs",
                    "A>B 5 c=1 r=0.5 lag 30 follows; B>A 5 c=0.5 r=1 lag -30 related |"},
        RelatedCase{"AlwaysTogetherIsRedundantInOneGroup", Join({Hourly('A', 0), Hourly('B', 0)}), kDay, kDefaults, {},
                    "pairs", "A>B 6 c=1 r=1 lag 0 redundant; B>A 6 c=1 r=1 lag 0 redundant | [A B]"},
        RelatedCase{"HalfAWindowAfterAndNeverAloneFollows", Join({Hourly('A', 0), Hourly('B', 30)}), kDay, kDefaults,
                    {}, "pairs", "A>B 6 c=1 r=1 lag 30 follows; B>A 6 c=1 r=1 lag -30 related |"},
        RelatedCase{"HalfAWindowAfterAndAlsoAloneFollows", Join({Hourly('A', 0), Hourly('B', 30), Hourly('B', 1800)}),
                    kDay, kDefaults, {}, "pairs",
                    "A>B 6 c=1 r=0.5 lag 30 follows; B>A 6 c=0.5 r=1 lag -30 related |"},
        RelatedCase{"LagOfTwoIsRedundantNotFollows", Join({Hourly('A', 0), Hourly('B', 2)}), kDay, kDefaults, {},
                    "pairs", "A>B 6 c=1 r=1 lag 2 redundant; B>A 6 c=1 r=1 lag -2 redundant | [A B]"},
        RelatedCase{"LagOfTwoOneWayIsRelated", Join({Hourly('A', 0), Hourly('B', 2), Hourly('B', 1800)}), kDay,
                    kDefaults, {}, "pairs",
                    "A>B 6 c=1 r=0.5 lag 2 related; B>A 6 c=0.5 r=1 lag -2 related |"},
        RelatedCase{"LagOfThreeFollows", Join({Hourly('A', 0), Hourly('B', 3)}), kDay, kDefaults, {}, "pairs",
                    "A>B 6 c=1 r=1 lag 3 follows; B>A 6 c=1 r=1 lag -3 related |"},
        RelatedCase{"NegativeLagIsNotFollows", Join({Hourly('A', 0), Hourly('B', -30)}), kDay, kDefaults, {}, "pairs",
                    "A>B 6 c=1 r=1 lag -30 related; B>A 6 c=1 r=1 lag 30 follows |"},
        RelatedCase{"UnderM", Join({Hourly('A', 0, 4), Hourly('B', 0, 4)}), kDay, kDefaults, {}, "pairs", " |"},
        RelatedCase{"AtM", Join({Hourly('A', 0, 4), Hourly('B', 0, 4)}), kDay, RelatedSettings{60, 4, 1000}, {},
                    "pairs", "A>B 4 c=1 r=1 lag 0 redundant; B>A 4 c=1 r=1 lag 0 redundant | [A B]"},
        RelatedCase{"UnderConfidenceOneHalf", Join({Hourly('A', 0, 10), Hourly('B', 0, 4)}), kDay,
                    RelatedSettings{60, 4, 1000}, {}, "pairs", "B>A 4 c=1 r=0.4 lag 0 related |"},
        RelatedCase{"AtConfidenceOneHalf", Join({Hourly('A', 0, 10), Hourly('B', 0, 5)}), kDay,
                    RelatedSettings{60, 4, 1000}, {}, "pairs",
                    "B>A 5 c=1 r=0.5 lag 0 related; A>B 5 c=0.5 r=1 lag 0 related |"},
        // B every 150 s, A 10 s after 12 of them: p(B) = 0.554 in 6000 s (lift 1.81, p_value 8.3e-4),
        // 0.489 in 7200 s (lift 2.04, p_value 1.9e-4).
        RelatedCase{"UnderLiftTwo", Join({Every('B', 0, 40, 150), Every('A', 10, 12, 150)}), 6000, kDefaults, {},
                    "pairs", " |"},
        RelatedCase{"AtLiftTwo", Join({Every('B', 0, 40, 150), Every('A', 10, 12, 150)}), 7200, kDefaults, {},
                    "pairs", "A>B 12 c=1 r=0.3 lag -10 related |"},
        RelatedCase{"CrowdedAtKOthersIsNot", {"A 1000", "B 1000", "C 1000", "D 1000", "E 1000"}, kMonth,
                    RelatedSettings{60, 1, 4}, {}, "kept", "kept 5 crowded 0"},
        RelatedCase{"CrowdedAtKPlusOneOthers", {"A 1000", "B 1000", "C 1000", "D 1000", "E 1000"}, kMonth,
                    RelatedSettings{60, 1, 3}, {}, "kept", "kept 5 crowded 5"},
        // A and C each have 3 activations of others near (two of them B's), B 2: K = 2 crowds A and C,
        // which are left out as sources but still near B.
        RelatedCase{"CrowdedCountsActivationsNotTags", {"B 970", "A 1000", "C 1000", "B 1030"}, kMonth,
                    RelatedSettings{60, 1, 2}, {}, "kept", "kept 4 crowded 2"},
        RelatedCase{"CrowdedIsStillFoundNear", {"B 970", "A 1000", "C 1000", "B 1030"}, kMonth,
                    RelatedSettings{60, 1, 2}, {}, "pairs",
                    "B>A 2 c=1 r=0 lag -30 related; B>C 2 c=1 r=0 lag -30 related |"},
        RelatedCase{"ChainOfRedundantPairsIsOneGroup", Join({Hourly('A', 0), Hourly('B', 1), Hourly('C', 3)}), kDay,
                    kDefaults, {}, "pairs",
                    "A>B 6 c=1 r=1 lag 1 redundant; A>C 6 c=1 r=1 lag 3 follows; B>A 6 c=1 r=1 lag -1 redundant; "
                    "B>C 6 c=1 r=1 lag 2 redundant; C>A 6 c=1 r=1 lag -3 related; C>B 6 c=1 r=1 lag -2 redundant | [A B C]"},
        // 4/5 and 8/10 are one confidence: more together first, though C comes after A.
        RelatedCase{"TiesInOrder",
                    Join({Hourly('A', 0, 5), Hourly('B', 0, 4), Every('C', 500, 10, 3600), Every('D', 500, 8, 3600)}),
                    kDay, RelatedSettings{60, 4, 1000}, {}, "pairs",
                    "D>C 8 c=1 r=0.8 lag 0 redundant; B>A 4 c=1 r=0.8 lag 0 redundant; "
                    "C>D 8 c=0.8 r=1 lag 0 redundant; A>B 4 c=0.8 r=1 lag 0 redundant | [A B] [C D]"},
        RelatedCase{"NearestTieTakesTheEarlier", {"B 960", "A 1000", "B 1040"}, kMonth, kAnyOne, {}, "pairs",
                    "B>A 2 c=1 r=1 lag -40 related; A>B 1 c=1 r=1 lag -40 related |"},
        RelatedCase{"NoPeriodNoPairs", {"A 1000", "B 1000"}, 0, kAnyOne, {}, "pairs", " |"},
        RelatedCase{"NoPeriodNoCounts", {"A 1000", "B 1000"}, 0, kAnyOne, {}, "kept", "kept 0 crowded 0"},
        // Flood 2 holds D by an alarm that is not kept (D's was kept at 29990), not C's INACTIVE,
        // nor E's alarm at its end.
        RelatedCase{"ThreeFloodsTheSecondLikeTheFirst",
                    {"A 10000", "B 10100", "C 10599", "B 20000", "A 21199", "D 29990", "D 30010", "C 30020 I",
                     "E 30600"},
                    kDay, kDefaults, {Flood(10000, 10600), Flood(20000, 21200), Flood(30000, 30600)}, "floods",
                    "3 none; 2 like 0 0.666667; 1 none"},
        RelatedCase{"FloodTiesToTheEarliest",
                    {"A 10000", "B 10001", "A 20000", "B 20001", "A 30000", "B 30001", "C 30002", "C 40000"}, kDay,
                    kDefaults, {Flood(10000, 10600), Flood(20000, 20600), Flood(30000, 30600), Flood(40000, 40600)},
                    "floods", "2 none; 2 like 0 1; 3 like 0 0.666667; 1 like 2 0.333333"}),
    [](const testing::TestParamInfo<RelatedCase>& info) { return std::string(info.param.name); });

TEST(RelatedAlarms, ATagOutsideTheTableOrEventsOutOfOrderFail) {
    const std::vector<TimedEvent> outside = Events({"A 1000", "Z 1001"});
    EXPECT_THROW(ComputeRelatedAlarms(outside, 3, kDay, {}, {}), std::out_of_range);
    std::vector<TimedEvent> backwards = Events({"A 1000", "B 1001"});
    std::swap(backwards[0], backwards[1]);
    EXPECT_THROW(ComputeRelatedAlarms(backwards, kTags, kDay, {}, {}), std::invalid_argument);
}

// Ties go by the order given, not by the positions: with D, C, B, A as the
// table order the tied pairs and the groups come the other way round, and
// a group's tags are in that order too.
TEST(RelatedAlarms, TiesGoByTheOrderGiven) {
    const std::vector<TimedEvent> events =
        Events(Join({Hourly('A', 0), Hourly('B', 0), Every('C', 500, 6, 3600), Every('D', 500, 6, 3600)}));
    std::vector<std::uint32_t> order(kTags);
    for (std::uint32_t t = 0; t < kTags; ++t) order[t] = t < 4 ? 3 - t : t;
    const RelatedAlarms own = ComputeRelatedAlarms(events, kTags, kDay, {}, kDefaults);
    const RelatedAlarms given = ComputeRelatedAlarms(events, kTags, kDay, {}, kDefaults, 1, &order);
    EXPECT_EQ(Describe(own, "pairs"),
              "A>B 6 c=1 r=1 lag 0 redundant; B>A 6 c=1 r=1 lag 0 redundant; C>D 6 c=1 r=1 lag 0 redundant; "
              "D>C 6 c=1 r=1 lag 0 redundant | [A B] [C D]");
    EXPECT_EQ(Describe(given, "pairs"),
              "D>C 6 c=1 r=1 lag 0 redundant; C>D 6 c=1 r=1 lag 0 redundant; B>A 6 c=1 r=1 lag 0 redundant; "
              "A>B 6 c=1 r=1 lag 0 redundant | [D C] [B A]");
    const std::vector<std::uint32_t> shorter(3, 0);
    EXPECT_THROW(ComputeRelatedAlarms(events, kTags, kDay, {}, kDefaults, 1, &shorter), std::out_of_range);
}

// A month of 100,000 alarms of 2,000 tags, every tenth tag followed by the
// next at a lag of its own, 4 times in 5 (never alone): the figures of one thread on many.
TEST(RelatedAlarms, ThreadsGiveTheFiguresOfOneThread) {
    std::vector<TimedEvent> events;
    std::uint64_t state = 7;
    const auto next = [&](std::uint64_t below) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return (state >> 33) % below;
    };
    // Past the work below which one thread does it all, so that the parts
    // really run on threads: a year, as busy as a month of 100,000 alarms.
    constexpr std::int64_t kYear = 11 * kMonth;
    while (events.size() < tavrix::threads::kWorkForThreads + 100000) {
        const auto tag = static_cast<std::uint32_t>(next(2000));
        if (tag % 10 == 1) continue;  // only ever after the tag before
        const EventTime time = kBase + static_cast<EventTime>(next(kYear - 100));
        if (tag >= 1990 && time < kBase + kYear / 2) continue;  // in the long flood's later parts alone
        events.push_back(TimedEvent{time, tag, kActive});
        if (tag % 10 == 0 && next(10) < 8) events.push_back(TimedEvent{time + tag % 7, tag + 1, kActive});
    }
    std::stable_sort(events.begin(), events.end(), [](const TimedEvent& a, const TimedEvent& b) { return a.time < b.time; });
    const RelatedSettings settings{60, 5, 20};
    // A flood of most of the year, whose tag set is gathered in parts on
    // threads, then floods of an hour every 3 days, like it or each other.
    std::vector<FloodTimes> floods{Flood(0, kYear - 10 * kDay)};
    for (std::int64_t at = kYear - 9 * kDay; at < kYear; at += 3 * kDay) floods.push_back(Flood(at, at + 3600));
    const RelatedAlarms one = ComputeRelatedAlarms(events, 2000, kYear, floods, settings, 1);
    ASSERT_GT(one.pairs.size(), 100u);
    ASSERT_FALSE(one.groups.empty());
    ASSERT_TRUE(one.floods.back().like.has_value());
    for (const unsigned threads : {2U, 6U}) {
        const RelatedAlarms many = ComputeRelatedAlarms(events, 2000, kYear, floods, settings, threads);
        ASSERT_EQ(many.floods.size(), one.floods.size());
        for (std::size_t f = 0; f < one.floods.size(); ++f) {
            EXPECT_EQ(many.floods[f].tags, one.floods[f].tags);
            EXPECT_EQ(many.floods[f].like.has_value(), one.floods[f].like.has_value());
            if (one.floods[f].like && many.floods[f].like) {
                EXPECT_EQ(many.floods[f].like->flood, one.floods[f].like->flood);
                EXPECT_EQ(many.floods[f].like->jaccard, one.floods[f].like->jaccard);
            }
        }
        EXPECT_EQ(many.keptActivations, one.keptActivations);
        EXPECT_EQ(many.crowdedActivations, one.crowdedActivations);
        EXPECT_EQ(many.groups, one.groups);
        ASSERT_EQ(many.pairs.size(), one.pairs.size()) << threads;
        for (std::size_t i = 0; i < one.pairs.size(); ++i) {
            const RelatedPair& a = one.pairs[i];
            const RelatedPair& b = many.pairs[i];
            EXPECT_TRUE(a.first == b.first && a.then == b.then && a.together == b.together &&
                        a.confidence == b.confidence && a.reverseConfidence == b.reverseConfidence &&
                        a.lift == b.lift && a.pValue == b.pValue && a.medianLagSeconds == b.medianLagSeconds &&
                        a.kind == b.kind)
                << threads << " threads, pair " << i;
        }
    }
    // The same faults fail on threads as on one, the floods' walk beside them or not.
    std::vector<TimedEvent> outside = events;
    outside.push_back(TimedEvent{events.back().time, 2000, kActive});
    EXPECT_THROW(ComputeRelatedAlarms(outside, 2000, kYear, floods, settings, 4), std::out_of_range);
    std::vector<TimedEvent> backwards = events;
    backwards.insert(backwards.begin() + 10, TimedEvent{events.back().time, 3, kActive});
    EXPECT_THROW(ComputeRelatedAlarms(backwards, 2000, kYear, floods, settings, 4), std::invalid_argument);
    // Two faults in different parts: the first in timeline order is the one told.
    std::vector<TimedEvent> both = backwards;
    both.back().tag = 2000;
    EXPECT_THROW(ComputeRelatedAlarms(both, 2000, kYear, floods, settings, 4), std::invalid_argument);
    both = outside;
    both[10].tag = 2000;
    both[both.size() - 2].time = events.front().time;
    EXPECT_THROW(ComputeRelatedAlarms(both, 2000, kYear, floods, settings, 4), std::out_of_range);
}

// The tail where the terms' logarithms would cancel badly: a million trials,
// checked against the symmetry P(X >= k; n, p) = 1 - P(X >= n - k + 1; n, 1 - p)
// and against the closed forms of its ends.
// Thousands of listed pairs: their lags and reverse confidences are made in
// parts of the list on threads: each pair as on one thread, in its place.
TEST(RelatedAlarms, ManyListedPairsAreMadeOnThreadsAsOnOne) {
    // 300 tags in 30 bunches of 10 that alarm within seconds of each other,
    // each bunch 2,000 times a year, hours apart: every pair within a bunch
    // is listed, each way (2,700 pairs).
    std::vector<TimedEvent> events;
    constexpr std::int64_t kYear = 12 * kMonth;
    for (std::uint32_t bunch = 0; bunch < 30; ++bunch) {
        for (std::int64_t k = 0; k < 2000; ++k) {
            const EventTime at = kBase + (k * 30 + bunch) * (kYear / 60000) + (k * 7 + bunch) % 50;
            for (std::uint32_t member = 0; member < 10; ++member) {
                events.push_back(TimedEvent{at + static_cast<EventTime>((member * (k + 3)) % 9), bunch * 10 + member, kActive});
            }
        }
    }
    std::stable_sort(events.begin(), events.end(), [](const TimedEvent& a, const TimedEvent& b) { return a.time < b.time; });
    const RelatedSettings settings{60, 5, 1000};
    const RelatedAlarms one = ComputeRelatedAlarms(events, 300, kYear, {}, settings, 1);
    ASSERT_EQ(one.pairs.size(), 2700u);
    const RelatedAlarms many = ComputeRelatedAlarms(events, 300, kYear, {}, settings, 4);
    ASSERT_EQ(many.pairs.size(), one.pairs.size());
    for (std::size_t i = 0; i < one.pairs.size(); ++i) {
        const RelatedPair& a = one.pairs[i];
        const RelatedPair& b = many.pairs[i];
        EXPECT_TRUE(a.first == b.first && a.then == b.then && a.together == b.together &&
                    a.reverseConfidence == b.reverseConfidence && a.medianLagSeconds == b.medianLagSeconds &&
                    a.kind == b.kind)
            << "pair " << i;
    }
    EXPECT_EQ(many.groups, one.groups);
}

TEST(RelatedAlarms, BinomialTailHoldsItsClosedFormsAndSymmetry) {
    EXPECT_EQ(BinomialUpperTail(10, 0, 0.3), 1.0);
    EXPECT_EQ(BinomialUpperTail(10, 11, 0.3), 0.0);
    EXPECT_NEAR(BinomialUpperTail(5, 5, 0.3) / std::pow(0.3, 5), 1.0, 1e-12);
    EXPECT_NEAR(BinomialUpperTail(1000000, 1, 1e-6) / -std::expm1(1000000 * std::log1p(-1e-6)), 1.0, 1e-12);
    for (const std::uint64_t k : {499000ULL, 500000ULL, 500500ULL, 502000ULL}) {
        const double upper = BinomialUpperTail(1000000, k, 0.5);
        const double mirror = BinomialUpperTail(1000000, 1000000 - k + 1, 0.5);
        EXPECT_NEAR(upper + mirror, 1.0, 1e-12) << k;
    }
}

// ---------------------------------------------------------------------------
// The options of the related figures (their bad values are rows of the
// options' table in alarm_figures_test.cpp).

AlarmOptionText Related(std::optional<std::string> window, std::optional<std::string> min,
                        std::optional<std::string> maxWindow) {
    AlarmOptionText text;
    text.relatedWindow = std::move(window);
    text.relatedMin = std::move(min);
    text.relatedMaxWindow = std::move(maxWindow);
    return text;
}

TEST(RelatedOptions, DefaultsAndGoodValuesReachTheSettingsAndABadOneChangesNothing) {
    AlarmSettings settings;
    EXPECT_EQ(settings.related.windowSeconds, 60u);
    EXPECT_EQ(settings.related.minTogether, 5u);
    EXPECT_EQ(settings.related.maxWindow, 1000u);
    ASSERT_FALSE(ApplyAlarmOptions(Related("30", "7", "200"), settings));
    EXPECT_EQ(settings.related.windowSeconds, 30u);
    EXPECT_EQ(settings.related.minTogether, 7u);
    EXPECT_EQ(settings.related.maxWindow, 200u);
    ASSERT_TRUE(ApplyAlarmOptions(Related("45", "8", "0"), settings));
    EXPECT_EQ(settings.related.windowSeconds, 30u);
    EXPECT_EQ(settings.related.minTogether, 7u);
}

}  // namespace
}  // namespace tavrix::alarms
