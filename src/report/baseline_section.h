// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#pragma once

#include <cstddef>
#include <string>

#include "alarms/alarm_figures.h"
#include "report/baseline_period.h"
#include "statistics/tag_table.h"

namespace tavrix::formats {
class NameEncoding;
}

namespace tavrix::report {

/// The bounds of the "Compared with the baseline" section.
struct BaselineSectionLimits {
    std::size_t tagRows = 20;     ///< rows of the tags that improved most and of those that worsened most
    std::size_t listRows = 100;   ///< rows of the new and of the gone tags
    std::size_t chartBars = 744;  ///< bars of each period's chart: hours, else days, else runs of days
};

/// The page's "Compared with the baseline" section: both ranges and their
/// days; every figure of the Alarm rate section in the baseline and in
/// `current` (the report's range), with each period's benchmark mark and the
/// change, better or worse said in words and arrows; the tags that improved
/// and worsened most (significant ones marked), the new and the gone tags;
/// both periods' charts on one scale; the whole days of both periods
/// (`baseline.days` and `currentDays`, the report's) in one daily scatter;
/// what "significant" means. `table` names the positions; names are escaped
/// as AppendHtmlName does.
std::string FormatBaselineSection(const TagTable& table, const alarms::AlarmFigures& current,
                                  const alarms::TimeRange& currentRange, const alarms::DayByDay& currentDays,
                                  const BaselinePeriod& baseline,
                                  const BaselineSectionLimits& limits = {},
                                  const formats::NameEncoding* encoding = nullptr);

}  // namespace tavrix::report
