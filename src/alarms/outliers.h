// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "alarms/period_figures.h"
#include "alarms/report_timeline.h"
#include "line/event_kind.h"
#include "line/event_time.h"
#include "statistics/timeline.h"

namespace tavrix::alarms {

/// How far an event may lie from the busy days and still stay.
inline constexpr std::int64_t kOutlierDistanceSeconds = 30 * kSecondsPerDay;
/// The longest period of the hour-by-hour and day-by-day figures without --long-period.
inline constexpr std::int64_t kLongestPeriodSeconds = 366 * kSecondsPerDay;
/// The last second that a log line can name: 9999-12-31T23:59:59.
inline constexpr EventTime kLastEventTime = 3652059 * kSecondsPerDay - 1;

/// The events far from the rest (FindOutliers). A busy day is a calendar day
/// holding at least 1 % of the events given (day count x 100 >= events).
struct Outliers {
    std::span<const TimedEvent> kept;  ///< the events that stay: one run of the events given (a view of them)
    std::uint64_t count = 0;           ///< the events given that are not in `kept`
    std::optional<TimedEvent> first;   ///< the first outlier in time order; nothing when count is 0
    std::optional<EventTime> firstBusyDay;  ///< its midnight; nothing when no day is busy (then none is an outlier)
    std::optional<EventTime> lastBusyDay;   ///< its midnight; set with firstBusyDay
    EventTime keptFrom = 0;               ///< first time that stays: firstBusyDay - 30 days, at least 0
    EventTime keptUntil = kLastEventTime; ///< last time that stays: lastBusyDay + 1 day + 30 days, at most the last
    /// [keptFrom, keptUntil + 1): the times that stay, as a range of the report holds them.
    TimeRange KeptRange() const { return TimeRange{keptFrom, keptUntil + 1}; }
};

/// The outliers of `events` (in time order, equal times in scan order): each
/// event more than 30 days before the first busy day's midnight, or more than
/// 30 days after the last busy day's end (the next midnight); an event exactly
/// 30 days off stays. None without a busy day. Two walks from the ends, a day
/// at a time, and two binary searches; nothing is allocated.
Outliers FindOutliers(std::span<const TimedEvent> events);

/// "INACTIVE", "ACTIVE" or "ACKNOWLEDGED"; "?" for any other kind.
std::string_view KindWord(EventKind kind);

/// `time` as a message names it: `YYYY-MM-DD HH:MM:SS` (0 to kLastEventTime).
std::string MessageTime(EventTime time);

/// The warning about `outliers` (count above 0) for standard error, without
/// the program's name and line end: the count, the busy days, and the first
/// outlier as its time, `shownTag` (its tag's name as the caller shows names)
/// and kind; then what --drop-outliers does, or that it did (`dropped`).
std::string OutlierWarning(const Outliers& outliers, std::string_view shownTag, bool dropped);

/// The period that ComputeAlarmFigures gives `events` (time-ordered) with
/// `range`, found without counting anything, so that a period too long can be
/// refused before figures are made over it; nothing without events.
std::optional<Period> PeriodOfEvents(std::span<const TimedEvent> events, const TimeRange& range);

/// Whether `period` is too long for the hour-by-hour and day-by-day figures
/// without --long-period: longer than 366 days (a leap year is not).
inline bool IsLongPeriod(const Period& period) { return period.end - period.start > kLongestPeriodSeconds; }

/// The refusal of a long `period` for the figures named by `figures` (such as
/// "hourly"), without the program's name and line end: it names the first and
/// last event and suggests --from/--to and --long-period; when `rangeGiven`
/// (--from or --to widened or cut the period) it names the period too.
std::string LongPeriodMessage(std::string_view figures, const Period& period, EventTime firstEvent,
                              EventTime lastEvent, bool rangeGiven);

}  // namespace tavrix::alarms
