// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#pragma once

#include <string>

#include "alarms/alarm_figures.h"
#include "alarms/period_figures.h"
#include "formats/name_encoding.h"
#include "fsutil/output_sink.h"
#include "report/baseline_period.h"
#include "statistics/tag_table.h"

namespace tavrix::report {

/// The alarm-rate figures as one JSON object ended by LF (the kpi format):
/// the keys "events", "top10_share_percent", "period", "alarms", the
/// averages, "peak_10min", the intervals over the threshold, "floods",
/// "percent_time_in_flood", "chattering", "stale", "standing",
/// "acknowledgement", "hourly" and "related" (the alarms that come together
/// of `related`, whose floods are those of `figures`: each flood also has
/// its "tags" and "like"), in that order. A tag is written as the json
/// format writes it ("tag" decoded by `encoding`, and "tag_hex" where that text is not its bytes);
/// `table` names the figures' positions. Figures that need a timed event are
/// null without one; non-integer numbers are written with every digit needed
/// to read the same double back. Written into `sink` as it is made, some tens
/// of kilobytes at a time, so that its size costs no memory. After "hourly"
/// come "related" and, with `period`, "average_per_day", "hours_over_30",
/// "percent_hours_over_30", "fleeting", "fleeting_episodes" and
/// "stale_most_in_a_day". With `baseline`, the object ends in "baseline" (its
/// figures, written as these are) and "change" (the comparison, per day and
/// tag by tag).
void WriteKpiJson(const TagTable& table, const alarms::AlarmFigures& figures, const alarms::RelatedAlarms& related,
                  const formats::NameEncoding& encoding, OutputSink& sink,
                  const alarms::PeriodFigures* period = nullptr, const BaselinePeriod* baseline = nullptr);

/// WriteKpiJson into a string; without `related`, that of no period (the
/// default window, counts of 0, empty lists, floods of 0 tags like none).
std::string FormatKpiJson(const TagTable& table, const alarms::AlarmFigures& figures,
                          const formats::NameEncoding& encoding = {}, const alarms::RelatedAlarms* related = nullptr);

}  // namespace tavrix::report
