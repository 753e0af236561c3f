// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#include "hand_timeline.h"

#include <stdexcept>
#include <string_view>

#include "alarms/report_timeline.h"
#include "line/event_time.h"

namespace tavrix::test {

// Turns short hand-written event lines into the tables and timelines of a scan, then runs the
// report's own computation over them. MakeHandSources fills one source at a time, and "--" opens
// the next. ComputeHandFigures adds every source's counts to one merged table, hands each timeline
// over with a map to merged positions, sorts, and only then computes the figures. ManyLines and
// JoinLines build input in the form that MakeHandSources accepts.
std::vector<HandSource> MakeHandSources(const std::vector<std::string>& lines) {
    std::vector<HandSource> sources(1);
    for (const std::string& line : lines) {
        if (line == "--") {
            sources.emplace_back();
            continue;
        }
        // The length test comes first, so that the indexes 19 to 21 exist. A line of exactly 22
        // characters passes and has an empty tag.
        if (line.size() < 22 || line[19] != ' ' || line[21] != ' ' || std::string_view("AIK").find(line[20]) == std::string_view::npos) {
            throw std::invalid_argument("not a hand-made line: " + line);
        }
        const std::string head = line.substr(0, 19);
        const char k = line.at(20);
        const EventKind kind = k == 'A' ? kActive : k == 'I' ? kInactive : kAcknowledged;
        const std::string tag = line.substr(22);
        HandSource& source = sources.back();
        source.table->RecordTagEvent(kind, tag);
        // The search has no end of its own: it relies on RecordTagEvent having just left a record
        // with exactly this name.
        std::uint32_t position = 0;
        while (source.table->Records()[position].m_TagName != tag) ++position;
        // The event is in the table's counts by now, so a head that is no time leaves it counted
        // there and only adds to `untimed`.
        if (const std::optional<EventTime> time = ParseEventTime(head)) {
            source.timeline.events.push_back(TimedEvent{*time, position, kind});
        } else {
            ++source.timeline.untimed;
        }
    }
    return sources;
}

std::unique_ptr<HandFigures> ComputeHandFigures(const std::vector<std::string>& lines,
                                                const alarms::AlarmSettings& settings) {
    auto computed = std::make_unique<HandFigures>();
    alarms::ReportTimeline timeline;
    std::uint16_t index = 0;
    for (HandSource& source : MakeHandSources(lines)) {
        // Entry i is the merged position of this source's record i, so the order must be that of
        // Records().
        std::vector<std::uint32_t> toMerged;
        for (const cTagName& r : source.table->Records()) {
            computed->merged.AddTagCounts(r.m_TagName, r.m_InactiveEvents, r.m_ActiveEvents, r.m_AckedEvents);
            toMerged.push_back(static_cast<std::uint32_t>(*computed->merged.PositionOf(r.m_TagName)));
        }
        timeline.AddSource(std::move(source.timeline), &toMerged, index++);
    }
    computed->limited = settings.range.Limited();
    if (computed->limited) computed->range = timeline.TableOfRange(settings.range, computed->merged);
    // On threads, as the report runs it: each share of the tags must give the same as one.
    timeline.SortByTime(4);
    // With a range, the untimed count is given as 0 and table() is the range's own table, so
    // TableOfRange must have run before this.
    alarms::FigureInput input{timeline.Range(settings.range), computed->merged.size(),
                              computed->limited ? 0 : timeline.Untimed(), nullptr, &computed->table(), std::nullopt};
    if (computed->limited) input.order = &computed->range.rank;
    computed->figures = alarms::ComputeAlarmFigures(input, settings, 4);
    return computed;
}

std::vector<std::string> ManyLines(const std::string& first, int count, int step, const std::string& kind,
                                   const std::string& tag) {
    std::vector<std::string> lines;
    // `first` must be a time that ParseEventTime accepts, as the result is used without a test.
    const EventTime start = *ParseEventTime(first);
    for (int i = 0; i < count; ++i) {
        std::string head = EventTimeText(start + static_cast<EventTime>(i) * step);
        // Index 10 stands between date and time; a space there gives the head the look of a log
        // line.
        head[10] = ' ';
        lines.push_back(head + " " + kind + " " + tag);
    }
    return lines;
}

std::vector<std::string> JoinLines(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> lines;
    for (const auto& part : parts) lines.insert(lines.end(), part.begin(), part.end());
    return lines;
}

}  // namespace tavrix::test
