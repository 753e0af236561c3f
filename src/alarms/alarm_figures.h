// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <vector>

#include "alarms/related_alarms.h"
#include "alarms/report_timeline.h"
#include "line/event_time.h"
#include "statistics/tag_table.h"
#include "statistics/timeline.h"

namespace tavrix::alarms {

inline constexpr std::int64_t kIntervalSeconds = 600;
inline constexpr std::int64_t kHourSeconds = 3600;

/// A period of figures: [start, end), both aligned to an interval, end after start.
/// It is given, not derived, so that the figures of one source can be those of
/// the whole report's period.
struct Period {
    EventTime start = 0;
    EventTime end = 0;
    std::uint64_t Intervals() const { return static_cast<std::uint64_t>((end - start) / kIntervalSeconds); }
};

/// A number of hours with up to nine decimals: `whole` hours and
/// `billionths` (below 10^9) of an hour.
struct Hours {
    std::uint64_t whole = 0;
    std::uint32_t billionths = 0;
    /// The whole seconds in so many hours (rounded down): a whole number of
    /// seconds is longer than the hours exactly when it is longer than this.
    std::int64_t FloorSeconds() const;
};

/// The thresholds of the figures (each above 0, the counts at least 1;
/// floodEnd at most floodStart).
struct AlarmSettings {
    std::uint64_t floodStart = 10;  ///< a flood starts at an interval with more alarms than this
    std::uint64_t floodEnd = 5;     ///< and ends at the first interval with fewer than this
    std::uint64_t chatter = 3;      ///< a tag chatters with this many alarms within 60 s
    Hours staleHours{24, 0};        ///< an episode is stale when strictly longer than this
    TimeRange range;                ///< the times that count; it widens the period
    std::uint64_t fleetingSeconds = 10;  ///< an episode of at most this many seconds may be fleeting
    TimeRange baseline;             ///< a range compared with `range`: both ends or neither
    RelatedSettings related;        ///< W, M and K of the alarms that come together
    bool longPeriod = false;    ///< hour-by-hour and day-by-day figures also over more than 366 days (IsLongPeriod)
    bool dropOutliers = false;  ///< the figures leave out the events far from the rest (FindOutliers)
};

/// A tag with a number of alarms; `tag` is a position in the tag table.
struct TagAlarms {
    std::uint32_t tag;
    std::uint64_t alarms;
};

struct Flood {
    EventTime start;  ///< start of its first interval
    EventTime end;    ///< end of its last interval
    std::uint64_t intervals = 0;
    std::uint64_t alarms = 0;
    std::uint64_t peak = 0;      ///< most alarms in one of its intervals
    std::vector<TagAlarms> top;  ///< at most 5, most first, ties in table order
};

struct ChatteringTag {
    std::uint32_t tag;
    std::uint64_t mostIn60s;
    std::uint64_t alarms;
};

/// An episode of a tag: from an alarm while not in alarm to its next INACTIVE.
/// 24 bytes, as a timeline where every episode is stale holds one for every
/// three events.
struct Episode {
    EventTime start;
    EventTime last;     ///< its end, or the last timed event while open
    std::uint32_t tag;
    bool open = false;  ///< no INACTIVE yet
    /// Nothing while open.
    std::optional<EventTime> End() const { return open ? std::nullopt : std::optional<EventTime>(last); }
    /// Up to the end, or the last timed event when open.
    std::int64_t Seconds() const { return last - start; }
};
static_assert(sizeof(Episode) == 24);

/// The alarms of one clock hour that has any.
struct HourAlarms {
    EventTime start;
    std::uint64_t alarms;
};

/// The published benchmarks that the figures are judged by.
enum class Benchmark {
    AveragePer10MinAcceptable,  ///< average alarms per 10 minutes, about 1 or fewer
    AveragePer10MinManageable,  ///< the same, about 2 or fewer
    AveragePerHour,             ///< average alarms per hour, about 6 or fewer
    Peak10Min,                  ///< most alarms in one interval, 10 or fewer
    IntervalsOverThreshold,     ///< percent of intervals over the flood start, under 1
    TimeInFlood,                ///< percent of the period in flood, under 1
    Chattering,                 ///< chattering tags, none
    Stale,                      ///< stale alarms, fewer than 5
    Top10Share,                 ///< percent of ACTIVE events made by the 10 most frequent tags, 5 at most
    // The hand-out's own (MarkFigures), never among AlarmFigures::verdicts.
    AveragePerDay,              ///< alarms a day, about 150 (very likely acceptable) / 300 (most manageable)
    AveragePerHourManageable,   ///< average alarms per hour, about 12 or fewer: the most manageable
    HoursOver30,                ///< percent of the clock hours with more than 30 alarms, under about 1
    StaleOnAnyDay,              ///< stale alarms on the day with the most, fewer than 5
    Fleeting,                   ///< fleeting episodes, none
};

/// A figure judged by its benchmark: within (it meets it) or above.
struct Verdict {
    Benchmark benchmark;
    double figure;  ///< as judged (a count as a number)
    double limit;   ///< the benchmark's number
    bool within;
};

/// The alarm-rate figures of a timeline (see ComputeAlarmFigures).
struct AlarmFigures {
    std::uint64_t timedEvents = 0;
    std::uint64_t untimedEvents = 0;

