// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#include "report/daily_scatter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "line/event_time.h"
#include "report/html_chart.h"
#include "report/html_text.h"
#include "report/number_text.h"

namespace tavrix::report {

namespace {


// The marks of the scatter: a shape and a colour each, distinct for the first 64 series.
constexpr const char* kColours[] = {"#1f5f99", "#c05f00", "#2e7d32", "#b3261e", "#6a3d9a", "#8c564b", "#007c80", "#5b5b5b"};
// The order must match the cases of the switch in AppendMark, because the same index picks both
// this word for data-shape and the element that is drawn.
constexpr const char* kShapes[] = {"circle", "square", "triangle", "diamond", "cross", "plus", "down", "bar"};

// Writes one mark as a group centred on x and y, which are already chart units. The chart and the
// legend both draw through here, so their marks cannot differ. The attribute and title go out as
// they are, so a caller must pass text that is already escaped.
void AppendMark(std::string& out, std::string_view attribute, std::size_t series, double x, double y,
                std::string_view title) {
    // Adding series / 8 moves the colour on by one after each round of eight shapes. Series 0 is a
    // circle in colour 0, series 8 a circle in colour 1, and series 64 comes back to a circle in
    // colour 0.
    const char* colour = kColours[(series + series / 8) % 8];
    const std::size_t shape = series % 8;
    const std::string cx = ChartCoordinate(x);
    const std::string cy = ChartCoordinate(y);
    // Gives one "x,y" point at an offset from the centre, for the polygons and paths below.
    const auto at = [&](double dx, double dy) { return ChartCoordinate(x + dx) + "," + ChartCoordinate(y + dy); };
    out += "<g class=\"mark\" ";
    out += attribute;
    out += "=\"" + std::to_string(series) + "\" data-shape=\"" + kShapes[shape] + "\" fill=\"" + colour +
           "\" stroke=\"" + colour + "\">";
    // The cross and the plus are open paths with no area to fill, so they show only through the
    // stroke colour set on the group.
    switch (shape) {
        case 0: out += "<circle cx=\"" + cx + "\" cy=\"" + cy + "\" r=\"4\"/>"; break;
        case 1: out += "<rect x=\"" + ChartCoordinate(x - 3.5) + "\" y=\"" + ChartCoordinate(y - 3.5) + "\" width=\"7\" height=\"7\"/>"; break;
        case 2: out += "<polygon points=\"" + at(0, -4.5) + " " + at(4.5, 3.5) + " " + at(-4.5, 3.5) + "\"/>"; break;
        case 3: out += "<polygon points=\"" + at(0, -5) + " " + at(5, 0) + " " + at(0, 5) + " " + at(-5, 0) + "\"/>"; break;
        case 4:
            out += "<path stroke-width=\"2\" d=\"M" + at(-4, -4) + "L" + at(4, 4) + "M" + at(-4, 4) + "L" + at(4, -4) + "\"/>";
            break;
        case 5:
            out += "<path stroke-width=\"2\" d=\"M" + at(-5, 0) + "L" + at(5, 0) + "M" + at(0, -5) + "L" + at(0, 5) + "\"/>";
            break;
        case 6: out += "<polygon points=\"" + at(0, 4.5) + " " + at(4.5, -3.5) + " " + at(-4.5, -3.5) + "\"/>"; break;
        // The shape is a remainder of eight, so only shape 7, the bar, arrives here.
        default: out += "<rect x=\"" + ChartCoordinate(x - 1.5) + "\" y=\"" + ChartCoordinate(y - 5) + "\" width=\"3\" height=\"10\"/>"; break;
    }
    out += "<title>";
    out += title;
    out += "</title></g>";
}

// The loops that count, draw and tabulate all use this one test. If one of them used another, the
// number of marks in the description would no longer agree with the chart or the table.
bool IsWholeDay(const alarms::DayFigures& day) { return day.intervals == alarms::kIntervalsPerDay; }

}  // namespace

// Goes over the days three times: to find the axis ranges and count the marks, to draw them, and
// to fill the table. The members of the text are appended unescaped, so they must be ready as
// HTML.
void AppendDailyScatter(std::string& out, std::span<const ScatterSeries> series, const ScatterText& text,
                        const formats::NameEncoding* encoding) {
    // The plot is 684 by 268 units. The 56 on the left hold the tick numbers and the turned title,
    // and the 36 below hold the tick numbers at 296 and the axis title at 312.
    constexpr double kLeft = 56, kRight = 740, kTop = 12, kBottom = 280, kWidth = 760, kHeight = 316;
    const std::string id(text.id);
    // The marks carry the same attribute with the same index, so a mark, its legend entry and its
    // table rows can be matched.
    const auto number = [&](std::size_t s) {
        return " " + std::string(text.attribute) + "=\"" + std::to_string(s) + "\"";
    };
    // The ranges start at the benchmarks, not at zero, so that the lines at 2 and 10 stay inside
    // the plot even when the days are quiet. It also keeps both scales above zero for the
    // divisions below.
    double mostAverage = 2.0;
    std::uint64_t mostPeak = 10;
    std::size_t marks = 0;
    for (const ScatterSeries& one : series) {
        for (const alarms::DayFigures& day : one.days) {
            if (!IsWholeDay(day)) continue;
            mostAverage = std::max(mostAverage, day.AveragePer10Min());
            mostPeak = std::max(mostPeak, day.peak);
            ++marks;
        }
    }
    out += "<h3>";
    out += text.heading;
    out += "</h3>\n";
    // The heading is already out, so the paragraph stands under it in place of the chart, the
    // legend and the table.
    if (marks == 0) {
        out += "<p id=\"" + id + "-scatter-none\">";
        out += text.none;
        out += "</p>\n";
        return;
    }
    // AxisTicks takes whole numbers, so the average is rounded up. With 5.3 the axis is made for 6
    // and ends at 6; cut to 5, it would end at 5 and leave that mark outside.
    const std::vector<std::uint64_t> xTicks = AxisTicks(static_cast<std::uint64_t>(std::ceil(mostAverage)));
    const std::vector<std::uint64_t> yTicks = AxisTicks(mostPeak);
    const double xMost = static_cast<double>(xTicks.back());
    const double yMost = static_cast<double>(yTicks.back());
    // On an axis from 0 to 2, an average of 1 lands at 56 + 0.5 * 684 = 398.
    const auto x = [&](double v) { return kLeft + v / xMost * (kRight - kLeft); };
    // SVG counts y downwards, so the value is taken from the bottom: on an axis from 0 to 10, a
    // peak of 10 lands at 12 and 0 at 280.
    const auto y = [&](double v) { return kBottom - v / yMost * (kBottom - kTop); };
    out += "<div class=\"chart\"><svg class=\"pareto\" id=\"" + id + "-scatter\" xmlns=\"http://www.w3.org/2000/svg\" "
           "viewBox=\"0 0 " + ChartCoordinate(kWidth) + " " + ChartCoordinate(kHeight) + "\" role=\"img\" aria-labelledby=\"" +
           id + "-scatter-title\" aria-describedby=\"" + id + "-scatter-desc\">\n<title id=\"" + id +
           "-scatter-title\">";
    out += text.title;
    // The marks count whole days only, but the number of series includes those without a whole
    // day, as the legend does.
    out += "</title>\n<desc id=\"" + id + "-scatter-desc\">" + GroupedNumber(marks) + " marks, one a whole day and ";
    out += text.series;
    out += ", " + GroupedNumber(series.size()) + " ";
    out += text.series;
    out += "s each with its own mark and colour (see the legend). Across: the day's average alarms per 10 minutes, 0 "
           "to " + GroupedNumber(xTicks.back()) + "; up: the most alarms in one of its 10-minute intervals, 0 to " +
           GroupedNumber(yTicks.back()) +
           ". Dashed lines: the benchmarks, an average of 1 (very likely acceptable) and 2 (manageable), a busiest "
           "interval of 10. The numbers of every mark are in the table below the chart (id " + id +
           "-scatter-numbers).</desc>\n";
    // SVG paints in the order of the text, so the grid and the benchmark lines come before the
    // marks to lie beneath them.
    AppendGridLines(out, yTicks, yMost, kLeft, kRight, kTop, kBottom);
    for (const std::uint64_t tick : xTicks) {
        const std::string at = ChartCoordinate(x(static_cast<double>(tick)));
        out += "<line class=\"axis\" x1=\"" + at + "\" x2=\"" + at + "\" y1=\"" + ChartCoordinate(kBottom) + "\" y2=\"" +
               ChartCoordinate(kBottom + 4) + "\"/><text x=\"" + at + "\" y=\"" + ChartCoordinate(kBottom + 16) +
               "\" text-anchor=\"middle\">" + GroupedNumber(tick) + "</text>\n";
    }
    // The last argument only completes the id of the line; the label becomes its tooltip.
    const auto reference = [&](double x1, double y1, double x2, double y2, const std::string& label, const char* ref) {
        out += "<line class=\"ref\" id=\"" + id + "-ref-" + ref + "\" x1=\"" + ChartCoordinate(x1) + "\" x2=\"" +
               ChartCoordinate(x2) + "\" y1=\"" + ChartCoordinate(y1) + "\" y2=\"" + ChartCoordinate(y2) + "\"><title>" + label +
               "</title></line>\n";
    };
    reference(x(1), kTop, x(1), kBottom, "Benchmark: an average of 1 alarm per 10 minutes", "1");
    reference(x(2), kTop, x(2), kBottom, "Benchmark: an average of 2 alarms per 10 minutes", "2");
    reference(kLeft, y(10), kRight, y(10), "Benchmark: 10 alarms in the busiest 10 minutes", "peak");
    // After the turn by -90 degrees, x runs up the page and y to the right. So x = -146 and y = 14
    // put the title 14 units from the left edge, halfway up the plot.
    out += "<text x=\"" + ChartCoordinate((kLeft + kRight) / 2) + "\" y=\"" + ChartCoordinate(kHeight - 4) +
           "\" text-anchor=\"middle\">Average alarms per 10 minutes of the day</text>\n"
           "<text transform=\"rotate(-90)\" x=\"" + ChartCoordinate(-(kTop + kBottom) / 2) +
           "\" y=\"14\" text-anchor=\"middle\">Busiest 10 minutes</text>\n";
    // The tooltip's label is built once for all the days of a series. Where marks overlap, a later
    // series covers an earlier one.
    for (std::size_t s = 0; s < series.size(); ++s) {
        std::string label;
        AppendHtmlLabel(label, series[s].name, 40, encoding);
        for (const alarms::DayFigures& day : series[s].days) {
            if (!IsWholeDay(day)) continue;
            AppendMark(out, text.attribute, s, x(day.AveragePer10Min()), y(static_cast<double>(day.peak)),
                       label + ", " + WhenText(day.date).substr(0, 10) + ": " + FixedText(day.AveragePer10Min(), 2) +
                           " per 10 minutes, busiest " + GroupedNumber(day.peak));
        }
        out += '\n';
    }
    // Drawn after the grid, so that the axis lies over the grid line of tick 0.
    out += "<line class=\"axis\" x1=\"" + ChartCoordinate(kLeft) + "\" x2=\"" + ChartCoordinate(kRight) + "\" y1=\"" +
           ChartCoordinate(kBottom) + "\" y2=\"" + ChartCoordinate(kBottom) + "\"/>\n</svg></div>\n";
    // The legend, as text that wraps on a narrow screen.
    out += "<ul id=\"" + id + "-legend\" class=\"meta\" style=\"display:flex;flex-wrap:wrap;gap:.2em 1.2em\">\n";
    for (std::size_t s = 0; s < series.size(); ++s) {
        // The small picture is hidden from screen readers, since the name beside it says what the
        // entry is.
        out += "<li" + number(s) + "><svg width=\"14\" height=\"14\" viewBox=\"0 0 14 14\" aria-hidden=\"true\">";
        // No shape's points go further than 5 units across or up from the centre, so a mark at 7,
        // 7 fits the 14 unit box.
        AppendMark(out, text.attribute, s, 7, 7, "");
        out += "</svg> <span class=\"nm\">";
        AppendHtmlName(out, series[s].name, encoding);
        out += "</span></li>\n";
    }
    out += "</ul>\n<p class=\"note\">";
    out += text.note;
    out += "</p>\n";
    // The chart's description refers to this table by its id, so the two must change together.
    out += "<details><summary>The numbers of the chart</summary>\n<div class=\"scroll\"><table id=\"" + id +
           "-scatter-numbers\">\n<caption>";
    out += text.caption;
    out += "</caption>\n<thead><tr><th scope=\"col\">";
    out += text.column;
    out += "</th><th scope=\"col\" class=\"when\">Day</th><th scope=\"col\" class=\"num\">Alarms</th><th "
           "scope=\"col\" class=\"num\">Average per 10 minutes</th><th scope=\"col\" class=\"num\">Busiest 10 "
           "minutes</th></tr></thead>\n<tbody>\n";
    // The rows follow the order of the marks, and give the average with four decimals where the
    // tooltip has two.
    for (std::size_t s = 0; s < series.size(); ++s) {
        for (const alarms::DayFigures& day : series[s].days) {
            if (!IsWholeDay(day)) continue;
            out += "<tr" + number(s) + "><td class=\"nm\">";
            AppendHtmlName(out, series[s].name, encoding);
            out += "</td><td class=\"when\">" + WhenText(day.date).substr(0, 10) + "</td><td class=\"num\">" +
                   GroupedNumber(day.alarms) + "</td><td class=\"num\">" + FixedText(day.AveragePer10Min(), 4) +
                   "</td><td class=\"num\">" + GroupedNumber(day.peak) + "</td></tr>\n";
        }
    }
    out += "</tbody>\n</table></div>\n</details>\n";
}

}  // namespace tavrix::report
