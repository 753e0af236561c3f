// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#include "report/report_html.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "line/utf8.h"

namespace tavrix::report {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// The code point of the valid UTF-8 sequence `s`.
std::uint32_t CodePoint(std::string_view s) {
    const auto b = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(s[i])); };
    switch (s.size()) {
        case 1: return b(0);
        case 2: return (b(0) & 0x1F) << 6 | (b(1) & 0x3F);
        case 3: return (b(0) & 0x0F) << 12 | (b(1) & 0x3F) << 6 | (b(2) & 0x3F);
        default: return (b(0) & 0x07) << 18 | (b(1) & 0x3F) << 12 | (b(2) & 0x3F) << 6 | (b(3) & 0x3F);
    }
}

// Valid, but invisible or able to turn the text around it.
bool IsHiddenCharacter(std::uint32_t c) {
    return (c >= 0x80 && c <= 0x9F) || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069) || c == 0xFEFF;
}

void AppendByteMark(std::string& out, unsigned char c) {
    out += "\\x";
    out += kHexDigits[c >> 4];
    out += kHexDigits[c & 0xF];
}

void AppendCodePointMark(std::string& out, std::uint32_t c) {
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
    out += text;
}

// Walks `name` and hands each piece to `onText` (valid, visible UTF-8, not
// yet escaped), `onByte` (a byte to show by value) or `onCodePoint` (a
// hidden character to show by value).
template <class Text, class Byte, class Point>
void WalkName(std::string_view name, Text onText, Byte onByte, Point onCodePoint) {
    for (std::size_t i = 0; i < name.size();) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        const std::size_t length = Utf8SequenceLength(name.substr(i));
        if (length == 0 || c < 0x20 || c == 0x7F) {
            onByte(c);
            ++i;
            continue;
        }
        const std::string_view sequence = name.substr(i, length);
        const std::uint32_t point = length == 1 ? c : CodePoint(sequence);
        if (IsHiddenCharacter(point)) {
            onCodePoint(point);
        } else {
            onText(sequence);
        }
        i += length;
    }
}

void AppendEscaped(std::string& out, std::string_view text) {
    for (const char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
}

// `name` as plain escaped text for a chart label or a tooltip: marks as
// text, cut after `most` characters with an ellipsis.
void AppendLabel(std::string& out, std::string_view name, std::size_t most) {
    if (name.empty()) {
        out += "(empty name)";
        return;
    }
    std::size_t shown = 0;
    bool cut = false;
    const auto room = [&] {
        if (shown < most) return ++shown, true;
        cut = true;
        return false;
    };
    WalkName(
        name, [&](std::string_view text) { if (!cut && room()) AppendEscaped(out, text); },
        [&](unsigned char c) { if (!cut && room()) AppendByteMark(out, c); },
        [&](std::uint32_t point) { if (!cut && room()) AppendCodePointMark(out, point); });
    if (cut) out += "\u2026";
}

// 1234567 as "1,234,567".
std::string Grouped(std::uint64_t value) {
    std::string digits = std::to_string(value);
    for (std::ptrdiff_t i = static_cast<std::ptrdiff_t>(digits.size()) - 3; i > 0; i -= 3) {
        digits.insert(static_cast<std::size_t>(i), 1, ',');
    }
    return digits;
}

std::string Percent(double share) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f\u00A0%%", share * 100.0);
    return text;
}