    bool hasPeriod = false;      ///< false without a timed event; then the rest is zero or empty
    EventTime periodStart = 0;   ///< aligned to an interval
    EventTime periodEnd = 0;     ///< exclusive, aligned to an interval
    std::uint64_t intervals = 0; ///< of 10 minutes in the period

    std::uint64_t alarms = 0;
    EventTime peakStart = 0;
    std::uint64_t peakAlarms = 0;
    std::uint64_t intervalsOverThreshold = 0;

    std::vector<Flood> floods;
    std::uint64_t floodIntervals = 0;

    std::vector<ChatteringTag> chattering;  ///< most_in_60s, then alarms descending, then table order
    // In blocks (std::deque): made from the parts' own blocks as they are given back.
    std::deque<Episode> stale;              ///< by start, then table order
    std::deque<Episode> standing;           ///< open at the end, by start, then table order

    std::uint64_t acknowledged = 0;
    std::uint64_t unacknowledged = 0;
    std::optional<std::int64_t> medianAckSeconds;
    std::optional<std::int64_t> p90AckSeconds;

    EventTime firstHour = 0;          ///< the hour holding the period's start
    EventTime lastHour = 0;           ///< the hour holding its last second
    std::vector<HourAlarms> hourly;   ///< only the hours with alarms, in order
    std::array<std::uint64_t, 24> byHourOfDay{};

    /// The share of the table's ACTIVE events that its 10 most frequent tags
    /// made, in percent; nothing without an ACTIVE event in the table.
    std::optional<double> top10SharePercent;
    /// Each figure judged by its benchmark, in the order of Benchmark (the
    /// top-10 share only where there is one); empty without a period.
    std::vector<Verdict> verdicts;

    /// alarms / intervals, 6 alarms / intervals, and the percentages of the
    /// intervals over the threshold and in flood; nothing without a period.
    std::optional<double> AveragePer10Min() const;
    std::optional<double> AveragePerHour() const;
    std::optional<double> PercentIntervalsOverThreshold() const;
    std::optional<double> PercentTimeInFlood() const;
    /// The number of clock hours from firstHour to lastHour (0 without a period).
    std::uint64_t Hours() const;
};

/// What the figures are computed over.
struct FigureInput {
    std::span<const TimedEvent> events;  ///< in time order
    std::size_t tags = 0;                ///< the events' tag positions are below this
    std::uint64_t untimed = 0;           ///< carried into the figures as it is
    /// The order of the tags for ties ("table order"): order[tag] for each
    /// position; null: the positions' own order.
    const std::vector<std::uint32_t>* order = nullptr;
    /// The table whose top-10 share is judged; null: none.
    const TagTable* counts = nullptr;
    /// The period of the figures (holding every event), the same for every
    /// source of a report; nothing: the events' and the range's (see
    /// ComputeAlarmFigures). With one and no event the rates are 0 over it.
    std::optional<Period> period;
};

/// The figures of `input` over input.period, or else over the intervals from
/// the range's start (or the first event's) to its end (or the last event's).
/// One pass, in slices on up to `threads` threads (16 at most), counts the
/// intervals and hours and groups the events by tag (4 bytes an event, 8
/// past 34 years of span); then each share of the tags walks its events for
/// episodes, acknowledgements and chattering. The verdicts are decided here, once.
AlarmFigures ComputeAlarmFigures(const FigureInput& input, const AlarmSettings& settings, unsigned threads = 1);

/// The same for `events` whose positions and order are those of `table`, the
/// table judged too.
AlarmFigures ComputeAlarmFigures(const TagTable& table, std::span<const TimedEvent> events, std::uint64_t untimed,
                                 const AlarmSettings& settings, unsigned threads = 1);

}  // namespace tavrix::alarms
