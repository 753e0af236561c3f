// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#include "report/console_section.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#include "line/event_time.h"
#include "report/daily_scatter.h"
#include "report/html_text.h"
#include "report/number_text.h"

namespace tavrix::report {

namespace {

using alarms::AlarmFigures;
using alarms::Benchmark;
using alarms::Verdict;

// The figures of the Alarm rate section's benchmark table, in its order.
struct FigureRow {
    Benchmark benchmark;
    const char* key;    // data-figure: the kpi key it shows
    const char* label;
    const char* limit;  // the benchmark, short
};
constexpr FigureRow kRows[] = {
    {Benchmark::AveragePer10MinAcceptable, "average_per_10min", "Average alarms per 10 minutes", "about 1 or fewer"},
    {Benchmark::AveragePer10MinManageable, "average_per_10min", "Average alarms per 10 minutes", "about 2 or fewer"},
    {Benchmark::AveragePerHour, "average_per_hour", "Average alarms per hour", "about 6 or fewer"},
    {Benchmark::Peak10Min, "peak_10min", "Most alarms in one 10-minute interval", "10 or fewer"},
    {Benchmark::IntervalsOverThreshold, "percent_intervals_over_threshold", "Intervals over the flood start (%)",
     "under 1 %"},
    {Benchmark::TimeInFlood, "percent_time_in_flood", "Time in flood (%)", "under 1 %"},
    {Benchmark::Chattering, "chattering", "Chattering tags", "none"},
    {Benchmark::Stale, "stale", "Stale alarms", "fewer than 5"},
    {Benchmark::Top10Share, "top10_share_percent", "Share of the 10 most frequent tags (%)", "5 % at most"},
};

const Verdict* VerdictOf(const AlarmFigures& figures, Benchmark benchmark) {
    for (const Verdict& verdict : figures.verdicts) {
        if (verdict.benchmark == benchmark) return &verdict;
    }
    return nullptr;
}

// A figure as the table shows it: counts whole, the rest with two decimals.
std::string FigureText(const Verdict& verdict) {
    switch (verdict.benchmark) {
        case Benchmark::Peak10Min:
        case Benchmark::Chattering:
        case Benchmark::Stale: return GroupedNumber(static_cast<std::uint64_t>(verdict.figure));
        default: return FixedText(verdict.figure, 2);
    }
}

class Section {
public:
    Section(std::span<const ConsoleColumn> sources, const ConsoleColumn& all, const formats::NameEncoding* encoding)
        : m_Sources(sources), m_All(all), m_Encoding(encoding) {}

    std::string Build() {
        m_Out += "<section id=\"by-console\">\n<h2>By console</h2>\n<p>Each source's figures over the whole "
                 "report's period (the same start, end and " +
                 GroupedNumber(m_All.figures.intervals) +
                 " intervals for every one), beside all of them together. ISA-18.2 and EEMUA 191 judge the alarm "
                 "rate per operator console: one overloaded console can hide behind quiet ones in the merged "
                 "figures.</p>\n";
        if (m_Sources.size() <= kMostConsoleColumns) {
            ColumnTable();
        } else {
            RowTable();
        }
        Silences();
        Scatter();
        m_Out += "</section>\n";
        return std::move(m_Out);
    }

private:
    void Name(std::string_view name) { AppendHtmlName(m_Out, name, m_Encoding); }

    void Cell(const AlarmFigures& figures, Benchmark benchmark) {
        const Verdict* verdict = VerdictOf(figures, benchmark);
        if (verdict == nullptr) {
            m_Out += "<td class=\"num\">\u2013</td>";
            return;
        }
        m_Out += "<td class=\"num\" data-value=\"" + FigureText(*verdict) + "\">" + FigureText(*verdict) +
                 (verdict->within ? " within" : " <strong>above</strong>") + "</td>";
    }

    void DailyCells(const alarms::DayByDay& days) {
        const auto real = [&](const std::optional<double>& value) {
            m_Out += value ? "<td class=\"num\" data-value=\"" + FixedText(*value, 2) + "\">" + FixedText(*value, 2) + "</td>"
                           : std::string("<td class=\"num\">\u2013</td>");
        };
        real(days.dailyAveragePer10Min);
        real(days.dailyPeakMean);
        if (days.longestSilence) {
            m_Out += "<td class=\"num\" data-value=\"" + std::to_string(days.longestSilence->Seconds()) + "\">" +
                     DurationText(days.longestSilence->Seconds()) + "</td>";
        } else {
            m_Out += "<td class=\"num\">\u2013</td>";
        }
    }

