// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "alarms/alarm_figures.h"

namespace tavrix::alarms {

inline constexpr std::int64_t kDaySeconds = 86400;

/// The two-sided exact conditional test of two Poisson rates: with N =
/// baseline + current and p0 = currentSeconds / (baselineSeconds +
/// currentSeconds), the sum of P(X = x), X ~ Binomial(N, p0), over every x
/// with P(X = x) <= P(X = current) * (1 + 1e-7), at most 1; 1 when N = 0.
/// Both seconds above 0, N below 2^63. Log space, O(log N + the width of the
/// distribution); each tail cut where what is left is below 1e-14 of it.
double PoissonRatesPValue(std::uint64_t baseline, std::uint64_t current, std::int64_t baselineSeconds,
                          std::int64_t currentSeconds);

/// A tag's alarms in the baseline and in the current period; `tag` is carried as it is.
struct TagAlarmCounts {
    std::uint32_t tag;
    std::uint64_t baseline;
    std::uint64_t current;
};

/// A count of each period divided by that period's days.
struct PerDayPair {
    double baseline = 0;
    double current = 0;
};

enum class TagChange { New, Gone, Unchanged, Changed };

/// One tag compared: its alarms, their rates per day and the test of the change.
struct TagComparison {
    std::uint32_t tag = 0;
    std::uint64_t baseline = 0;
    std::uint64_t current = 0;
    double baselinePerDay = 0;
    double currentPerDay = 0;
    double changePerDay = 0;  ///< currentPerDay - baselinePerDay
    TagChange status = TagChange::Changed;
    double pValue = 1;
    bool significant = false;  ///< pValue < 0.05 and baseline + current >= 5
};

/// A current period compared with a baseline (see CompareWithBaseline).
struct BaselineComparison {
    double baselineDays = 0;
    double currentDays = 0;
    PerDayPair alarms;
    PerDayPair timedEvents;
    PerDayPair floods;          ///< their number
    PerDayPair floodIntervals;  ///< the sum of their intervals
    PerDayPair stale;           ///< stale episodes
    PerDayPair unacknowledged;
    std::vector<TagComparison> tags;  ///< by |changePerDay| descending, exactly, then as given
    std::optional<double> improvementShareTop10Percent;  ///< nothing when no tag fell
};

/// The figures of the current range [from, to) of `currentSeconds` compared
/// with those of the baseline range of `baselineSeconds` (both above 0, each
/// its `to` minus its `from`). `tags` lists every tag in the order of first
/// appearance (the baseline's tags in scan order, then the current's that the
/// baseline has no event of); tags with no alarm in either period are left
/// out. The counts of each period, and their sums over the tags, fit 64 bits.
BaselineComparison CompareWithBaseline(std::int64_t baselineSeconds, std::int64_t currentSeconds,
                                       const AlarmFigures& baseline, const AlarmFigures& current,
                                       std::span<const TagAlarmCounts> tags);

/// The per-tag input of CompareWithBaseline from the tables of its two
/// ranges (RangeTable, of one merged table): the baseline's tags in its order
/// of first appearance, then the current range's that the baseline has no
/// event of, in its order; each with its alarms (ACTIVE events) in both and
/// `tag` its merged position.
std::vector<TagAlarmCounts> RangeTagAlarms(const RangeTable& baseline, const RangeTable& current);

/// The name of a status as the kpi writes it: "new", "gone", "unchanged" or "changed".
const char* TagChangeName(TagChange status);

}  // namespace tavrix::alarms
