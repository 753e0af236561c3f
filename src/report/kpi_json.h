// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "alarms/alarm_figures.h"
#include "alarms/console_figures.h"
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
/// of kilobytes at a time, so that its size costs no memory.
void WriteKpiJson(const TagTable& table, const alarms::AlarmFigures& figures, const formats::NameEncoding& encoding,
                  OutputSink& sink);

/// The figures of one kpi object: the alarm figures and, with them, the
/// day-by-day ones (null: none written).
struct KpiFigures {
    const alarms::AlarmFigures& figures;
    const alarms::DayByDay* days = nullptr;
};

/// One source's object in "sources": its name (as the json format writes a
/// name: "source", and "source_hex" when it is not valid UTF-8) and figures.
struct KpiSource {
    std::string_view name;
    KpiFigures figures;
};

/// The same object, with after "hourly" the day-by-day keys ("daily",
/// "daily_average_per_10min", "daily_peak_mean", "longest_silence") when
/// figures.days is given, and last "sources" (one object a source, each with
/// every key of the object but "sources") when `sources` is.
void WriteKpiJson(const TagTable& table, const KpiFigures& figures, const std::vector<KpiSource>* sources,
                  const formats::NameEncoding& encoding, OutputSink& sink);

/// WriteKpiJson into a string.
std::string FormatKpiJson(const TagTable& table, const alarms::AlarmFigures& figures,
                          const formats::NameEncoding& encoding = {});

}  // namespace tavrix::report
