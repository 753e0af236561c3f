// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#pragma once

#include "alarms/alarm_figures.h"
#include "alarms/baseline_comparison.h"
#include "alarms/console_figures.h"
#include "alarms/period_figures.h"
#include "alarms/related_alarms.h"
#include "alarms/report_timeline.h"

namespace tavrix::report {

/// The baseline period of a report run with one (AlarmSettings::baseline):
/// its range, its tags in order of first appearance, its figures as the
/// report's own would be with that range alone, and the report's range
/// compared with it. Positions are the merged table's.
struct BaselinePeriod {
    alarms::TimeRange range;
    alarms::RangeTable table;
    alarms::AlarmFigures figures;
    alarms::PeriodFigures period;   ///< its hand-out figures
    alarms::DayByDay days;          ///< its day-by-day figures
    alarms::RelatedAlarms related;  ///< the alarms that come together in the baseline period
    alarms::BaselineComparison change;
};

}  // namespace tavrix::report