    std::vector<const ConsoleColumn*> Columns() const {
        std::vector<const ConsoleColumn*> columns;
        for (const ConsoleColumn& source : m_Sources) columns.push_back(&source);
        columns.push_back(&m_All);
        return columns;
    }

    // A column a source and one for all; a row a figure with its mark.
    void ColumnTable() {
        const std::vector<const ConsoleColumn*> columns = Columns();
        m_Out += "<div class=\"scroll\"><table id=\"console-figures\">\n<caption>The figures of each source beside "
                 "their benchmarks, with the mark of each</caption>\n<thead><tr><th scope=\"col\">Figure</th>"
                 "<th scope=\"col\">Benchmark</th>";
        for (std::size_t c = 0; c < columns.size(); ++c) {
            m_Out += "<th scope=\"col\" class=\"nm\" data-source=\"" + (c + 1 == columns.size() ? std::string("all") : std::to_string(c)) + "\">";
            if (c + 1 == columns.size()) {
                m_Out += "All together";
            } else {
                Name(columns[c]->name);
            }
            m_Out += "</th>";
        }
        m_Out += "</tr></thead>\n<tbody>\n";
        for (const FigureRow& row : kRows) {
            const bool any = std::any_of(columns.begin(), columns.end(),
                                         [&](const ConsoleColumn* c) { return VerdictOf(c->figures, row.benchmark) != nullptr; });
            if (!any) continue;
            m_Out += "<tr data-figure=\"";
            m_Out += row.key;
            m_Out += "\"><th scope=\"row\">";
            m_Out += row.label;
            m_Out += "</th><td>";
            m_Out += row.limit;
            m_Out += "</td>";
            for (const ConsoleColumn* column : columns) Cell(column->figures, row.benchmark);
            m_Out += "</tr>\n";
        }
        const char* const dailyRows[][2] = {{"daily_average_per_10min", "Daily average per 10 minutes (whole days)"},
                                             {"daily_peak_mean", "Mean of the days' busiest 10 minutes (whole days)"},
                                             {"longest_silence", "Longest silence"}};
        for (std::size_t r = 0; r < 3; ++r) {
            m_Out += "<tr data-figure=\"";
            m_Out += dailyRows[r][0];
            m_Out += "\"><th scope=\"row\">";
            m_Out += dailyRows[r][1];
            m_Out += "</th><td>\u2013</td>";
            for (const ConsoleColumn* column : columns) {
                std::string cells;
                std::swap(cells, m_Out);
                DailyCells(column->days);
                // The r-th of the three cells.
                std::size_t at = 0;
                for (std::size_t skip = 0; skip < r; ++skip) at = m_Out.find("</td>", at) + 5;
                const std::string cell = m_Out.substr(at, m_Out.find("</td>", at) + 5 - at);
                std::swap(cells, m_Out);
                m_Out += cell;
            }
            m_Out += "</tr>\n";
        }
        m_Out += "</tbody>\n</table></div>\n";
    }

