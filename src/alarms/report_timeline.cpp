// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#include "alarms/report_timeline.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <iterator>
#include <limits>
#include <memory>
#include <stdexcept>
#include <utility>

#include "threads/run_parts.h"

namespace tavrix::alarms {

void ReportTimeline::AddSource(Timeline&& source, const std::vector<std::uint32_t>* toMerged,
                               std::uint16_t sourceIndex) {
    TimedEvents events = std::move(source.events);
    source.events = {};
    m_Untimed += source.untimed;
    source.untimed = 0;
    if (toMerged != nullptr) {
        for (TimedEvent& event : events) {
            event.tag = toMerged->at(event.tag);
            event.source = sourceIndex;
        }
    } else if (sourceIndex != 0) {
        for (TimedEvent& event : events) event.source = sourceIndex;
    }
    if (!events.empty()) m_Parts.push_back(std::move(events));
}

void ReportTimeline::AddSourceByFile(Timeline&& source, const std::vector<std::uint32_t>* toMerged,
                                     std::uint16_t firstSource) {
    std::size_t at = 0;
    std::size_t number = firstSource;
    for (const Timeline::File& file : source.files) {
        if (file.timed > source.events.size() - at) throw std::logic_error("a file's events past the timeline's");
        for (std::size_t i = at; i < at + file.timed; ++i) source.events[i].source = static_cast<std::uint16_t>(number);
        at += file.timed;
        ++number;
    }
    TimedEvents events = std::move(source.events);
    source.events = {};
    m_Untimed += source.untimed;
    source.untimed = 0;
    if (toMerged != nullptr) {
        for (TimedEvent& event : events) event.tag = toMerged->at(event.tag);
    }
    if (!events.empty()) m_Parts.push_back(std::move(events));
}

std::vector<RangeTable> ReportTimeline::SourceTablesOfRange(const TimeRange& range, const TagTable& merged,
                                                             std::size_t sources) {
    Join();
    std::vector<RangeTable> tables(sources);
    std::vector<std::vector<std::uint32_t>> orders(sources);
    std::vector<std::vector<std::array<std::int32_t, 3>>> counts(sources);
    for (const TimedEvent& event : m_Events) {
        if (!range.Holds(event.time)) continue;
        RangeTable& table = tables.at(event.source);
        if (table.rank.empty()) table.rank.assign(merged.size(), RangeTable::kNoRank);
        std::uint32_t& rank = table.rank.at(event.tag);
        if (rank == RangeTable::kNoRank) {
            rank = static_cast<std::uint32_t>(orders[event.source].size());
            orders[event.source].push_back(event.tag);
            counts[event.source].push_back({0, 0, 0});
        }
        ++counts[event.source][rank][static_cast<std::size_t>(event.kind)];
    }
    for (std::size_t source = 0; source < sources; ++source) {
        for (std::size_t i = 0; i < orders[source].size(); ++i) {
            const auto& count = counts[source][i];
            tables[source].table->AddTagCounts(merged.Records()[orders[source][i]].m_TagName, count[kInactive],
                                               count[kActive], count[kAcknowledged]);
        }
    }
    return tables;
}

// One source's array is kept as it is; several are copied into one array of
// their total size, each freed once copied.
void ReportTimeline::Join() {
    if (m_Parts.empty()) return;
    if (m_Events.empty() && m_Parts.size() == 1) {
        m_Events = std::move(m_Parts.front());
        m_Parts.clear();
        return;
    }
    std::size_t total = m_Events.size();
    for (const TimedEvents& part : m_Parts) total += part.size();
    m_Events.reserve(total);
    for (TimedEvents& part : m_Parts) {
        m_Events.insert(m_Events.end(), part.begin(), part.end());
        TimedEvents().swap(part);
    }
    m_Parts.clear();
}

const TimedEvents& ReportTimeline::Events() {
    Join();
    return m_Events;
}

RangeTable ReportTimeline::TableOfRange(const TimeRange& range, const TagTable& merged) {
    Join();
    RangeTable result;
    result.rank.assign(merged.size(), RangeTable::kNoRank);
    std::vector<std::uint32_t> order;  // merged positions, in the range's order
    std::vector<std::array<std::int32_t, 3>> counts;
    for (const TimedEvent& event : m_Events) {
        if (!range.Holds(event.time)) continue;
        std::uint32_t& rank = result.rank.at(event.tag);
        if (rank == RangeTable::kNoRank) {
            rank = static_cast<std::uint32_t>(order.size());
            order.push_back(event.tag);
            counts.push_back({0, 0, 0});
        }
        // Each count is at most the whole one, which fits.
        ++counts[rank][static_cast<std::size_t>(event.kind)];
    }
    for (std::size_t i = 0; i < order.size(); ++i) {
        result.table->AddTagCounts(merged.Records()[order[i]].m_TagName, counts[i][kInactive], counts[i][kActive],
                                  counts[i][kAcknowledged]);
    }
    return result;
}

TimedSpan ReportTimeline::Range(const TimeRange& range) const {
    const auto before = [](const TimedEvent& e, EventTime t) { return e.time < t; };
    const auto first = range.from ? std::lower_bound(m_Events.begin(), m_Events.end(), *range.from, before)
                                  : m_Events.begin();
    const auto last = range.to ? std::lower_bound(first, m_Events.end(), *range.to, before) : m_Events.end();
    return TimedSpan(m_Events.data() + (first - m_Events.begin()), static_cast<std::size_t>(last - first));
}

namespace {

// Merges the runs [first, middle) and [middle, last), each in time order,
// in place and stably, through `buffer`, which must hold the shorter run:
// that run is copied out and the two are merged from the end it is on.
// (std::inplace_merge does the same but takes a fresh buffer for each merge,
// whose pages cost more than the merge on a large timeline.)
void MergeRuns(TimedEvent* first, TimedEvent* middle, TimedEvent* last, TimedEvent* buffer) {
    const auto earlier = [](const TimedEvent& a, const TimedEvent& b) { return a.time < b.time; };
    if (middle - first <= last - middle) {
        TimedEvent* const bufferEnd = std::copy(first, middle, buffer);
        std::merge(buffer, bufferEnd, middle, last, first, earlier);
        return;
    }
    // From the back: an event of the right run goes behind an equal one of the left.
    TimedEvent* const bufferEnd = std::copy(middle, last, buffer);
    using Back = std::reverse_iterator<TimedEvent*>;
    std::merge(Back(bufferEnd), Back(buffer), Back(middle), Back(first), Back(last),
               [](const TimedEvent& a, const TimedEvent& b) { return a.time > b.time; });
}

}  // namespace

// Each log is mostly written in time order, so the timeline is a few long
// runs in order, one or more a file: they are found and merged pairwise,
// level by level, the merges of a level on up to `threads` threads, through
// one buffer of half the events (8 bytes an event). Many short runs (logs out
// of order) go to the library's stable sort, which takes as much.
void ReportTimeline::SortByTime(unsigned threads) {
    Join();
    const auto earlier = [](const TimedEvent& a, const TimedEvent& b) { return a.time < b.time; };
    std::vector<std::size_t> bounds{0};
    for (auto at = m_Events.begin(); at != m_Events.end();) {
        at = std::is_sorted_until(at, m_Events.end(), earlier);
        bounds.push_back(static_cast<std::size_t>(at - m_Events.begin()));
    }
    if (bounds.size() <= 2) return;
    if (bounds.size() - 1 > m_Events.size() / 4096 + 64) {
        std::stable_sort(m_Events.begin(), m_Events.end(), earlier);
        return;
    }
    // A pair's share of the buffer starts at half its first position: the
    // pairs of a level are apart, so are their shares.
    TimedEvents buffer;
    buffer.resize(m_Events.size() / 2 + 1);
    TimedEvent* const events = m_Events.data();
    while (bounds.size() > 2) {
        const std::size_t pairs = (bounds.size() - 1) / 2;
        std::atomic<std::size_t> nextPair{0};
        const auto merge = [&] {
            for (std::size_t pair; (pair = nextPair.fetch_add(1)) < pairs;) {
                const std::size_t first = bounds[2 * pair];
                MergeRuns(events + first, events + bounds[2 * pair + 1], events + bounds[2 * pair + 2],
                          buffer.data() + first / 2);
            }
        };
        // Threads that cannot be started leave their merges to the others.
        const std::size_t mergers =
            std::min<std::size_t>(threads::ThreadsFor(m_Events.size(), threads, std::numeric_limits<unsigned>::max()), pairs);
        threads::RunParts(mergers, [&merge](std::size_t) { merge(); });
        std::vector<std::size_t> merged;
        for (std::size_t i = 0; i < bounds.size(); i += 2) merged.push_back(bounds[i]);
        if (merged.back() != bounds.back()) merged.push_back(bounds.back());
        bounds = std::move(merged);
    }
}

}  // namespace tavrix::alarms
