// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#include "report/report_writers.h"

#include "formats/result_file.h"
#include "formats/table_text.h"
#include "report/alarm_section.h"
#include "report/baseline_section.h"
#include "report/console_section.h"
#include "report/kpi_json.h"
#include "report/related_section.h"
#include "report/report_html.h"
#include "report/summary_page.h"

namespace tavrix::report {

// Names match exactly, case included: "html" gives Html, while "HTML" or an empty name gives
// nothing and the caller has to handle that. A new format needs its name here, a case in
// WriteReport and a decision in ShowsFigures.
std::optional<ReportFormat> ParseReportFormat(std::string_view name) {
    if (name == "html") return ReportFormat::Html;
    if (name == "skv") return ReportFormat::Skv;
    if (name == "csv") return ReportFormat::Csv;
    if (name == "json") return ReportFormat::Json;
    if (name == "kpi") return ReportFormat::Kpi;
    return std::nullopt;
}

// The parts are built from views of the caller's strings, so WriteReport keeps all three as locals
// until the page is written. A part with no text only marks a place in the order.
std::vector<PagePart> PageOrder(std::string_view summary, std::string_view alarmSection, std::string_view views) {
    using Kind = PagePart::Kind;
    return {
        {Kind::Markup, summary},       // the first printed page
        {Kind::Top, {}},               // the bad-actor Pareto
        {Kind::Markup, alarmSection},  // charts, floods, chattering, stale, standing, fleeting, acknowledgement
        {Kind::Markup, views},         // views of their own, under the alarm rate
        {Kind::NeverAcked, {}},
        {Kind::MoreActive, {}},
        {Kind::Summary, {}},           // the sources
        {Kind::FullTable, {}},
    };
}

// Must agree with WriteReport: these two formats read the alarm figures, the other three only
// Table().
bool ShowsFigures(ReportFormat format) { return format == ReportFormat::Html || format == ReportFormat::Kpi; }

namespace {

// The By console section of the report's sources of figures (nothing with fewer than two).
std::string ConsoleSection(const Report& report, const formats::NameEncoding& encoding) {
    // One index serves all three accessors. For a sole source marked sameAsAll they return the
    // report's own figures, since that source's entry is empty.
    std::vector<ConsoleColumn> sources;
    for (std::size_t s = 0; s < report.FigureSources().size(); ++s) {
        sources.push_back({report.FigureSources()[s].name, report.FiguresOfSource(s), report.DaysOfSource(s)});
    }
    return FormatConsoleSection(sources, {"", report.AlarmFigures(), report.DayByDay()}, &encoding);
}

}  // namespace

void WriteReport(const Report& report, ReportFormat format, const WriterOptions& options, OutputSink& sink) {
    const formats::NameEncoding defaultEncoding;
    // The default is a local of the whole function because this reference, and the pointers made
    // from it, are used until the last write.
    const formats::NameEncoding& encoding = options.encoding != nullptr ? *options.encoding : defaultEncoding;
    switch (format) {
        case ReportFormat::Html: {
            const std::string summary = FormatSummaryPage(report, &encoding);
            const std::string emptyRange = EmptyRangeText(report).value_or(std::string());
            const AlarmDetails details{report.PeriodFigures(), report.Orders(), emptyRange};
            // Figures number tags by merged position, so names must come from Merged(), not
            // Table(). If the merged order is A, B, C and the range holds only C, then C is 2 in
            // the figures but 0 in Table().
            const std::string alarmSection =
                FormatAlarmSection(report.Merged(), report.AlarmFigures(), report.Settings(), details, {}, &encoding,
                                   &report.Outliers(), &report.Related().floods);
            // Each console's figures, the alarms that come together, then the
            // comparison with a baseline.
            std::string views = ConsoleSection(report, encoding);
            views +=
                FormatRelatedSection(report.Merged(), report.Related(), report.AlarmFigures(), report.Settings(), {},
                                     &encoding);
            if (report.Baseline()) {
                views += FormatBaselineSection(report.Merged(), report.AlarmFigures(), report.Settings().range,
                                               report.DayByDay(), *report.Baseline(), {}, &encoding);
            }
            HtmlPageOptions page;
            page.title = options.title;
            page.encoding = &encoding;
            // Taken only after the last append to the views string: appending can move its
            // characters and leave an earlier view dangling.
            page.parts = PageOrder(summary, alarmSection, views);
            page.period = report.Period();
            // Table() and Kpis() belong together: both cover the range's events alone when a range
            // was asked for.
            sink.Write(FormatHtmlReport(report.Summaries(), report.Table(), report.Kpis(), report.Top(),
                                        options.version, page));
            break;
        }
        case ReportFormat::Skv: sink.Write(FormatResult(report.Table())); break;
        case ReportFormat::Csv: sink.Write(formats::FormatCsv(report.Table(), encoding)); break;
        case ReportFormat::Json: sink.Write(formats::FormatJson(report.Table(), encoding)); break;
        case ReportFormat::Kpi: {
            // Points into the report, which outlives the call; null when there is no baseline.
            const BaselinePeriod* baseline = report.Baseline() ? &*report.Baseline() : nullptr;
            std::vector<KpiSource> sources;
            for (std::size_t s = 0; s < report.FigureSources().size(); ++s) {
                // These accessors return references to the report's own members, so the addresses
                // stay valid after the loop.
                sources.push_back({report.FigureSources()[s].name,
                                   {report.FiguresOfSource(s), &report.DaysOfSource(s), &report.RelatedOfSource(s),
                                    &report.PeriodOfSource(s)}});
            }
            WriteKpiJson(report.Merged(), {report.AlarmFigures(), &report.DayByDay(), &report.Related(), &report.PeriodFigures()},
                         &sources, encoding, sink, baseline);
            break;
        }
    }
}

}  // namespace tavrix::report