std::string Coordinate(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

constexpr std::string_view kStyle = R"(
@page { size: A4; margin: 14mm 12mm; }
* { box-sizing: border-box; }
body { font: 10pt/1.4 "DejaVu Sans", Arial, sans-serif; color: #1a1a1a; max-width: 186mm; margin: 1.5em auto; padding: 0 1em; }
h1 { font-size: 17pt; margin: 0 0 .2em; }
h2 { font-size: 13pt; margin: 1.6em 0 .4em; border-bottom: 2px solid #2b5c8a; padding-bottom: 2px; break-after: avoid; }
p { margin: .3em 0 .6em; }
.sub { color: #555; }
.kpi { font-size: 12pt; }
.kpi strong { font-size: 15pt; color: #b3261e; }
table { border-collapse: collapse; width: 100%; table-layout: fixed; margin: .4em 0 .8em; }
th, td { border-bottom: 1px solid #d6d6d6; padding: 2px 5px; text-align: left; vertical-align: top; }
th { background: #eef2f6; font-weight: 600; }
thead { display: table-header-group; }
tr { break-inside: avoid; }
.num { text-align: right; font-variant-numeric: tabular-nums; white-space: nowrap; width: 6.6em; }
.rank { text-align: right; width: 3.2em; }
.kind { width: 6.5em; }
table.facts { width: auto; min-width: 50%; }
table.facts th { background: none; font-weight: normal; width: 16em; }
table.facts td { text-align: right; font-variant-numeric: tabular-nums; }
.nm { overflow-wrap: anywhere; word-break: break-all; max-height: 4.3em; overflow-y: auto; }
.x { background: #fde68a; color: #7a2e0b; font-family: "DejaVu Sans Mono", monospace; font-size: 90%; padding: 0 1px; border-radius: 2px; }
.e { color: #666; font-style: italic; }
.note { color: #555; font-size: 9pt; }
svg.pareto { width: 100%; height: auto; display: block; margin: .4em 0; break-inside: avoid; }
svg.pareto text { font-family: "DejaVu Sans", Arial, sans-serif; font-size: 10px; fill: #333; }
svg.pareto .bar { fill: #2b5c8a; }
svg.pareto .cum { fill: none; stroke: #d9822b; stroke-width: 2; }
svg.pareto .dot { fill: #d9822b; }
svg.pareto .axis { stroke: #888; stroke-width: 1; }
svg.pareto .grid { stroke: #e3e3e3; stroke-width: 1; }
svg.pareto .ref { stroke: #b3261e; stroke-width: 1; stroke-dasharray: 4 3; }
footer { margin-top: 2em; color: #777; font-size: 8.5pt; }
@media print { body { margin: 0; max-width: none; padding: 0; } .nm { overflow: hidden; } }
)";

class Page {
public:
    Page(const std::vector<ReportSource>& sources, const TagTable& table, const ReportKpis& kpis, std::size_t topN,
         std::string_view version, const HtmlLimits& limits, std::string_view sectionsAbove)
        : m_Sources(sources), m_Table(table), m_Kpis(kpis), m_TopN(topN), m_Version(version), m_Limits(limits),
          m_SectionsAbove(sectionsAbove) {}

    std::string Build() {
        m_Out += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
        m_Out += "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'\">\n";
        m_Out += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
        m_Out += "<title>Alarm load report</title>\n<style>";
        m_Out += kStyle;
        m_Out += "</style>\n</head>\n<body>\n<h1>Alarm load report</h1>\n";
        m_Out += m_SectionsAbove;
        Summary();
        Top();
        NeverAcked();
        MoreActive();
        FullTable();
        m_Out += "<footer>Written by tavrix-report ";
        AppendEscaped(m_Out, m_Version);
        m_Out += ". Names are shown as their bytes: a <span class=\"x\">\\xHH</span> mark is a byte that is a "
                 "control character or no part of valid UTF-8, a <span class=\"x\">U+HHHH</span> mark an invisible "
                 "character; a long name scrolls within its cell.</footer>\n</body>\n</html>\n";
        return std::move(m_Out);
    }

private:
    void Fact(std::string_view label, const std::string& value) {
        m_Out += "<tr><th>";
        m_Out += label;
        m_Out += "</th><td>";
        m_Out += value;
        m_Out += "</td></tr>\n";
    }

    void NameCell(std::string_view name) {
        m_Out += "<td class=\"name\"><div class=\"nm\">";
        AppendHtmlName(m_Out, name);
        m_Out += "</div></td>";
    }

    void NumberCell(std::uint64_t value) {
        m_Out += "<td class=\"num\">";
        m_Out += Grouped(value);
        m_Out += "</td>";
    }

    void TextCell(const std::string& text) {
        m_Out += "<td class=\"num\">";
        m_Out += text;
        m_Out += "</td>";
    }

    void Summary() {
        std::uint64_t folders = 0;
        std::uint64_t files = 0;
        std::uint64_t logLines = 0;
        for (const ReportSource& source : m_Sources) {
            if (source.kind != ReportSource::Kind::Folder) continue;
            ++folders;
            files += source.files;
            logLines += source.lines;
        }
        const std::uint64_t resultFiles = m_Sources.size() - folders;
        m_Out += "<section id=\"summary\">\n<h2>Summary</h2>\n<table class=\"facts\">\n";
        Fact("Sources", Grouped(m_Sources.size()) + " (" + Grouped(folders) + (folders == 1 ? " folder, " : " folders, ") +
                            Grouped(resultFiles) + (resultFiles == 1 ? " result file)" : " result files)"));
        Fact("Log files read", Grouped(files));
        Fact("Log lines read", Grouped(logLines));
        Fact("INACTIVE events", Grouped(m_Kpis.inactiveEvents));
        Fact("ACTIVE events", Grouped(m_Kpis.activeEvents));
        Fact("ACKNOWLEDGED events", Grouped(m_Kpis.ackedEvents));
        Fact("Tags", Grouped(m_Kpis.tags));
        m_Out += "</table>\n<p class=\"note\">Log files and lines are those of the folders scanned for this report; a "
                 "result file brings its counts only.</p>\n";

        m_Out += "<table id=\"sources\">\n<thead><tr><th class=\"rank\">#</th><th>Source</th><th class=\"kind\">Kind</th>"
                 "<th class=\"num\">Log files</th><th class=\"num\">Lines</th><th class=\"num\">Tags</th></tr></thead>\n<tbody>\n";
        const std::size_t shown = std::min(m_Sources.size(), m_Limits.sourceRows);
        for (std::size_t i = 0; i < shown; ++i) {
            const ReportSource& source = m_Sources[i];
            const bool folder = source.kind == ReportSource::Kind::Folder;
            m_Out += "<tr><td class=\"rank\">" + std::to_string(i + 1) + "</td>";
            NameCell(source.path);
            m_Out += folder ? "<td class=\"kind\">folder</td>" : "<td class=\"kind\">result file</td>";
            if (folder) {
                NumberCell(source.files);
            } else {
                TextCell("\u2013");
            }
            NumberCell(source.lines);
            NumberCell(source.tags);
            m_Out += "</tr>\n";
        }
        m_Out += "</tbody>\n</table>\n";
        if (shown < m_Sources.size()) {
            m_Out += "<p class=\"note\">The first " + Grouped(shown) + " of " + Grouped(m_Sources.size()) +
                     " sources, in the order given.</p>\n";
        }
        m_Out += "</section>\n";
    }

    void Top() {
        const std::vector<RankedTag>& top = m_Kpis.top;
        m_Out += "<section id=\"top\">\n<h2>Top " + Grouped(m_TopN) + " tags by ACTIVE events</h2>\n";
        m_Out += "<p class=\"kpi\" id=\"top10-share\">The 10 tags with the most ACTIVE events make <strong>" +
                 Percent(m_Kpis.top10Share) + "</strong> of all " + Grouped(m_Kpis.activeEvents) +
                 " ACTIVE events.</p>\n";
        if (top.empty()) {
            m_Out += "<p>No tag went ACTIVE.</p>\n</section>\n";
            return;
        }
        Chart();
        m_Out += "<table id=\"top-tags\">\n<thead><tr><th class=\"rank\">#</th><th>Tag</th><th class=\"num\">ACTIVE</th>"
                 "<th class=\"num\">Share</th><th class=\"num\">Cumulative</th><th class=\"num\">INACTIVE</th>"
                 "<th class=\"num\">ACKNOWL.</th></tr></thead>\n<tbody>\n";
        std::uint64_t cumulative = 0;
        for (std::size_t i = 0; i < top.size(); ++i) {
            const cTagName& record = *top[i].record;
            cumulative += static_cast<std::uint64_t>(record.m_ActiveEvents);
            m_Out += "<tr><td class=\"rank\">" + std::to_string(i + 1) + "</td>";
            NameCell(record.m_TagName);
            NumberCell(static_cast<std::uint64_t>(record.m_ActiveEvents));
            TextCell(Percent(ActiveShare(static_cast<std::uint64_t>(record.m_ActiveEvents), m_Kpis.activeEvents)));
            TextCell(Percent(ActiveShare(cumulative, m_Kpis.activeEvents)));
            NumberCell(static_cast<std::uint64_t>(record.m_InactiveEvents));
            NumberCell(static_cast<std::uint64_t>(record.m_AckedEvents));
            m_Out += "</tr>\n";
        }
        m_Out += "</tbody>\n</table>\n";
        if (top.size() < m_TopN) {
            m_Out += "<p class=\"note\">Only " + Grouped(top.size()) + " tags went ACTIVE at all.</p>\n";
        }
        m_Out += "<p class=\"note\">Share: of all ACTIVE events. Ties keep the order in which the tags first "
                 "appeared.</p>\n</section>\n";
    }

    // Bars of ACTIVE events, most first, and the line of their cumulative
    // share of all ACTIVE events, on a fixed coordinate system that the
    // browser scales to the page's width.
    void Chart() {
        const std::size_t bars = std::min(m_Kpis.top.size(), m_Limits.chartBars);
        constexpr double kLeft = 64, kRight = 700, kTop = 16, kBottom = 236, kWidth = 760;
        const bool names = bars <= 30;
        const double height = names ? 350 : 262;
        const double slot = (kRight - kLeft) / static_cast<double>(bars);
        const double most = static_cast<double>(m_Kpis.top.front().record->m_ActiveEvents);
        const auto yCount = [&](double count) { return kBottom - count / most * (kBottom - kTop); };
        const auto yShare = [&](double share) { return kBottom - share * (kBottom - kTop); };

        m_Out += "<svg class=\"pareto\" id=\"pareto-chart\" xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " +
                 Coordinate(kWidth) + " " + Coordinate(height) +
                 "\" role=\"img\" aria-label=\"Pareto chart of the top tags by ACTIVE events\">\n";
        // Grid and right axis: cumulative share in steps of 20 %.
        for (int step = 0; step <= 5; ++step) {
            const std::string y = Coordinate(yShare(step / 5.0));
            m_Out += "<line class=\"grid\" x1=\"" + Coordinate(kLeft) + "\" x2=\"" + Coordinate(kRight) + "\" y1=\"" +
                     y + "\" y2=\"" + y + "\"/>";
            m_Out += "<text x=\"" + Coordinate(kRight + 6) + "\" y=\"" + Coordinate(yShare(step / 5.0) + 3.5) + "\">" +
                     std::to_string(step * 20) + " %</text>\n";
        }
        const std::string y80 = Coordinate(yShare(0.8));
        m_Out += "<line class=\"ref\" x1=\"" + Coordinate(kLeft) + "\" x2=\"" + Coordinate(kRight) + "\" y1=\"" + y80 +
                 "\" y2=\"" + y80 + "\"/>\n";
        // Left axis: ACTIVE events at 0, half and the most.
        for (int step = 0; step <= 2; ++step) {
            const double count = std::round(most * step / 2.0);
            m_Out += "<text x=\"" + Coordinate(kLeft - 6) + "\" y=\"" + Coordinate(yCount(count) + 3.5) +
                     "\" text-anchor=\"end\">" + Grouped(static_cast<std::uint64_t>(count)) + "</text>";
        }
        m_Out += "\n<text x=\"14\" y=\"" + Coordinate((kTop + kBottom) / 2) + "\" text-anchor=\"middle\" transform=\"rotate(-90 14 " +
                 Coordinate((kTop + kBottom) / 2) + ")\">ACTIVE events</text>";
        m_Out += "<text x=\"" + Coordinate(kWidth - 8) + "\" y=\"" + Coordinate((kTop + kBottom) / 2) +
                 "\" text-anchor=\"middle\" transform=\"rotate(90 " + Coordinate(kWidth - 8) + " " +
                 Coordinate((kTop + kBottom) / 2) + ")\">cumulative share</text>\n";

        std::string line;
        std::uint64_t cumulative = 0;
        for (std::size_t i = 0; i < bars; ++i) {
            const cTagName& record = *m_Kpis.top[i].record;
            const double active = record.m_ActiveEvents;
            cumulative += static_cast<std::uint64_t>(record.m_ActiveEvents);
            const double share = ActiveShare(cumulative, m_Kpis.activeEvents);
            const double centre = kLeft + slot * (static_cast<double>(i) + 0.5);
            const double y = yCount(active);
            m_Out += "<rect class=\"bar\" x=\"" + Coordinate(centre - slot * 0.35) + "\" y=\"" + Coordinate(y) +
                     "\" width=\"" + Coordinate(slot * 0.7) + "\" height=\"" + Coordinate(kBottom - y) + "\"><title>" +
                     std::to_string(i + 1) + ". ";
            AppendLabel(m_Out, record.m_TagName, 80);
            m_Out += ": " + Grouped(static_cast<std::uint64_t>(record.m_ActiveEvents)) + " ACTIVE, cumulative " +
                     Percent(share) + "</title></rect>\n";
            const std::string x = Coordinate(centre);
            m_Out += "<text x=\"" + x + "\" y=\"" + Coordinate(kBottom + 12) + "\" text-anchor=\"middle\">" +
                     std::to_string(i + 1) + "</text>";
            if (names) {
                const std::string yLabel = Coordinate(kBottom + 22);
                m_Out += "<text class=\"label\" x=\"" + x + "\" y=\"" + yLabel + "\" text-anchor=\"end\" transform=\"rotate(-45 " +
                         x + " " + yLabel + ")\">";
                AppendLabel(m_Out, record.m_TagName, 18);
                m_Out += "</text>";
            }
            m_Out += '\n';
            if (!line.empty()) line += ' ';
            line += x + "," + Coordinate(yShare(share));
        }
        m_Out += "<polyline class=\"cum\" points=\"" + line + "\"/>\n";
        cumulative = 0;
        for (std::size_t i = 0; i < bars; ++i) {
            cumulative += static_cast<std::uint64_t>(m_Kpis.top[i].record->m_ActiveEvents);
            m_Out += "<circle class=\"dot\" cx=\"" + Coordinate(kLeft + slot * (static_cast<double>(i) + 0.5)) +
                     "\" cy=\"" + Coordinate(yShare(ActiveShare(cumulative, m_Kpis.activeEvents))) + "\" r=\"2.5\"/>";
        }
        m_Out += "\n<line class=\"axis\" x1=\"" + Coordinate(kLeft) + "\" x2=\"" + Coordinate(kRight) + "\" y1=\"" +
                 Coordinate(kBottom) + "\" y2=\"" + Coordinate(kBottom) + "\"/>";
        m_Out += "<line class=\"axis\" x1=\"" + Coordinate(kLeft) + "\" x2=\"" + Coordinate(kLeft) + "\" y1=\"" +
                 Coordinate(kTop) + "\" y2=\"" + Coordinate(kBottom) + "\"/>\n</svg>\n";
        m_Out += "<p class=\"note\">Bars: ACTIVE events of each tag, numbered as in the table below. Line: their "
                 "cumulative share of all ACTIVE events; dashed: 80 %.";
        if (bars < m_Kpis.top.size()) m_Out += " The chart shows the first " + Grouped(bars) + " of them.";
        m_Out += "</p>\n";
    }

    // A bounded list of tags with their three counts.
    void List(std::string_view id, std::string_view title, std::string_view explanation, std::uint64_t count,
              const std::vector<RankedTag>& shown, std::string_view order) {
        m_Out += "<section id=\"";
        m_Out += id;
        m_Out += "\">\n<h2>";
        m_Out += title;
        m_Out += "</h2>\n<p>";
        m_Out += explanation;
        m_Out += " <strong>" + Grouped(count) + (count == 1 ? " tag" : " tags") + "</strong>.</p>\n";
        if (count != 0) {
            m_Out += "<table id=\"";
            m_Out += id;
            m_Out += "-tags\">\n<thead><tr><th class=\"rank\">#</th><th>Tag</th><th class=\"num\">ACTIVE</th>"
                     "<th class=\"num\">INACTIVE</th><th class=\"num\">ACKNOWL.</th></tr></thead>\n<tbody>\n";
            for (std::size_t i = 0; i < shown.size(); ++i) {
                const cTagName& record = *shown[i].record;
                m_Out += "<tr><td class=\"rank\">" + std::to_string(i + 1) + "</td>";
                NameCell(record.m_TagName);
                NumberCell(static_cast<std::uint64_t>(record.m_ActiveEvents));
                NumberCell(static_cast<std::uint64_t>(record.m_InactiveEvents));
                NumberCell(static_cast<std::uint64_t>(record.m_AckedEvents));
                m_Out += "</tr>\n";
            }
            m_Out += "</tbody>\n</table>\n<p class=\"note\">";
            if (shown.size() < count) {
                m_Out += "The first " + Grouped(shown.size()) + " of " + Grouped(count) + ", ";
            } else {
                m_Out += "All, ";
            }
            m_Out += order;
            m_Out += "; the full table is in the CSV output (tavrix-report --format csv).</p>\n";
        }
        m_Out += "</section>\n";
    }

    void NeverAcked() {
        List("never-acknowledged", "Active but never acknowledged",
             "Tags that went ACTIVE and were not once ACKNOWLEDGED:", m_Kpis.neverAckedCount, m_Kpis.neverAcked,
             "most ACTIVE events first");
    }

    void MoreActive() {
        List("more-active", "More ACTIVE than INACTIVE",
             "Tags that went ACTIVE more often than they returned to normal (INACTIVE):", m_Kpis.moreActiveCount,
             m_Kpis.moreActive, "largest excess of ACTIVE over INACTIVE events first");
    }

    void FullTable() {
        m_Out += "<section id=\"all\">\n<h2>All tags</h2>\n";
        const std::size_t shown = std::min(m_Table.size(), m_Limits.fullTableRows);
        if (shown < m_Table.size()) {
            m_Out += "<p id=\"all-limit\">The table holds " + Grouped(m_Table.size()) + " tags; this page lists the first " +
                     Grouped(shown) +
                     " in the order in which they first appeared. All of them: tavrix-report --format csv.</p>\n";
        } else {
            m_Out += "<p>In the order in which the tags first appeared.</p>\n";
        }
        m_Out += "<table id=\"all-tags\">\n<thead><tr><th class=\"rank\">#</th><th>Tag</th><th class=\"num\">INACTIVE</th>"
                 "<th class=\"num\">ACTIVE</th><th class=\"num\">ACKNOWL.</th></tr></thead>\n<tbody>\n";
        std::size_t i = 0;
        for (const cTagName& record : m_Table.Records()) {
            if (i == shown) break;
            m_Out += "<tr><td class=\"rank\">" + std::to_string(++i) + "</td>";
            NameCell(record.m_TagName);
            NumberCell(static_cast<std::uint64_t>(record.m_InactiveEvents));
            NumberCell(static_cast<std::uint64_t>(record.m_ActiveEvents));
            NumberCell(static_cast<std::uint64_t>(record.m_AckedEvents));
            m_Out += "</tr>\n";
        }
        m_Out += "</tbody>\n</table>\n</section>\n";
    }

    const std::vector<ReportSource>& m_Sources;
    const TagTable& m_Table;
    const ReportKpis& m_Kpis;
    std::size_t m_TopN;
    std::string_view m_Version;
    const HtmlLimits& m_Limits;
    std::string_view m_SectionsAbove;
    std::string m_Out;
};

}  // namespace

void AppendHtmlName(std::string& out, std::string_view name) {
    if (name.empty()) {
        out += "<span class=\"e\">(empty name)</span>";
        return;
    }
    WalkName(
        name, [&](std::string_view text) { AppendEscaped(out, text); },
        [&](unsigned char c) {
            out += "<span class=\"x\">";
            AppendByteMark(out, c);
            out += "</span>";
        },
        [&](std::uint32_t point) {
            out += "<span class=\"x\">";
            AppendCodePointMark(out, point);
            out += "</span>";
        });
}

std::string FormatHtmlReport(const std::vector<ReportSource>& sources, const TagTable& table, const ReportKpis& kpis,
                             std::size_t topN, std::string_view version, const HtmlLimits& limits,
                             std::string_view sectionsAbove) {
    return Page(sources, table, kpis, topN, version, limits, sectionsAbove).Build();
}

}  // namespace tavrix::report
