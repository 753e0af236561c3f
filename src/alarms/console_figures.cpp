// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#include "alarms/console_figures.h"

#include <stdexcept>

namespace tavrix::alarms {

DayByDay ComputeDayByDay(const std::optional<Period>& period, std::span<const TimedEvent> events) {
    DayByDay result;
    if (!period) return result;
    result.daily = DailyFigures(*period, events);
    result.longestSilence = LongestSilence(*period, events);
    double averages = 0.0;
    double peaks = 0.0;
    std::uint64_t wholeDays = 0;
    for (const DayFigures& day : result.daily) {
        if (day.intervals != kIntervalsPerDay) continue;
        averages += day.AveragePer10Min();
        peaks += static_cast<double>(day.peak);
        ++wholeDays;
    }
    if (wholeDays != 0) {
        result.dailyAveragePer10Min = averages / static_cast<double>(wholeDays);
        result.dailyPeakMean = peaks / static_cast<double>(wholeDays);
    }
    return result;
}

EventsBySource GatherBySource(std::span<const TimedEvent> events, std::size_t sources) {
    EventsBySource out;
    out.starts.assign(sources + 1, 0);
    for (const TimedEvent& event : events) {
        if (event.source >= sources) throw std::out_of_range("a timed event of no known source");
        ++out.starts[event.source + 1];
    }
    for (std::size_t source = 0; source < sources; ++source) out.starts[source + 1] += out.starts[source];
    std::vector<std::size_t> next(out.starts.begin(), out.starts.end() - 1);
    out.events.resize(events.size());
    for (const TimedEvent& event : events) out.events[next[event.source]++] = event;
    return out;
}

}  // namespace tavrix::alarms
