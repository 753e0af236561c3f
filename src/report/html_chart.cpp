// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#include "report/html_chart.h"

#include <algorithm>
#include <cstdio>

#include "report/html_text.h"
#include "report/number_text.h"

namespace tavrix::report {

namespace {

// The chart's own coordinates, which the browser scales to the page's width.
// The name labels slant down to the left from below their bars; the left
// margin grows so that the first one ends inside the chart, and the height
// below the axis so that the longest one does.
constexpr double kRight = 690, kTop = 16, kBottom = 236, kWidth = 760;
constexpr double kAxisTitleRoom = 26;  // the count axis's title, left of its numbers
constexpr double kDigitWidth = 7.1;    // a digit; a comma is half of one
// Leaves 26 units below the axis, enough for the rank numbers, whose baseline is at kBottom + 13.
constexpr double kHeightWithout = 262;
// The names are anchored here, at 260, below the rank numbers at 249.
constexpr double kLabelTop = kBottom + 24;
// The text is 11 units high (report.css); these are its widths, rounded up.
constexpr double kLetterWidth = 11;  // the widest capitals, W and M
// Turns a length along a slanted label into its reach; at 45 degrees this is the same to the left
// and downwards.
constexpr double kSlant = 0.7072;    // cos 45 degrees
// Beyond this number the bars carry no names, the chart keeps its lower height and the ranks are
// thinned out.
constexpr std::size_t kMostNamedBars = 30;
constexpr std::size_t kLabelCharacters = 18;

// The characters that the escaped label `label` shows: a reference counts as one.
std::size_t ShownCharacters(std::string_view label) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < label.size(); ++i) {
        const auto c = static_cast<unsigned char>(label[i]);
        // Jumps to the semicolon that closes the reference, which an escaped label has. The
        // variable c still holds the ampersand, so "&amp;" counts once.
        if (c == '&') i = label.find(';', i);
        // UTF-8 continuation bytes have the top bits 10 and are passed over, so a letter of two
        // bytes counts once.
        if ((c & 0xC0) != 0x80) ++count;
    }
    return count;
}

// Adds no line break; the caller ends its row of elements.
void AppendLine(std::string& out, std::string_view kind, double x1, double y1, double x2, double y2) {
    out += "<line class=\"";
    out += kind;
    out += "\" x1=\"" + ChartCoordinate(x1) + "\" y1=\"" + ChartCoordinate(y1) + "\" x2=\"" + ChartCoordinate(x2) + "\" y2=\"" +
           ChartCoordinate(y2) + "\"/>";
}

// The text is written unescaped and must be ready as HTML. Further attributes in extra must begin
// with their own space.
void AppendText(std::string& out, double x, double y, std::string_view anchor, const std::string& text,
                std::string_view extra = {}) {
    out += "<text x=\"" + ChartCoordinate(x) + "\" y=\"" + ChartCoordinate(y) + "\" text-anchor=\"";
    out += anchor;
    out += '"';
    out += extra;
    out += '>';
    out += text;
    out += "</text>";
}

}  // namespace

// Tries the steps 1, 2, 5, 10, 20, 50 and so on, and stops at the first that fits. For 37, step 5
// needs eight intervals and step 10 needs four, so the ticks are 0, 10, 20, 30 and 40.
std::vector<std::uint64_t> AxisTicks(std::uint64_t most) {
    // Without this, 0 would give the single tick 0, and callers divide by the last tick.
    if (most == 0) most = 1;
    std::uint64_t step = 1;
    for (std::uint64_t power = 1;; power *= 10) {
        bool found = false;
        for (const std::uint64_t factor : {1u, 2u, 5u}) {
            step = factor * power;
            // Division rounded up: 11 needs six intervals of 2, which is too many, but three of 5,
            // so that axis ends at 15.
            if ((most + step - 1) / step <= 5) {
                found = true;
                break;
            }
        }
        if (found) break;
    }
    std::vector<std::uint64_t> ticks;
    const std::uint64_t intervals = (most + step - 1) / step;
    // The end is included, so five intervals give six ticks.
    for (std::uint64_t i = 0; i <= intervals; ++i) ticks.push_back(i * step);
    return ticks;
}

