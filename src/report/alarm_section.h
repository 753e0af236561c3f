// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <string_view>

#include "alarms/alarm_figures.h"
#include "alarms/outliers.h"
#include "alarms/period_figures.h"
#include "statistics/tag_table.h"

namespace tavrix::formats {
class NameEncoding;
}

namespace tavrix::report {

/// The bounds of the Alarm rate section, whatever the length of the period.
struct AlarmSectionLimits {
    std::size_t chartBars = 744;  ///< bars of the hourly chart, which shows periods of up to 7 days
    std::size_t listRows = 100;   ///< rows of each of the floods, chattering, stale, standing and fleeting tables
    std::size_t printFloods = 15; ///< of those, the floods printed
    std::size_t printRows = 10;   ///< and the rows of the other tables printed
};

/// What the section shows besides the figures, all made by the report run.
struct AlarmDetails {
    const alarms::PeriodFigures& period;  ///< the days, the fleeting tags
    const alarms::HandoutOrders& orders;  ///< the floods by size, per day, the busiest hours
    std::string_view emptyRange;          ///< the line of an empty range (EmptyRangeText), or empty
};

/// The page's "Alarm rate" section for `figures`, whose tag positions `table`
/// names (the figures with their marks are on the summary page): the
/// period; as SVG charts the alarms of each day with the 150 and 300 lines
/// (over more than one day) and of each hour (up to 7 days), by hour of day;
/// the busiest clock hours; the floods by size beside the floods per day;
/// chattering, stale, standing and fleeting alarms, the acknowledgement
/// delays and how the figures are counted; one line when no event has a time
/// or the range holds none. Names are escaped as AppendHtmlName does; every
/// list is cut at `limits` on screen and shorter in print, and says where.
/// With `outliers` (count above 0), a note under the period says how many
/// and the first of them. With `floodLike` (one for each flood, as
/// RelatedAlarms::floods), the floods table has a column "Like an earlier flood".
std::string FormatAlarmSection(const TagTable& table, const alarms::AlarmFigures& figures,
                               const alarms::AlarmSettings& settings, const AlarmDetails& details,
                               const AlarmSectionLimits& limits = {}, const formats::NameEncoding* encoding = nullptr,
                               const alarms::Outliers* outliers = nullptr,
                               const std::vector<alarms::FloodTagSet>* floodLike = nullptr);

}  // namespace tavrix::report
