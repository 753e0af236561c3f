// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#include "alarms/report_timeline.h"

#include <algorithm>
#include <array>
#include <limits>
#include <stdexcept>
#include <utility>

namespace tavrix::alarms {

namespace {

constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

// For each record of `from`, the position of the record of the same name in `into`.
std::vector<std::uint32_t> PositionsIn(const TagTable& from, const TagTable& into) {
    std::vector<std::uint32_t> positions;
    positions.reserve(from.size());
    for (const cTagName& record : from.Records()) {
        const std::optional<std::size_t> position = into.PositionOf(record.m_TagName);
        if (!position) throw std::logic_error("a source's tag is missing from the merged table");
        positions.push_back(static_cast<std::uint32_t>(*position));
    }
    return positions;
}

}  // namespace

void ReportTimeline::AddSource(const TagTable& sourceTable, Timeline&& source, const TagTable& merged) {
    if (merged.size() >= kNone) throw std::length_error("more tags than a timeline can name");
    std::vector<TimedEvent> events = std::move(source.events);
    source.events = {};
    m_Untimed += source.untimed;
    source.untimed = 0;
    if (&sourceTable != &merged) {
        const std::vector<std::uint32_t> positions = PositionsIn(sourceTable, merged);
        for (TimedEvent& event : events) event.tag = positions.at(event.tag);
    }
    if (!events.empty()) m_Parts.push_back(std::move(events));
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
    for (const std::vector<TimedEvent>& part : m_Parts) total += part.size();
    m_Events.reserve(total);
    for (std::vector<TimedEvent>& part : m_Parts) {
        m_Events.insert(m_Events.end(), part.begin(), part.end());
        std::vector<TimedEvent>().swap(part);
    }
    m_Parts.clear();
}

const std::vector<TimedEvent>& ReportTimeline::Events() {
    Join();
    return m_Events;
}

void ReportTimeline::KeepRange(const TimeRange& range, const TagTable& merged, TagTable& filtered) {
    Join();
    // New positions in order of first appearance, and the counts of each.
    std::vector<std::uint32_t> renumbered(merged.size(), kNone);
    std::vector<std::uint32_t> order;  // old positions, in new order
    std::vector<std::array<std::int32_t, 3>> counts;
    std::size_t kept = 0;
    for (const TimedEvent& event : m_Events) {
        if (!range.Holds(event.time)) continue;
        std::uint32_t& position = renumbered.at(event.tag);
        if (position == kNone) {
            position = static_cast<std::uint32_t>(order.size());
            order.push_back(event.tag);
            counts.push_back({0, 0, 0});
        }
        // Each count is at most the unfiltered one, which fits.
        ++counts[position][static_cast<std::size_t>(event.kind)];
        m_Events[kept++] = TimedEvent{event.time, position, event.kind};
    }
    m_Events.resize(kept);
    m_Untimed = 0;
    filtered.ClearTagNames();
    for (std::size_t i = 0; i < order.size(); ++i) {
        filtered.AddTagCounts(merged.Records()[order[i]].m_TagName, counts[i][kInactive], counts[i][kActive],
                              counts[i][kAcknowledged]);
    }
}

void ReportTimeline::SortByTime() {
    Join();
    const auto earlier = [](const TimedEvent& a, const TimedEvent& b) { return a.time < b.time; };
    // Logs are mostly written in time order: then there is nothing to do, and
    // no buffer to take.
    if (std::is_sorted(m_Events.begin(), m_Events.end(), earlier)) return;
    std::stable_sort(m_Events.begin(), m_Events.end(), earlier);
}

}  // namespace tavrix::alarms
