// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "line/event_time.h"
#include "statistics/tag_table.h"
#include "statistics/timeline.h"

namespace tavrix::alarms {

/// The half-open range [from, to) of times that count; either end may be open.
struct TimeRange {
    std::optional<EventTime> from;
    std::optional<EventTime> to;
    bool Limited() const { return from.has_value() || to.has_value(); }
    bool Holds(EventTime time) const { return (!from || time >= *from) && (!to || time < *to); }
};

/// The timeline of a report: the timed events of all its folder sources, in
/// scan order (source order, then listing and line order) until SortByTime,
/// each tag given as its position in the report's merged table. Holds the
/// events in one array of 16 bytes an event; ordering them takes at most 8
/// bytes an event more for as long as it runs.
class ReportTimeline {
public:
    /// Takes the events of one folder source, whose table `sourceTable` has
    /// just been added to `merged` (so that each of its names is there), and
    /// counts its untimed events. Positions are turned from `sourceTable`'s
    /// into `merged`'s; they stay as they are when the two are one table.
    /// `source` is left empty.
    void AddSource(const TagTable& sourceTable, Timeline&& source, const TagTable& merged);

    /// Keeps the events of `range` only, and fills `filtered` (emptied first)
    /// with the tag counts of those events alone, in order of first
    /// appearance among them in scan order; positions then refer to
    /// `filtered`, and no event is untimed any more. Before SortByTime.
    void KeepRange(const TimeRange& range, const TagTable& merged, TagTable& filtered);

    /// Orders the events by time; equal times keep scan order. Runs of
    /// events already in order are merged on up to `threads` threads (one
    /// below threads::kWorkForThreads events).
    void SortByTime(unsigned threads = 1);

    /// The events, in scan order before SortByTime and in time order after.
    const TimedEvents& Events();
    std::uint64_t Untimed() const { return m_Untimed; }

private:
    void Join();

    std::vector<TimedEvents> m_Parts;  // one per source, until joined
    TimedEvents m_Events;
    std::uint64_t m_Untimed = 0;
};

}  // namespace tavrix::alarms
