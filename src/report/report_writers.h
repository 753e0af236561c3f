// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/name_encoding.h"
#include "fsutil/output_sink.h"
#include "report/report_html.h"
#include "report/report_run.h"

namespace tavrix::report {

/// The formats of tavrix-report.
enum class ReportFormat { Html, Skv, Csv, Json, Kpi };

/// The format named `name` ("html", "skv", "csv", "json" or "kpi"), or nothing.
std::optional<ReportFormat> ParseReportFormat(std::string_view name);

/// The page's parts in the order shown: the summary page, the Pareto, the
/// alarm-rate details, the views of their own (the alarms that come together,
/// the comparison with a baseline), the tag tables and the sources. The one
/// place that orders the page.
std::vector<PagePart> PageOrder(std::string_view summary, std::string_view alarmSection, std::string_view views);

/// Whether `format` shows the alarm figures (ReportOptions::figures).
bool ShowsFigures(ReportFormat format);

/// What the writers take besides the report.
struct WriterOptions {
    const formats::NameEncoding* encoding = nullptr;  ///< how names become text; null: the default
    std::string title;                               ///< the page's title; empty: the sources' names
    std::string_view version;                        ///< the program's, on the page
};

/// Writes `report` in `format` into `sink`: skv, csv and json the table
/// (Report::Table), kpi the figures (WriteKpiJson, as they are made), html
/// the page with the Alarm rate section above it. Formats only: every
/// figure, mark and period comes from the report.
void WriteReport(const Report& report, ReportFormat format, const WriterOptions& options, OutputSink& sink);

}  // namespace tavrix::report
