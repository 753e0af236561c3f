// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#include "report/report_writers.h"

#include "formats/result_file.h"
#include "formats/table_text.h"
#include "report/alarm_section.h"
#include "report/console_section.h"
#include "report/kpi_json.h"
#include "report/report_html.h"

namespace tavrix::report {

std::optional<ReportFormat> ParseReportFormat(std::string_view name) {
    if (name == "html") return ReportFormat::Html;
    if (name == "skv") return ReportFormat::Skv;
    if (name == "csv") return ReportFormat::Csv;
    if (name == "json") return ReportFormat::Json;
    if (name == "kpi") return ReportFormat::Kpi;
    return std::nullopt;
}

bool ShowsFigures(ReportFormat format) { return format == ReportFormat::Html || format == ReportFormat::Kpi; }

namespace {

// The By console section of the report's sources of figures (nothing with fewer than two).
std::string ConsoleSection(const Report& report, const formats::NameEncoding& encoding) {
    std::vector<ConsoleColumn> sources;
    for (std::size_t s = 0; s < report.FigureSources().size(); ++s) {
        sources.push_back({report.FigureSources()[s].name, report.FiguresOfSource(s), report.DaysOfSource(s)});
    }
    return FormatConsoleSection(sources, {"", report.AlarmFigures(), report.DayByDay()}, &encoding);
}

}  // namespace

void WriteReport(const Report& report, ReportFormat format, const WriterOptions& options, OutputSink& sink) {
    const formats::NameEncoding defaultEncoding;
    const formats::NameEncoding& encoding = options.encoding != nullptr ? *options.encoding : defaultEncoding;
    switch (format) {
        case ReportFormat::Html: {
            std::string alarmSection =
                FormatAlarmSection(report.Merged(), report.AlarmFigures(), report.Settings(), {}, &encoding);
            alarmSection += ConsoleSection(report, encoding);
            HtmlPageOptions page;
            page.title = options.title;
            page.encoding = &encoding;
            page.sectionsAbove = alarmSection;
            page.period = report.Period();
            sink.Write(FormatHtmlReport(report.Summaries(), report.Table(), report.Kpis(), report.Top(),
                                        options.version, page));
            break;
        }
        case ReportFormat::Skv: sink.Write(FormatResult(report.Table())); break;
        case ReportFormat::Csv: sink.Write(formats::FormatCsv(report.Table(), encoding)); break;
        case ReportFormat::Json: sink.Write(formats::FormatJson(report.Table(), encoding)); break;
        case ReportFormat::Kpi: {
            std::vector<KpiSource> sources;
            for (std::size_t s = 0; s < report.FigureSources().size(); ++s) {
                sources.push_back({report.FigureSources()[s].name, {report.FiguresOfSource(s), &report.DaysOfSource(s)}});
            }
            WriteKpiJson(report.Merged(), {report.AlarmFigures(), &report.DayByDay()}, &sources, encoding, sink);
            break;
        }
    }
}

}  // namespace tavrix::report