// The labels are measured before anything is written, because the height and left margin depend on
// them. The list must hold at least as many tags as there are bars, with the most events first,
// since the first tag sets the count axis.
void AppendParetoChart(std::string& out, const ReportKpis& kpis, std::size_t bars, std::string_view tableId,
                       std::string_view tableName, const formats::NameEncoding* encoding) {
    const bool names = bars <= kMostNamedBars;
    std::vector<std::string> labels;
    std::size_t longest = 0;
    // With too many bars for names the loop does not run, and labels stays empty; it may then only
    // be read behind a test of names.
    for (std::size_t i = 0; names && i < bars; ++i) {
        AppendHtmlLabel(labels.emplace_back(), kpis.top[i].record->m_TagName, kLabelCharacters, encoding);
        longest = std::max(longest, ShownCharacters(labels.back()));
    }
    // A longest label of 10 characters needs 260 + 10 * 11 * 0.7072 + 8, about 346 units.
    const double height =
        names ? std::max(kHeightWithout, kLabelTop + static_cast<double>(longest) * kLetterWidth * kSlant + 8) : kHeightWithout;
    const double firstExtent = names ? static_cast<double>(ShownCharacters(labels.front())) * kLetterWidth * kSlant : 0;
    const cTagName& first = *kpis.top.front().record;
    const std::vector<std::uint64_t> ticks = AxisTicks(static_cast<std::uint64_t>(first.m_ActiveEvents));
    const std::string most = GroupedNumber(ticks.back());
    // Dividing the length by 4 counts the commas, and each takes off half a digit. "1,000" has
    // five characters and one comma, so it is 4.5 digits wide and the room is about 58.
    const double axisRoom =
        kAxisTitleRoom + kDigitWidth * (static_cast<double>(most.size()) - static_cast<double>(most.size() / 4) / 2);
    // The first label starts under the middle of the first bar, so half a slot is taken off the
    // room it needs. That slot is estimated from axisRoom, because the real one depends on the
    // left margin itself.
    const double left = std::max(axisRoom, firstExtent + 6 - (kRight - axisRoom) / static_cast<double>(bars) / 2);
    const double slot = (kRight - left) / static_cast<double>(bars);
    const double scale = static_cast<double>(ticks.back());
    // Bars and line share the plot's height but not a scale: its top is the last tick for a count
    // and 100 % for a share. A count of 30 on an axis to 40 lands at 71, a share of 0.8 at 60.
    const auto yCount = [&](double count) { return kBottom - count / scale * (kBottom - kTop); };
    const auto yShare = [&](double share) { return kBottom - share * (kBottom - kTop); };

    out += "<svg class=\"pareto\" id=\"pareto-chart\" xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " +
           ChartCoordinate(kWidth) + " " + ChartCoordinate(height) +
           "\" role=\"img\" aria-labelledby=\"pareto-title\" aria-describedby=\"pareto-desc\">\n";
    out += "<title id=\"pareto-title\">Pareto chart of the " + GroupedNumber(bars) +
           (bars == 1 ? " tag" : " tags") + " with the most ACTIVE events</title>\n";
    out += "<desc id=\"pareto-desc\">Bars: the ACTIVE events of each tag, most first, on an axis from 0 to " +
           GroupedNumber(ticks.back()) + ". Line: their cumulative share of all " + GroupedNumber(kpis.activeEvents) +
           " ACTIVE events, on an axis from 0 to 100 %; dashed: 80 %. The highest bar is ";
    AppendHtmlLabel(out, first.m_TagName, 80, encoding);
    out += " with " + GroupedNumber(static_cast<std::uint64_t>(first.m_ActiveEvents)) + " events (" +
           PercentText(ActiveShare(static_cast<std::uint64_t>(first.m_ActiveEvents), kpis.activeEvents)) +
           "). The numbers of every bar are in the table \u201C";
    out += tableName;
    out += "\u201D (id ";
    out += tableId;
    out += ").</desc>\n";

    // Grid and left axis on the round count ticks; the right axis for the
    // cumulative share in steps of 20 %, as tick marks.
    for (const std::uint64_t tick : ticks) {
        const double y = yCount(static_cast<double>(tick));
        // Tick 0 gets no grid line, as the bottom axis is drawn there at the end.
        if (tick != 0) AppendLine(out, "grid", left, y, kRight, y);
        // The y of a text is its baseline; 4 units lower, the number sits level with its line.
        AppendText(out, left - 6, y + 4, "end", GroupedNumber(tick));
    }
    out += '\n';
    for (int step = 0; step <= 5; ++step) {
        const double y = yShare(step / 5.0);
        AppendLine(out, "axis", kRight, y, kRight + 4, y);
        AppendText(out, kRight + 7, y + 4, "start", std::to_string(step * 20) + " %");
    }
    AppendLine(out, "ref", left, yShare(0.8), kRight, yShare(0.8));
    const double middle = (kTop + kBottom) / 2;
    // Turning the text about its own anchor keeps it in place at the middle of the axis.
    AppendText(out, 14, middle, "middle", "ACTIVE events", " transform=\"rotate(-90 14 " + ChartCoordinate(middle) + ")\"");
    AppendText(out, kWidth - 10, middle, "middle", "cumulative share",
               " transform=\"rotate(90 " + ChartCoordinate(kWidth - 10) + " " + ChartCoordinate(middle) + ")\"");
    out += '\n';

    // The line and its dots are gathered during the loop and written after it, so that they are
    // painted over the bars.
    std::string line;
    std::string dots;
    std::uint64_t cumulative = 0;
    for (std::size_t i = 0; i < bars; ++i) {
        const cTagName& record = *kpis.top[i].record;
        const auto active = static_cast<std::uint64_t>(record.m_ActiveEvents);
        // The share is of all ACTIVE events, not only those of the bars shown, so the line ends
        // below 100 % when other tags have some. With 50 and 30 of 100 events, it passes 50 % and
        // 80 %.
        cumulative += active;
        const double share = ActiveShare(cumulative, kpis.activeEvents);
        const double centre = left + slot * (static_cast<double>(i) + 0.5);
        const double y = yCount(static_cast<double>(active));
        // The bar fills the middle 70 % of its slot, which leaves a gap of 30 % between
        // neighbours. A rectangle grows downwards from y, so its height is what remains to the
        // axis.
        out += "<rect class=\"bar\" x=\"" + ChartCoordinate(centre - slot * 0.35) + "\" y=\"" + ChartCoordinate(y) +
               "\" width=\"" + ChartCoordinate(slot * 0.7) + "\" height=\"" + ChartCoordinate(kBottom - y) + "\"><title>" +
               std::to_string(i + 1) + ". ";
        AppendHtmlLabel(out, record.m_TagName, 80, encoding);
        out += ": " + GroupedNumber(active) + " ACTIVE, cumulative " + PercentText(share) + "</title></rect>\n";
        // Every rank under a few bars; under many, where they would touch, the first and every fifth.
        if (names || i == 0 || (i + 1) % 5 == 0) AppendText(out, centre, kBottom + 13, "middle", std::to_string(i + 1));
        // The end of the text is anchored under the bar and the text turned by -45 degrees, so the
        // name rises from the lower left and ends at its bar.
        if (names) {
            out += "<text class=\"label\" x=\"" + ChartCoordinate(centre) + "\" y=\"" + ChartCoordinate(kLabelTop) +
                   "\" text-anchor=\"end\" transform=\"rotate(-45 " + ChartCoordinate(centre) + " " + ChartCoordinate(kLabelTop) +
                   ")\">" + labels[i] + "</text>";
        }
        out += '\n';
        const std::string point = ChartCoordinate(centre) + "," + ChartCoordinate(yShare(share));
        if (!line.empty()) line += ' ';
        line += point;
        dots += "<circle class=\"dot\" cx=\"" + ChartCoordinate(centre) + "\" cy=\"" + ChartCoordinate(yShare(share)) +
                "\" r=\"2.5\"/>";
    }
    out += "<polyline class=\"cum\" points=\"" + line + "\"/>\n" + dots + "\n";
    // The axes come last, to cover the feet of the bars and the ends of the grid lines.
    AppendLine(out, "axis", left, kBottom, kRight, kBottom);
    AppendLine(out, "axis", left, kTop, left, kBottom);
    AppendLine(out, "axis", kRight, kTop, kRight, kBottom);
    out += "\n</svg>\n";
}

// Rounds to one decimal, so 71.04 becomes "71.0". The decimal sign comes from the C locale, which
// must give a point, because SVG reads a comma as a separator.
std::string ChartCoordinate(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

// The value of most must be above zero; both charts' axes come from AxisTicks, whose last tick is.
// Tick 0 gets a line here too, along the bottom.
void AppendGridLines(std::string& out, const std::vector<std::uint64_t>& ticks, double most, double left,
                     double right, double top, double bottom) {
    for (const std::uint64_t tick : ticks) {
        // Tick 5 of 10 between 12 and 280 lands halfway, at 146.
        const double height = bottom - static_cast<double>(tick) / most * (bottom - top);
        const std::string at = ChartCoordinate(height);
        out += "<line class=\"grid\" x1=\"" + ChartCoordinate(left) + "\" x2=\"" + ChartCoordinate(right) +
               "\" y1=\"" + at + "\" y2=\"" + at + "\"/><text x=\"" + ChartCoordinate(left - 6) + "\" y=\"" +
               ChartCoordinate(height + 3.5) + "\" text-anchor=\"end\">" + GroupedNumber(tick) + "</text>\n";
    }
}

}  // namespace tavrix::report
