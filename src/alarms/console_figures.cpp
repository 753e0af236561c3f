// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#include "alarms/console_figures.h"

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <utility>

#include "threads/run_parts.h"

namespace tavrix::alarms {

// The daily figures and the longest silence come from one walk over the events; the two means are
// then taken from the daily list. Without a period the result stays as default-constructed.
DayByDay ComputeDayByDay(const std::optional<Period>& period, std::span<const TimedEvent> events, unsigned threads) {
    DayByDay result;
    if (!period) return result;
    DaysAndSilence walked = DailyFiguresAndSilence(*period, events, threads);
    result.daily = std::move(walked.daily);
    result.longestSilence = walked.longestSilence;
    double averages = 0.0;
    double peaks = 0.0;
    std::uint64_t wholeDays = 0;
    for (const DayFigures& day : result.daily) {
        // A day cut short by an end of the period stays in `daily` but out of both means, whose
        // divisor is the number of whole days.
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

// First of two passes: counts the events of each source per slice, so that Gather can work out
// every write position beforehand.
SourceCounts::SourceCounts(std::span<const TimedEvent> events, std::size_t sources, unsigned threads)
    : m_Events(events),
      m_Slices(threads::ThreadsFor(events.size(), threads, 16)),
      m_Counts(m_Slices, std::vector<std::size_t>(sources, 0)),
      m_Totals(sources, 0) {
    // Each slice with counters of its own, so that the gathers' copies (and
    // the first touch of their pages) are shared out on the threads too.
    const auto sliceStart = [&](std::size_t slice) { return events.size() * slice / m_Slices; };
    threads::RunParts(m_Slices, [&](std::size_t slice) {
        std::vector<std::size_t>& counts = m_Counts[slice];
        // Bounds by multiply, then divide, leave no gap or overlap: 10 events in 3 slices start at
        // 0, 3 and 6 and end at 10.
        for (std::size_t i = sliceStart(slice); i < sliceStart(slice + 1); ++i) {
            // Gather indexes by source without a check of its own and relies on this one.
            if (events[i].source >= counts.size()) throw std::out_of_range("a timed event of no known source");
            ++counts[events[i].source];
        }
    });
    for (const std::vector<std::size_t>& counts : m_Counts) {
        for (std::size_t source = 0; source < sources; ++source) m_Totals[source] += counts[source];
    }
}

// A counting sort by source that keeps the events of a source in their input order. For counts of
// 2 and 1 in two slices for source 0, source 1 unwanted, and 1 and 3 for source 2, `starts` is 0,
// 3, 3, 7 and the second slice writes from 2 and 4.
EventsBySource SourceCounts::Gather(const std::vector<bool>& wanted) const {
    const std::size_t sources = m_Totals.size();
    if (wanted.size() != sources) throw std::invalid_argument("a flag a source is wanted");
    EventsBySource out;
    out.starts.assign(sources + 1, 0);
    std::vector<std::vector<std::size_t>> next(m_Slices, std::vector<std::size_t>(sources, 0));
    std::size_t total = 0;
    for (std::size_t source = 0; source < sources; ++source) {
        out.starts[source] = total;
        // An unwanted source gets an empty range, its start equal to the next one's.
        if (!wanted[source]) continue;
        for (std::size_t slice = 0; slice < m_Slices; ++slice) {
            next[slice][source] = total;  // where this slice's events of the source go
            total += m_Counts[slice][source];
        }
    }
    out.starts[sources] = total;
    out.events.resize(total);
    // Must cut the events exactly as the constructor did, or the counts would not match the
    // positions.
    const auto sliceStart = [&](std::size_t slice) { return m_Events.size() * slice / m_Slices; };
    threads::RunParts(m_Slices, [&](std::size_t slice) {
        std::vector<std::size_t>& at = next[slice];
        for (std::size_t i = sliceStart(slice); i < sliceStart(slice + 1); ++i) {
            const TimedEvent& event = m_Events[i];
            // No lock is needed, as the slices write to disjoint ranges of `out.events`.
            if (wanted[event.source]) out.events[at[event.source]++] = event;
        }
    });
    return out;
}

void ComputeEachSource(std::size_t sources, const SourceInput& inputOf, const AlarmSettings& settings, unsigned threads,
                       std::vector<AlarmFigures>& figures, std::vector<DayByDay>& days, const EachSource& more) {
    figures.assign(sources, {});
    days.assign(sources, {});
    // At least 1, even for no threads or no sources.
    const std::size_t parts = std::clamp<std::size_t>(std::min<std::size_t>(threads, sources), 1, 16);
    // The large sources first, each on all the threads.
    std::vector<bool> large(sources, false);
    std::vector<std::uint32_t> order;
    if (parts > 1) {
        std::vector<std::size_t> sizes(sources);
        std::size_t total = 0;
        for (std::size_t s = 0; s < sources; ++s) total += sizes[s] = inputOf(s, order).events.size();
        for (std::size_t s = 0; s < sources; ++s) {
            // Large means at least 2 / parts of all events: half of them with 4 parts.
            if (sizes[s] >= threads::kWorkForThreads && sizes[s] * parts >= 2 * total) large[s] = true;
        }
    }
    for (std::size_t s = 0; s < sources; ++s) {
        if (parts > 1 && !large[s]) continue;
        const FigureInput input = inputOf(s, order);
        figures[s] = ComputeAlarmFigures(input, settings, threads);
        days[s] = ComputeDayByDay(input.period, input.events, threads);
        if (more) more(s, input, figures[s], threads);
    }
    if (parts == 1) return;
    // Fewer sources than threads: each on its share of them.
    const auto share = static_cast<unsigned>((threads + parts - 1) / parts);
    std::atomic<std::size_t> next{0};
    // `inputOf` and `more` run here on several threads at once, in no fixed order of sources; each
    // part has its own buffer and writes only the elements of the sources it drew.
    threads::RunParts(parts, [&](std::size_t) {
        std::vector<std::uint32_t> mine;
        for (std::size_t s = next++; s < sources; s = next++) {
            if (large[s]) continue;
            const FigureInput input = inputOf(s, mine);
            figures[s] = ComputeAlarmFigures(input, settings, share);
            days[s] = ComputeDayByDay(input.period, input.events, share);
            if (more) more(s, input, figures[s], share);
        }
    });
}

}  // namespace tavrix::alarms
