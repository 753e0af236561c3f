// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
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

/// The most sources a timeline can tell apart (TimedEvent::source).
inline constexpr std::size_t kMostTimelineSources = 65536;

/// The timed events of one range of a time-ordered timeline: a view, never a copy.
using TimedSpan = std::span<const TimedEvent>;

/// The order of first appearance, in scan order, of the tags that have events
/// in a range: `rank[tag]` for each tag of the merged table (kNoRank for one
/// without), and `table` the counts of those events alone, in that order.
struct RangeTable {
    static constexpr std::uint32_t kNoRank = 0xFFFFFFFF;
    std::vector<std::uint32_t> rank;
    std::unique_ptr<TagTable> table = std::make_unique<TagTable>();
};

/// The timeline of a report: the timed events of all its folder sources, in
/// scan order (source order, then listing and line order) until SortByTime,
/// each tag given as its position in the report's merged table and each
/// event marked with its source's position. Holds the events in one array
/// of 16 bytes an event; ordering them takes at most 8 bytes an event more
/// for as long as it runs (about 2 where the logs are mostly in order).
class ReportTimeline {
public:
    /// Takes the events of the folder source numbered `source` (below
    /// kMostTimelineSources) and counts its untimed events. With `toMerged`,
    /// each tag position is turned into toMerged[position] (the merged
    /// table's); without, the positions already are the merged table's.
    /// `events` is left empty.
    void AddSource(Timeline&& events, const std::vector<std::uint32_t>* toMerged, std::uint16_t source);
    /// The same, each file of events.files a source of its own: the events
    /// of the f-th numbered `firstSource` + f (all below kMostTimelineSources).
    void AddSourceByFile(Timeline&& events, const std::vector<std::uint32_t>* toMerged, std::uint16_t firstSource);

    /// For each source number below `sources`: the tags of its events in
    /// `range`, in order of first appearance in scan order, with their counts
    /// there (a RangeTable each). Before SortByTime.
    std::vector<RangeTable> SourceTablesOfRange(const TimeRange& range, const TagTable& merged, std::size_t sources);

    /// The tags in `range` in order of first appearance in scan order, with
    /// their counts there (see RangeTable); `merged` is the table the
    /// positions refer to. Before SortByTime; the events stay as they are.
    RangeTable TableOfRange(const TimeRange& range, const TagTable& merged);

    /// Orders the events by time; equal times keep scan order. Runs of
    /// events already in order are merged all at once, in slices on up to
    /// `threads` threads (one below threads::kWorkForThreads events).
    void SortByTime(unsigned threads = 1);

    /// The events, in scan order before SortByTime and in time order after.
    const TimedEvents& Events();
    /// After SortByTime: the events of `range`, found by binary search.
    TimedSpan Range(const TimeRange& range) const;
    /// The untimed events of every source.
    std::uint64_t Untimed() const { return m_Untimed; }

private:
    void Join();

    std::vector<TimedEvents> m_Parts;  // one per source, until joined
    TimedEvents m_Events;
    std::uint64_t m_Untimed = 0;
};

}  // namespace tavrix::alarms
