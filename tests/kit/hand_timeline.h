// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#pragma once

#include <memory>
#include <initializer_list>
#include <string>
#include <vector>

#include "alarms/alarm_figures.h"
#include "alarms/report_timeline.h"
#include "statistics/tag_table.h"
#include "statistics/timeline.h"

namespace tavrix::test {

/// One folder source made by hand: its table and timeline, as a scan fills them.
struct HandSource {
    std::unique_ptr<TagTable> table = std::make_unique<TagTable>();
    Timeline timeline;
};

/// The sources of `lines`, each "HEAD19 K TAG" (K: A active, I inactive, K
/// acknowledged; HEAD19 read as a scan reads a line's head); a line "--"
/// starts the next source.
std::vector<HandSource> MakeHandSources(const std::vector<std::string>& lines);

/// The figures of hand-made sources as the report computes them: `merged`
/// names their positions, `table()` is the table the formats write (the
/// range's own counts when `settings` has a range).
struct HandFigures {
    TagTable merged;
    alarms::RangeTable range;
    bool limited = false;
    alarms::AlarmFigures figures;
    const TagTable& table() const { return limited ? *range.table : merged; }
    std::string Name(std::uint32_t tag) const { return merged.Records()[tag].m_TagName; }
};

std::unique_ptr<HandFigures> ComputeHandFigures(const std::vector<std::string>& lines,
                                                const alarms::AlarmSettings& settings);

/// `count` lines of `kind` for `tag`, from `first` (a time as a line's head) on, `step` seconds apart.
std::vector<std::string> ManyLines(const std::string& first, int count, int step, const std::string& kind,
                                   const std::string& tag);

/// The lines of `parts`, one part after the other.
std::vector<std::string> JoinLines(std::initializer_list<std::vector<std::string>> parts);

}  // namespace tavrix::test
