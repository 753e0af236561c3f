// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "alarms/alarm_figures.h"
#include "alarms/period_figures.h"
#include "statistics/timeline.h"

namespace tavrix::alarms {

/// The day-by-day figures of one timeline (all sources, or one) over a
/// period: each day's, the means over the whole days, the longest silence.
/// Nothing and empty without a period.
struct DayByDay {
    std::vector<DayFigures> daily;
    std::optional<double> dailyAveragePer10Min;  ///< mean of the whole days' averages
    std::optional<double> dailyPeakMean;         ///< mean of the whole days' peaks
    std::optional<Silence> longestSilence;
};

/// The DayByDay of `events` (in time order, all within `period`), in one
/// walk on up to `threads` threads (DailyFiguresAndSilence).
DayByDay ComputeDayByDay(const std::optional<Period>& period, std::span<const TimedEvent> events,
                         unsigned threads = 1);

/// Some sources' events of a timeline, gathered source by source, each
/// source's still in time order: `starts[s]` to `starts[s + 1]` are those of
/// source number s (an empty range for a source not gathered).
struct EventsBySource {
    TimedEvents events;
    std::vector<std::size_t> starts;
    std::span<const TimedEvent> Of(std::size_t source) const {
        return {events.data() + starts[source], starts[source + 1] - starts[source]};
    }
};

/// The events of each source (a number below `sources`) of `events` (in time
/// order, which must outlive it), counted in slices on up to `threads`
/// threads (8 bytes a source and slice), so that the events of a few sources
/// at a time can then be gathered.
class SourceCounts {
public:
    SourceCounts(std::span<const TimedEvent> events, std::size_t sources, unsigned threads = 1);

    /// Source number `source`'s events.
    std::size_t Of(std::size_t source) const { return m_Totals.at(source); }

    /// The events of the sources that `wanted` (one flag a source) names:
    /// a stable counting sort in the same slices, 16 bytes an event gathered.
    EventsBySource Gather(const std::vector<bool>& wanted) const;

private:
    std::span<const TimedEvent> m_Events;
    std::size_t m_Slices = 1;
    std::vector<std::vector<std::size_t>> m_Counts;  // each slice's events of each source
    std::vector<std::size_t> m_Totals;
};

/// The input of source `source`'s figures; `order` is the calling thread's
/// own, for an order of ties that the input may point to.
using SourceInput = std::function<FigureInput(std::size_t source, std::vector<std::uint32_t>& order)>;

/// What a caller adds to each source's figures, on the thread that made
/// them and with as many threads to use as they had.
using EachSource = std::function<void(std::size_t source, const FigureInput& input, const AlarmFigures& figures,
                                      unsigned threads)>;

/// The figures and day-by-day figures (over input.period) of each of
/// `sources` sources, in order, each followed by `more` (where given). A
/// source of a large share of the events is computed on up to `threads`
/// threads, one after the other; the rest are shared out on those threads,
/// each source on its share of them (threads / sources, at least one).
void ComputeEachSource(std::size_t sources, const SourceInput& inputOf, const AlarmSettings& settings, unsigned threads,
                       std::vector<AlarmFigures>& figures, std::vector<DayByDay>& days, const EachSource& more = {});

}  // namespace tavrix::alarms
