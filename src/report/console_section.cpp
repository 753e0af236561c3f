// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#include "report/console_section.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

#include "line/event_time.h"
#include "report/html_chart.h"
#include "report/html_text.h"
#include "report/number_text.h"

namespace tavrix::report {

namespace {

using alarms::AlarmFigures;
using alarms::Benchmark;
using alarms::Verdict;

std::string Coordinate(double value) { return FixedText(value, 1); }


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

// The marks of the scatter: a shape and a colour each, distinct for the first 64 sources.
constexpr const char* kColours[] = {"#1f5f99", "#c05f00", "#2e7d32", "#b3261e", "#6a3d9a", "#8c564b", "#007c80", "#5b5b5b"};
constexpr const char* kShapes[] = {"circle", "square", "triangle", "diamond", "cross", "plus", "down", "bar"};

void AppendMark(std::string& out, std::size_t source, double x, double y, std::string_view title) {
    const char* colour = kColours[(source + source / 8) % 8];
    const std::size_t shape = source % 8;
    const std::string cx = Coordinate(x);
    const std::string cy = Coordinate(y);
    const auto at = [&](double dx, double dy) { return Coordinate(x + dx) + "," + Coordinate(y + dy); };
    out += "<g class=\"mark\" data-source=\"" + std::to_string(source) + "\" data-shape=\"" + kShapes[shape] +
           "\" fill=\"" + colour + "\" stroke=\"" + colour + "\">";
    switch (shape) {
        case 0: out += "<circle cx=\"" + cx + "\" cy=\"" + cy + "\" r=\"4\"/>"; break;
        case 1: out += "<rect x=\"" + Coordinate(x - 3.5) + "\" y=\"" + Coordinate(y - 3.5) + "\" width=\"7\" height=\"7\"/>"; break;
        case 2: out += "<polygon points=\"" + at(0, -4.5) + " " + at(4.5, 3.5) + " " + at(-4.5, 3.5) + "\"/>"; break;
        case 3: out += "<polygon points=\"" + at(0, -5) + " " + at(5, 0) + " " + at(0, 5) + " " + at(-5, 0) + "\"/>"; break;
        case 4:
            out += "<path stroke-width=\"2\" d=\"M" + at(-4, -4) + "L" + at(4, 4) + "M" + at(-4, 4) + "L" + at(4, -4) + "\"/>";
            break;
        case 5:
            out += "<path stroke-width=\"2\" d=\"M" + at(-5, 0) + "L" + at(5, 0) + "M" + at(0, -5) + "L" + at(0, 5) + "\"/>";
            break;
        case 6: out += "<polygon points=\"" + at(0, 4.5) + " " + at(4.5, -3.5) + " " + at(-4.5, -3.5) + "\"/>"; break;
        default: out += "<rect x=\"" + Coordinate(x - 1.5) + "\" y=\"" + Coordinate(y - 5) + "\" width=\"3\" height=\"10\"/>"; break;
    }
    out += "<title>";
    out += title;
    out += "</title></g>";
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

    // The EEMUA 191 scatter: a mark a whole day and source at (the day's
    // average per 10 minutes, its busiest 10 minutes).
    void Scatter() {
        constexpr double kLeft = 56, kRight = 740, kTop = 12, kBottom = 280, kWidth = 760, kHeight = 316;
        double mostAverage = 2.0;
        std::uint64_t mostPeak = 10;
        std::size_t marks = 0;
        for (const ConsoleColumn& source : m_Sources) {
            for (const alarms::DayFigures& day : source.days.daily) {
                if (day.intervals != alarms::kIntervalsPerDay) continue;
                mostAverage = std::max(mostAverage, day.AveragePer10Min());
                mostPeak = std::max(mostPeak, day.peak);
                ++marks;
            }
        }
        m_Out += "<h3>Day by day (EEMUA 191)</h3>\n";
        if (marks == 0) {
            m_Out += "<p id=\"console-scatter-none\">The period holds no whole day (144 intervals of 10 minutes), so "
                     "there is no daily scatter.</p>\n";
            return;
        }
        const std::vector<std::uint64_t> xTicks = AxisTicks(static_cast<std::uint64_t>(std::ceil(mostAverage)));
        const std::vector<std::uint64_t> yTicks = AxisTicks(mostPeak);
        const double xMost = static_cast<double>(xTicks.back());
        const double yMost = static_cast<double>(yTicks.back());
        const auto x = [&](double v) { return kLeft + v / xMost * (kRight - kLeft); };
        const auto y = [&](double v) { return kBottom - v / yMost * (kBottom - kTop); };
        m_Out += "<div class=\"chart\"><svg class=\"pareto\" id=\"console-scatter\" xmlns=\"http://www.w3.org/2000/svg\" "
                 "viewBox=\"0 0 " + Coordinate(kWidth) + " " + Coordinate(kHeight) +
                 "\" role=\"img\" aria-labelledby=\"console-scatter-title\" aria-describedby=\"console-scatter-desc\">\n"
                 "<title id=\"console-scatter-title\">Each whole day of each source: its average alarms per 10 minutes "
                 "against its busiest 10 minutes</title>\n<desc id=\"console-scatter-desc\">" +
                 GroupedNumber(marks) + " marks, one a whole day and source, " + GroupedNumber(m_Sources.size()) +
                 " sources each with its own mark and colour (see the legend). Across: the day's average alarms per "
                 "10 minutes, 0 to " + GroupedNumber(xTicks.back()) + "; up: the most alarms in one of its 10-minute "
                 "intervals, 0 to " + GroupedNumber(yTicks.back()) +
                 ". Dashed lines: the benchmarks, an average of 1 (very likely acceptable) and 2 (manageable), a "
                 "busiest interval of 10. The numbers of every mark are in the table below the chart (id "
                 "console-scatter-numbers).</desc>\n";
        for (const std::uint64_t tick : yTicks) {
            const std::string at = Coordinate(y(static_cast<double>(tick)));
            m_Out += "<line class=\"grid\" x1=\"" + Coordinate(kLeft) + "\" x2=\"" + Coordinate(kRight) + "\" y1=\"" + at +
                     "\" y2=\"" + at + "\"/><text x=\"" + Coordinate(kLeft - 6) + "\" y=\"" +
                     Coordinate(y(static_cast<double>(tick)) + 3.5) + "\" text-anchor=\"end\">" + GroupedNumber(tick) +
                     "</text>\n";
        }
        for (const std::uint64_t tick : xTicks) {
            const std::string at = Coordinate(x(static_cast<double>(tick)));
            m_Out += "<line class=\"axis\" x1=\"" + at + "\" x2=\"" + at + "\" y1=\"" + Coordinate(kBottom) + "\" y2=\"" +
                     Coordinate(kBottom + 4) + "\"/><text x=\"" + at + "\" y=\"" + Coordinate(kBottom + 16) +
                     "\" text-anchor=\"middle\">" + GroupedNumber(tick) + "</text>\n";
        }
        const auto reference = [&](double x1, double y1, double x2, double y2, const std::string& label, const char* id) {
            m_Out += "<line class=\"ref\" id=\"";
            m_Out += id;
            m_Out += "\" x1=\"" + Coordinate(x1) + "\" x2=\"" + Coordinate(x2) + "\" y1=\"" + Coordinate(y1) + "\" y2=\"" +
                     Coordinate(y2) + "\"><title>" + label + "</title></line>\n";
        };
        reference(x(1), kTop, x(1), kBottom, "Benchmark: an average of 1 alarm per 10 minutes", "console-ref-1");
        reference(x(2), kTop, x(2), kBottom, "Benchmark: an average of 2 alarms per 10 minutes", "console-ref-2");
        reference(kLeft, y(10), kRight, y(10), "Benchmark: 10 alarms in the busiest 10 minutes", "console-ref-peak");
        m_Out += "<text x=\"" + Coordinate((kLeft + kRight) / 2) + "\" y=\"" + Coordinate(kHeight - 4) +
                 "\" text-anchor=\"middle\">Average alarms per 10 minutes of the day</text>\n"
                 "<text transform=\"rotate(-90)\" x=\"" + Coordinate(-(kTop + kBottom) / 2) +
                 "\" y=\"14\" text-anchor=\"middle\">Busiest 10 minutes</text>\n";
        for (std::size_t s = 0; s < m_Sources.size(); ++s) {
            std::string label;
            AppendHtmlLabel(label, m_Sources[s].name, 40, m_Encoding);
            for (const alarms::DayFigures& day : m_Sources[s].days.daily) {
                if (day.intervals != alarms::kIntervalsPerDay) continue;
                AppendMark(m_Out, s, x(day.AveragePer10Min()), y(static_cast<double>(day.peak)),
                           label + ", " + WhenText(day.date).substr(0, 10) + ": " + FixedText(day.AveragePer10Min(), 2) +
                               " per 10 minutes, busiest " + GroupedNumber(day.peak));
            }
            m_Out += '\n';
        }
        m_Out += "<line class=\"axis\" x1=\"" + Coordinate(kLeft) + "\" x2=\"" + Coordinate(kRight) + "\" y1=\"" +
                 Coordinate(kBottom) + "\" y2=\"" + Coordinate(kBottom) + "\"/>\n</svg></div>\n";
        // The legend, as text that wraps on a narrow screen.
        m_Out += "<ul id=\"console-legend\" class=\"meta\" style=\"display:flex;flex-wrap:wrap;gap:.2em 1.2em\">\n";
        for (std::size_t s = 0; s < m_Sources.size(); ++s) {
            m_Out += "<li data-source=\"" + std::to_string(s) + "\"><svg width=\"14\" height=\"14\" viewBox=\"0 0 14 14\" "
                     "aria-hidden=\"true\">";
            AppendMark(m_Out, s, 7, 7, "");
            m_Out += "</svg> <span class=\"nm\">";
            Name(m_Sources[s].name);
            m_Out += "</span></li>\n";
        }
        m_Out += "</ul>\n<p class=\"note\">One mark a whole day (all 144 of its intervals in the period) and source; a "
                 "first or last day cut by the period is left out, as in the daily means. EEMUA 191 reads a day's "
                 "average as its steady load and its busiest 10 minutes as its upset load.</p>\n";
        m_Out += "<details><summary>The numbers of the chart</summary>\n<div class=\"scroll\"><table "
                 "id=\"console-scatter-numbers\">\n<caption>Each whole day of each source</caption>\n<thead><tr><th "
                 "scope=\"col\">Source</th><th scope=\"col\" class=\"when\">Day</th><th scope=\"col\" "
                 "class=\"num\">Alarms</th><th scope=\"col\" class=\"num\">Average per 10 minutes</th><th scope=\"col\" "
                 "class=\"num\">Busiest 10 minutes</th></tr></thead>\n<tbody>\n";
        for (std::size_t s = 0; s < m_Sources.size(); ++s) {
            for (const alarms::DayFigures& day : m_Sources[s].days.daily) {
                if (day.intervals != alarms::kIntervalsPerDay) continue;
                m_Out += "<tr data-source=\"" + std::to_string(s) + "\"><td class=\"nm\">";
                Name(m_Sources[s].name);
                m_Out += "</td><td class=\"when\">" + WhenText(day.date).substr(0, 10) + "</td><td class=\"num\">" +
                         GroupedNumber(day.alarms) + "</td><td class=\"num\">" + FixedText(day.AveragePer10Min(), 4) +
                         "</td><td class=\"num\">" + GroupedNumber(day.peak) + "</td></tr>\n";
            }
        }
        m_Out += "</tbody>\n</table></div>\n</details>\n";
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
