// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "alarms/alarm_figures.h"
#include "alarms/outliers.h"
#include "statistics/tag_table.h"

namespace tavrix::formats {
class NameEncoding;
}

namespace tavrix::report {

/// The bounds of the Alarm rate section, whatever the length of the period.
struct AlarmSectionLimits {
    std::size_t chartBars = 744;  ///< bars of the chart over the period: hours, else days, else runs of days
    std::size_t listRows = 100;   ///< rows of each of the floods, chattering, stale and standing tables
};

/// The page's "Alarm rate" section for `figures`, whose tag positions `table`
/// names: the period, each figure beside its published benchmark with the
/// within / above mark of its verdict (AlarmFigures::verdicts), the alarms over the period and by hour of day as
/// SVG charts, the floods, chattering, stale and standing alarms, the
/// acknowledgement delays and how the figures are counted; one line when no
/// event has a time. Names are escaped as AppendHtmlName does; every list is
/// cut at `limits`, and the section says where. With `outliers` (count
/// above 0), a note under the period says how many and the first of them.
/// With `floodLike` (one for each flood, as RelatedAlarms::floods), the
/// floods table has a column "Like an earlier flood".
std::string FormatAlarmSection(const TagTable& table, const alarms::AlarmFigures& figures,
                               const alarms::AlarmSettings& settings, const AlarmSectionLimits& limits = {},
                               const formats::NameEncoding* encoding = nullptr,
                               const alarms::Outliers* outliers = nullptr,
                               const std::vector<alarms::FloodTagSet>* floodLike = nullptr);

}  // namespace tavrix::report