    // A row a source (and the last for all), a column a figure.
    void RowTable() {
        m_Out += "<p class=\"note\" id=\"console-limit\">With more than " + std::to_string(kMostConsoleColumns) +
                 " sources (here " + GroupedNumber(m_Sources.size()) +
                 ") the table has one row a source, the figures as its columns.</p>\n";
        m_Out += "<div class=\"scroll\"><table id=\"console-figures\" class=\"by-row\">\n<caption>The figures of each "
                 "source, with the mark of each</caption>\n<thead><tr><th scope=\"col\">Source</th>";
        std::vector<const FigureRow*> rows;
        for (const FigureRow& row : kRows) {
            const bool any = VerdictOf(m_All.figures, row.benchmark) != nullptr ||
                             std::any_of(m_Sources.begin(), m_Sources.end(), [&](const ConsoleColumn& c) {
                                 return VerdictOf(c.figures, row.benchmark) != nullptr;
                             });
            if (!any) continue;
            rows.push_back(&row);
            m_Out += "<th scope=\"col\" data-figure=\"";
            m_Out += row.key;
            m_Out += "\">";
            m_Out += row.label;
            m_Out += " (";
            m_Out += row.limit;
            m_Out += ")</th>";
        }
        m_Out += "<th scope=\"col\" data-figure=\"daily_average_per_10min\">Daily average per 10 minutes</th>"
                 "<th scope=\"col\" data-figure=\"daily_peak_mean\">Mean busiest 10 minutes</th>"
                 "<th scope=\"col\" data-figure=\"longest_silence\">Longest silence</th></tr></thead>\n<tbody>\n";
        const std::vector<const ConsoleColumn*> columns = Columns();
        for (std::size_t c = 0; c < columns.size(); ++c) {
            const bool all = c + 1 == columns.size();
            m_Out += "<tr data-source=\"" + (all ? std::string("all") : std::to_string(c)) + "\"><th scope=\"row\" class=\"nm\">";
            if (all) {
                m_Out += "All together";
            } else {
                Name(columns[c]->name);
            }
            m_Out += "</th>";
            for (const FigureRow* row : rows) Cell(columns[c]->figures, row->benchmark);
            DailyCells(columns[c]->days);
            m_Out += "</tr>\n";
        }
        m_Out += "</tbody>\n</table></div>\n";
    }

    // Each source's longest silence, said plainly when longer than a day.
    void Silences() {
        m_Out += "<div id=\"console-silences-part\">\n<h3>Longest silence of each source</h3>\n<ul id=\"console-silences\">\n";
        for (std::size_t s = 0; s < m_Sources.size(); ++s) {
            const std::optional<alarms::Silence>& silence = m_Sources[s].days.longestSilence;
            m_Out += "<li data-source=\"" + std::to_string(s) + "\"><span class=\"nm\">";
            Name(m_Sources[s].name);
            m_Out += "</span>: ";
            if (!silence) {
                m_Out += "no period</li>\n";
                continue;
            }
            const std::string span = WhenText(silence->start) + " to " + WhenText(silence->end);
            if (silence->Seconds() > kSecondsPerDay) {
                m_Out += "<strong>no event from " + span + "</strong> (" + DurationText(silence->Seconds()) +
                         "): a station that was off or a logger that stopped looks like a quiet time</li>\n";
            } else {
                m_Out += "at most " + DurationText(silence->Seconds()) + " without an event (" + span + ")</li>\n";
            }
        }
        m_Out += "</ul>\n<p class=\"note\">A silence: a stretch of the period without a timed event of the source, "
                 "from the period's start, between two events, or to the period's end.</p>\n</div>\n";
    }

    // The EEMUA 191 scatter: a mark a whole day and source.
    void Scatter() {
        std::vector<ScatterSeries> series;
        for (const ConsoleColumn& source : m_Sources) series.push_back({source.name, source.days.daily});
        const ScatterText text{
            .id = "console",
            .attribute = "data-source",
            .series = "source",
            .column = "Source",
            .heading = "Day by day (EEMUA 191)",
            .title = "Each whole day of each source: its average alarms per 10 minutes against its busiest 10 minutes",
            .caption = "Each whole day of each source",
            .none = "The period holds no whole day (144 intervals of 10 minutes), so there is no daily scatter.",
            .note = "One mark a whole day (all 144 of its intervals in the period) and source; a first or last day cut "
                    "by the period is left out, as in the daily means. EEMUA 191 reads a day's average as its steady "
                    "load and its busiest 10 minutes as its upset load.",
        };
        AppendDailyScatter(m_Out, series, text, m_Encoding);
    }

    std::span<const ConsoleColumn> m_Sources;
    const ConsoleColumn& m_All;
    const formats::NameEncoding* m_Encoding;
    std::string m_Out;
};

}  // namespace

std::string FormatConsoleSection(std::span<const ConsoleColumn> sources, const ConsoleColumn& all,
                                 const formats::NameEncoding* encoding) {
    if (sources.size() < 2 || !all.figures.hasPeriod) return {};
    return Section(sources, all, encoding).Build();
}

}  // namespace tavrix::report
