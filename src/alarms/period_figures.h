// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "alarms/alarm_figures.h"
#include "line/event_time.h"
#include "statistics/timeline.h"

namespace tavrix::alarms {

inline constexpr std::uint64_t kIntervalsPerDay = kSecondsPerDay / kIntervalSeconds;  // 144

/// The period that ComputeAlarmFigures gave `figures`; nothing without one.
std::optional<Period> PeriodOf(const AlarmFigures& figures);

/// The thresholds of the period figures.
struct PeriodSettings {
    /// An episode is stale at t when t - start > S hours: this is S hours in
    /// seconds, rounded down, which is exact for times in whole seconds (so S
    /// may be a fraction of an hour). At least 0.
    std::int64_t staleSeconds = 24 * kHourSeconds;
    std::uint64_t fleetingSeconds = 10;  ///< L: an episode of at most L seconds may be fleeting; at least 1
};

/// The settings of `settings`: S from staleHours, L from fleetingSeconds.
PeriodSettings PeriodSettingsOf(const AlarmSettings& settings);

/// One calendar day holding at least one interval of the period.
struct DayFigures {
    EventTime date = 0;            ///< the day's midnight (as YYYY-MM-DD: its first 10 bytes)
    std::uint64_t intervals = 0;   ///< the period's intervals in that day, 1 to 144
    std::uint64_t alarms = 0;      ///< the alarms in those intervals
    std::uint64_t peak = 0;        ///< the most alarms in one of those intervals
    double AveragePer10Min() const { return static_cast<double>(alarms) / static_cast<double>(intervals); }
};

/// A stretch of the period without a timed event.
struct Silence {
    EventTime start = 0;  ///< the period's start or a timed event's time
    EventTime end = 0;    ///< the next timed event's time or the period's end
    std::int64_t Seconds() const { return end - start; }
};

/// A tag with fleeting episodes; `tag` as the timeline gives it.
struct FleetingTag {
    std::uint32_t tag;
    std::uint64_t episodes;
};

/// The day-by-day and whole-period figures of a timeline over a period; every
/// optional figure is nothing without a period.
struct PeriodFigures {
    std::vector<DayFigures> daily;  ///< in order; empty without a period
    /// The means of the whole days' (144 intervals) average_per_10min and
    /// peak; nothing when the period holds no whole day.
    std::optional<double> dailyAveragePer10Min;
    std::optional<double> dailyPeakMean;
    std::optional<Silence> longestSilence;
    std::optional<double> averagePerDay;        ///< 144 x alarms / N
    std::optional<std::uint64_t> hoursOver30;   ///< clock hours of `hourly` with more than 30 alarms
    std::optional<double> percentHoursOver30;   ///< of all the clock hours of `hourly`
    std::vector<FleetingTag> fleeting;          ///< by episodes descending, then tag position
    std::uint64_t fleetingEpisodes = 0;
    std::optional<std::uint64_t> staleMostInADay;
};

/// The days of `period` with their intervals, alarms and peaks, from the
/// alarms of `events` (in time order, all within the period).
std::vector<DayFigures> DailyFigures(const Period& period, std::span<const TimedEvent> events);

/// The longest of: the period's start to the first event, each event to the
/// next, the last event to the period's end; the earliest of equals; the
/// whole period without an event. `events` in time order, within the period.
Silence LongestSilence(const Period& period, std::span<const TimedEvent> events);

/// DailyFigures and LongestSilence of `events` in one walk, in slices of the
/// timeline on up to `threads` threads (one below kWorkForThreads events),
/// whose counts add up; besides the figures, 16 bytes a day and slice.
struct DaysAndSilence {
    std::vector<DayFigures> daily;
    Silence longestSilence;
};
DaysAndSilence DailyFiguresAndSilence(const Period& period, std::span<const TimedEvent> events, unsigned threads = 1);

/// All the figures of PeriodFigures for `events` (a timeline's or one
/// source's timed events, in time order with equal times in scan order, all
/// within `period`; nothing for `period` only when there are none). One walk
/// in slices of the timeline on up to `threads` threads, then each tag's
/// slices joined, by ranges of tags; besides the figures, 32 bytes a tag
/// position up to the largest one met and 24 bytes a day, a slice each.
/// Throws std::invalid_argument for an event outside the period or of no
/// known kind, a period not of whole intervals, or settings out of bounds.
PeriodFigures ComputePeriodFigures(const std::optional<Period>& period, std::span<const TimedEvent> events,
                                   const PeriodSettings& settings, unsigned threads = 1);

/// Puts `fleeting` in order of episodes descending, then of `order[tag]`
/// (a range's order of first appearance, as FigureInput::order); null: as it is.
void OrderFleeting(std::vector<FleetingTag>& fleeting, const std::vector<std::uint32_t>* order);

/// How the hand-out marks a figure beside its benchmarks.
enum class Mark {
    Within,      ///< it meets the benchmark (both, where there are two)
    Manageable,  ///< above the first benchmark, within the second ("the most manageable")
    Above,       ///< it meets none
    NotJudged,   ///< counted at a threshold other than the benchmark's own
};

/// One row of the hand-out's table of figures: the figure, as judged, and its mark.
struct MarkedFigure {
    Benchmark benchmark;  ///< the row's (first) benchmark
    double figure;
    Mark mark;
};

/// The rows of the hand-out, in the order the page shows them: alarms a day
/// (150 / 300), average per 10 minutes (1 / 2), per hour (6 / 12), the peak
/// interval, hours over 30 (under 1 %), intervals over the flood start and
/// time in flood (not judged unless --flood-start is 10, and for time in
/// flood --flood-end 5), chattering (none; not judged unless --chatter 3),
/// stale on any day (fewer than 5, judging stale_most_in_a_day; not judged
/// unless --stale-hours 24), fleeting (none) and the top-10 share where there
/// is one. Empty without a period.
std::vector<MarkedFigure> MarkFigures(const AlarmFigures& figures, const PeriodFigures& period,
                                      const AlarmSettings& settings);

/// The floods that began on one calendar day.
struct FloodDay {
    EventTime date = 0;          ///< the day's midnight
    std::uint64_t floods = 0;
    std::uint64_t alarms = 0;    ///< the alarms of those floods
};

/// The hand-out's orders of the figures: the floods by size, the days with
/// floods, the busiest clock hours.
struct HandoutOrders {
    /// Positions in AlarmFigures::floods, most alarms first, ties by start.
    std::vector<std::size_t> floodsBySize;
    std::vector<FloodDay> floodsPerDay;   ///< the days with a flood, in order
    std::vector<HourAlarms> busiestHours; ///< at most `busiest`, most alarms first, ties by start
};

/// The orders of `figures`, with the `busiest` hours that have alarms.
HandoutOrders OrderForHandout(const AlarmFigures& figures, std::size_t busiest = 10);

}  // namespace tavrix::alarms
