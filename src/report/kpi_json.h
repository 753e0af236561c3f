// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#pragma once

#include <string>

#include "alarms/alarm_figures.h"
#include "alarms/period_figures.h"
#include "formats/name_encoding.h"
#include "fsutil/output_sink.h"
#include "statistics/tag_table.h"

namespace tavrix::report {

/// The alarm-rate figures as one JSON object ended by LF (the kpi format):
/// the keys "events", "top10_share_percent", "period", "alarms", the
/// averages, "peak_10min", the intervals over the threshold, "floods",
/// "percent_time_in_flood", "chattering", "stale", "standing",
/// "acknowledgement" and "hourly", in that order. A tag is written as the json
/// format writes it ("tag" decoded by `encoding`, and "tag_hex" where that text is not its bytes);
/// `table` names the figures' positions. Figures that need a timed event are
/// null without one; non-integer numbers are written with every digit needed
/// to read the same double back. Written into `sink` as it is made, some tens
/// of kilobytes at a time, so that its size costs no memory. With `period`,
/// its keys follow "hourly": "average_per_day", "hours_over_30",
/// "percent_hours_over_30", "fleeting", "fleeting_episodes" and
/// "stale_most_in_a_day".
void WriteKpiJson(const TagTable& table, const alarms::AlarmFigures& figures, const formats::NameEncoding& encoding,
                  OutputSink& sink, const alarms::PeriodFigures* period = nullptr);

/// WriteKpiJson into a string.
std::string FormatKpiJson(const TagTable& table, const alarms::AlarmFigures& figures,
                          const formats::NameEncoding& encoding = {});

}  // namespace tavrix::report
