// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "alarms/alarm_figures.h"
#include "alarms/period_figures.h"
#include "alarms/console_figures.h"
#include "alarms/related_alarms.h"
#include "formats/name_encoding.h"
#include "fsutil/output_sink.h"
#include "report/baseline_period.h"
#include "statistics/tag_table.h"

namespace tavrix::report {

/// The alarm-rate figures as one JSON object ended by LF (the kpi format),
/// beginning with the keys "events", "top10_share_percent", "period",
/// "alarms", the averages, "peak_10min", the intervals over the threshold,
/// "floods" (each with its "tags" and "like" of the alarms that come
/// together), "percent_time_in_flood", "chattering", "stale", "standing",
/// "acknowledgement" and "hourly", in that order. A tag is written as the
/// json format writes it ("tag" decoded by `encoding`, and "tag_hex" where
/// that text is not its bytes); `table` names the figures' positions.
/// Figures that need a timed event are null without one; non-integer numbers
/// are written with every digit needed to read the same double back. Written
/// into `sink` as it is made, some tens of kilobytes at a time, so that its
/// size costs no memory.
/// The figures of one kpi object: the alarm figures and, with them, the
/// alarms that come together (null: those of no period), the hand-out's
/// figures and the day-by-day ones (null: none written).
struct KpiFigures {
    const alarms::AlarmFigures& figures;
    const alarms::DayByDay* days = nullptr;
    const alarms::RelatedAlarms* related = nullptr;
    const alarms::PeriodFigures* period = nullptr;
};

/// One source's object in "sources": its name (as the json format writes a
/// name: "source", and "source_hex" when it is not valid UTF-8) and figures.
struct KpiSource {
    std::string_view name;
    KpiFigures figures;
};

/// The kpi object, written into `sink` as it is made: the keys of the alarm
/// figures to "hourly", "related", the hand-out's keys ("average_per_day",
/// "hours_over_30", "percent_hours_over_30", "fleeting", "fleeting_episodes",
/// "stale_most_in_a_day") with figures.period, the day-by-day keys
/// ("daily", "daily_average_per_10min", "daily_peak_mean", "longest_silence")
/// with figures.days; then "sources" (one object a source, each with every
/// key of the object but "sources" and the comparison) with `sources`; last,
/// with `baseline`, "baseline" (the baseline range's object, written as this
/// one) and "change" (the comparison, per day and tag by tag).
void WriteKpiJson(const TagTable& table, const KpiFigures& figures, const std::vector<KpiSource>* sources,
                  const formats::NameEncoding& encoding, OutputSink& sink, const BaselinePeriod* baseline = nullptr);

/// WriteKpiJson into a string; without `related`, that of no period (the
/// default window, counts of 0, empty lists, floods of 0 tags like none).
std::string FormatKpiJson(const TagTable& table, const alarms::AlarmFigures& figures,
                          const formats::NameEncoding& encoding = {}, const alarms::RelatedAlarms* related = nullptr);

}  // namespace tavrix::report
