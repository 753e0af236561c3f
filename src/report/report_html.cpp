// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#include "report/report_html.h"

#include <algorithm>

#include "line/event_time.h"
#include "report/html_chart.h"
#include "report/number_text.h"
#include "report/report_style.h"

namespace tavrix::report {

namespace {

// Sources named in a title before "and N more".
constexpr std::size_t kTitleSources = 3;
// Characters of one name in the browser's title.
constexpr std::size_t kTitleCharacters = 80;

// Writes the whole report page into one string. Build lays down the head, the header and then the
// sections, either in a fixed order or as the options' parts ask; each section method appends to
// the shared m_Out and must leave its elements closed. Tables are written through one sequence:
// OpenTable, Head for each column, CloseHead, rows begun with OpenRow, CloseTable, and PrintCut
// after it. The inputs are borrowed, and the object serves a single Build.
class Page {
public:
    Page(const std::vector<ReportSource>& sources, const TagTable& table, const ReportKpis& kpis, std::size_t topN,
         std::string_view version, const HtmlPageOptions& options, const HtmlLimits& limits)
        : m_Sources(sources), m_Table(table), m_Kpis(kpis), m_TopN(topN), m_Version(version), m_Options(options),
          m_Limits(limits) {}

    // Makes the page from top to bottom in one pass, with nothing inserted later. The finished
    // string is moved out of the member, so Build is for one call per object.
    std::string Build() {
        m_Out += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
        // The policy forbids the page to load or run anything, except that inline styles are
        // allowed; without that exception the browser would ignore the style sheet embedded below.
        // A script, an image or a font added to the page would need a change here as well.
        m_Out += "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'\">\n";
        m_Out += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>";
        // A title element holds plain text, so the form without markup is asked for here; Header
        // asks for the other one.
        Title(false);
        m_Out += " \u2013 Alarm load report</title>\n<style>\n";
        m_Out += ReportStyleSheet();
        m_Out += "</style>\n</head>\n<body>\n";
        Header();
        m_Out += "<main>\n";
        // Two layouts share the section methods. Without parts, the extra markup comes first and
        // the five sections follow in a fixed order. With parts, the list alone decides what
        // appears and in which order, and sectionsAbove is not used.
        if (m_Options.parts.empty()) {
            m_Out += m_Options.sectionsAbove;
            Summary();
            Top();
            NeverAcked();
            MoreActive();
            FullTable();
        } else {
            // Must be set before the first section is written, because Summary, OpenRow and
            // PrintCut read it while appending.
            m_Printing = true;
            // A kind left out of the list is left out of the page. A kind given twice would write
            // its section twice, with the same element ids.
            for (const PagePart& part : m_Options.parts) {
                switch (part.kind) {
                    // Appended without escaping, so the part must already be complete, well-formed
                    // HTML.
                    case PagePart::Kind::Markup: m_Out += part.markup; break;
                    case PagePart::Kind::Summary: Summary(); break;
                    case PagePart::Kind::Top: Top(); break;
                    case PagePart::Kind::NeverAcked: NeverAcked(); break;
                    case PagePart::Kind::MoreActive: MoreActive(); break;
                    case PagePart::Kind::FullTable: FullTable(); break;
                }
            }
        }
        m_Out += "</main>\n<footer>Written by tavrix-report ";
        AppendHtmlEscaped(m_Out, m_Version);
        m_Out += ". Names are shown as their bytes: a <span class=\"x\">\\xHH</span> mark is a byte that is a "
                 "control character or no part of valid UTF-8, a <span class=\"x\">U+HHHH</span> mark an invisible "
                 "character; a long name scrolls within its cell<span class=\"print-only\"> on screen and is cut after three "
                 "lines on paper (tavrix-report --format csv has it in full)</span>.</footer>\n</body>\n</html>\n";
        return std::move(m_Out);
    }

private:
    // The title as given, or the sources' names; as markup for the heading
    // (`heading`), as plain text for the browser's title.
    void Title(bool heading) {
        // A title given is the user's text, shown as its bytes; the sources'
        // names are decoded as the tags' are.
        const auto name = [&](std::string_view text, const formats::NameEncoding* encoding) {
            // The heading may carry the marks for odd bytes as elements, and shows the name uncut.
            // The browser's title takes a plain label, with the limit applied to each name rather
            // than to the whole title.
            if (heading) {
                AppendHtmlName(m_Out, text, encoding);
            } else {
                AppendHtmlLabel(m_Out, text, kTitleCharacters, encoding);
            }
        };
        // A given title replaces the names of the sources entirely. The null encoding is what
        // keeps it from being decoded as tag names are.
        if (!m_Options.title.empty()) {
            name(m_Options.title, nullptr);
            return;
        }
        if (m_Sources.empty()) {
            m_Out += "No sources";
            return;
        }
        // One source beyond the limit is named rather than counted, so "and 1 more" does not
        // occur. Four sources are all named; five give three names and "and 2 more".
        const std::size_t named = m_Sources.size() <= kTitleSources + 1 ? m_Sources.size() : kTitleSources;
        for (std::size_t i = 0; i < named; ++i) {
            if (i != 0) m_Out += ", ";
            name(m_Sources[i].path, m_Options.encoding);
        }
        // Nothing is added when every source was named, since both numbers are then equal.
        if (named < m_Sources.size()) m_Out += " and " + GroupedNumber(m_Sources.size() - named) + " more";
    }

    void Header() {
        m_Out += "<header>\n<p class=\"sub\">Alarm load report</p>\n<h1 id=\"title\">";
        Title(true);
        m_Out += "</h1>\n<ul class=\"meta\">\n<li id=\"generated\"><strong>Made:</strong> ";
        // Without a given time the page carries the moment of formatting, so two runs on the same
        // input differ here; setting `generated` keeps this line constant.
        m_Out += FormatPageTime(m_Options.generated.value_or(std::time(nullptr)));
        m_Out += " by tavrix-report ";
        AppendHtmlEscaped(m_Out, m_Version);
        m_Out += "</li>\n<li id=\"period\"><strong>Log period:</strong> ";
        // The period is optional, and its absence is stated rather than leaving the line out.
        if (!m_Options.period) {
            m_Out += "not known";
        } else {
            const LogPeriod& period = *m_Options.period;
            m_Out += "<span class=\"from\">";
            // The two ends are texts, not times, and go through the escaping for names, here
            // without the page's encoding.
            AppendHtmlName(m_Out, period.first);
            m_Out += "</span> to <span class=\"to\">";
            AppendHtmlName(m_Out, period.last);
            m_Out += "</span>";
            // Tells the reader what the two ends rest on, as the same dates mean different things.
            // Any basis other than event times and a range falls to the wording for file dates.
            m_Out += period.basis == LogPeriod::Basis::EventTimes ? " (the first and the last timed event)"
                     : period.basis == LogPeriod::Basis::Range
                         ? " <span class=\"basis\">(the range asked with --from and --to, its end not counted)</span>"
                         : " <span class=\"basis\">(file dates: when the log files and result files read were last "
                           "changed, not the times of their events)</span>";
        }
        m_Out += "</li>\n</ul>\n</header>\n";
    }

    // Neither text is escaped. That holds for the callers here, which pass fixed labels and
    // formatted numbers; a name from the data would have to be escaped first.
    void Fact(std::string_view label, const std::string& value) {
        m_Out += "<tr><th scope=\"row\">";
        m_Out += label;
        m_Out += "</th><td>";
        m_Out += value;
        m_Out += "</td></tr>\n";
    }

    // The start of a table of names in a box that scrolls sideways when the
    // screen is too narrow for it.
    void OpenTable(std::string_view id, std::string_view kind, std::string_view caption) {
        // Leaves the box, the table, its head and the head's row open. Head calls must follow,
        // then CloseHead, and at the end CloseTable, which closes the box too. The id, class and
        // caption are appended as they are.
        m_Out += "<div class=\"scroll\">\n<table id=\"";
        m_Out += id;
        m_Out += "\" class=\"";
        m_Out += kind;
        m_Out += "\">\n<caption>";
        m_Out += caption;
        m_Out += "</caption>\n<thead><tr>";
    }

    // The text is taken as markup, which lets callers pass an abbreviation element as a column
    // head. An empty `kind` writes no class attribute at all.
    void Head(std::string_view text, std::string_view kind = {}) {
        m_Out += "<th scope=\"col\"";
        if (!kind.empty()) {
            m_Out += " class=\"";
            m_Out += kind;
            m_Out += '"';
        }
        m_Out += '>';
        m_Out += text;
        m_Out += "</th>";
    }

    void CloseHead() { m_Out += "</tr></thead>\n<tbody>\n"; }

    // A row that prints only up to `printed` rows (of the hand-out's layout).
    void OpenRow(std::size_t i, std::size_t printed) {
        // Outside the hand-out's layout the bound has no effect and every row prints. Within it, a
        // bound of 10 leaves the rows with index 0 to 9 plain and marks index 10 onwards for the
        // screen.
        m_Out += !m_Printing || i < printed ? "<tr>" : "<tr class=\"screen-only\">";
    }

    // The print's cut of a table of `shown` rows on screen.
    void PrintCut(std::size_t shown, std::size_t printed, std::string_view where) {
        // `printed` must be the bound given to OpenRow for the same table, or the note would
        // contradict the rows. When the bound is as large as the table, nothing was hidden and no
        // note is needed.
        if (!m_Printing || printed >= shown) return;
        m_Out += "<p class=\"note print-note\">Printed: the first " + GroupedNumber(printed) + " of the " +
                 GroupedNumber(shown) + " rows on screen; all of them: ";
        m_Out += where;
        m_Out += ".</p>\n";
    }
    // The scrolling box ends here as well, so notes written afterwards stand outside it and do not
    // scroll with the table.
    void CloseTable() { m_Out += "</tbody>\n</table>\n</div>\n"; }

    // The inner element gives the style sheet something to bound when a name is long, apart from
    // the cell itself. The name is escaped and decoded with the page's encoding.
    void NameCell(std::string_view name) {
        m_Out += "<td class=\"name\"><div class=\"nm\">";
        AppendHtmlName(m_Out, name, m_Options.encoding);
        m_Out += "</div></td>";
    }

    void NumberCell(std::uint64_t value) { TextCell(GroupedNumber(value)); }

    // Appends the text unescaped, so it is for formatted figures and fixed signs, not for names.
    void TextCell(const std::string& text) {
        m_Out += "<td class=\"num\">";
        m_Out += text;
        m_Out += "</td>";
    }

    // Writes the totals and then the list of sources. The totals run over all sources, even when
    // the list below is cut.
    void Summary() {
        std::uint64_t folders = 0;
        std::uint64_t files = 0;
        std::uint64_t logLines = 0;
        for (const ReportSource& source : m_Sources) {
            // Result files are skipped because only scanned folders bring log files and lines to
            // these sums; their events are still part of the figures in m_Kpis.
            if (source.kind != ReportSource::Kind::Folder) continue;
            ++folders;
            files += source.files;
            logLines += source.lines;
        }
        // Whatever is not a folder counts as a result file: with 5 sources and 3 folders this
        // gives 2.
        const std::uint64_t resultFiles = m_Sources.size() - folders;
        m_Out += m_Printing ? "<section id=\"summary\">\n<h2>Sources</h2>\n" : "<section id=\"summary\">\n<h2>Summary</h2>\n";
        m_Out += "<table class=\"facts\" id=\"facts\">\n<caption>The figures of all sources together</caption>\n<tbody>\n";
        Fact("Sources", GroupedNumber(m_Sources.size()) + " (" + GroupedNumber(folders) +
                            (folders == 1 ? " folder, " : " folders, ") + GroupedNumber(resultFiles) +
                            (resultFiles == 1 ? " result file)" : " result files)"));
        Fact("Log files read", GroupedNumber(files));
        Fact("Log lines read", GroupedNumber(logLines));
        Fact("INACTIVE events", GroupedNumber(m_Kpis.inactiveEvents));
        Fact("ACTIVE events", GroupedNumber(m_Kpis.activeEvents));
        Fact("ACKNOWLEDGED events", GroupedNumber(m_Kpis.ackedEvents));
        Fact("Tags", GroupedNumber(m_Kpis.tags));
        m_Out += "</tbody>\n</table>\n<p class=\"note\">Log files and lines are those of the folders scanned for this "
                 "report; a result file brings its counts only.</p>\n";

        OpenTable("sources", "sources", "Sources, in the order given");
        Head("#", "rank");
        Head("Source");
        Head("Kind", "kind");
        Head("Log files", "num");
        // The first source alone decides whether the table has the columns for a range, so the
        // range figures are expected for all sources or for none. The `&&` also keeps front() from
        // being called on an empty list.
        const bool ranged = !m_Sources.empty() && m_Sources.front().inRange.has_value();
        if (ranged) {
            Head("Lines in range", "num");
            Head("Tags in range", "num");
            Head("Lines in all", "num");
            Head("Tags in all", "num");
        } else {
            Head("Lines", "num");
            Head("Tags", "num");
        }
        CloseHead();
        const std::size_t shown = std::min(m_Sources.size(), m_Limits.sourceRows);
        for (std::size_t i = 0; i < shown; ++i) {
            const ReportSource& source = m_Sources[i];
            const bool folder = source.kind == ReportSource::Kind::Folder;
            OpenRow(i, m_Options.print.sourceRows);
            m_Out += "<td class=\"rank\">" + std::to_string(i + 1) + "</td>";
            NameCell(source.path);
            m_Out += folder ? "<td class=\"kind\">folder</td>" : "<td class=\"kind\">result file</td>";
            if (folder) {
                NumberCell(source.files);
            } else {
                // A dash rather than 0, since a result file does not tell how many log files it
                // was made from.
                TextCell("\u2013");
            }
            // Must test the same flag as the heads above, so that rows and head have eight columns
            // with a range and six without. A source that lacks the figures shows 0 in both cells.
            if (ranged) {
                NumberCell(source.inRange ? source.inRange->events : 0);
                NumberCell(source.inRange ? source.inRange->tags : 0);
            }
            NumberCell(source.lines);
            NumberCell(source.tags);
            m_Out += "</tr>\n";
        }
        CloseTable();
        if (ranged) {
            m_Out += "<p class=\"note\">In range: the timed events (one a line) of each folder between --from and "
                     "--to and their tags; in all: what the folder holds.</p>\n";
        }
        // Gets the rows on screen, not the number of sources. With 300 sources, 200 shown and 20
        // printed, this note says 20 of 200 and the next one 200 of 300.
        PrintCut(shown, m_Options.print.sourceRows, "on screen");
        if (shown < m_Sources.size()) {
            m_Out += "<p class=\"note\">The first " + GroupedNumber(shown) + " of " + GroupedNumber(m_Sources.size()) +
                     " sources, in the order given.</p>\n";
        }
        m_Out += "</section>\n";
    }

    // The tags come ranked and already bounded in m_Kpis.top. m_TopN is not used to cut them here;
    // it serves the heading and the closing note.
    void Top() {
        const std::vector<RankedTag>& top = m_Kpis.top;
        const std::string heading = "Top " + GroupedNumber(m_TopN) + " tags by ACTIVE events";
        m_Out += "<section id=\"top\">\n<h2>" + heading + "</h2>\n";
        // Without ACTIVE events there is no total to take a share of, so a word stands in place of
        // a percentage.
        if (m_Kpis.activeEvents == 0) {
            m_Out += "<p class=\"kpi\" id=\"top10-share\">No ACTIVE event: the share of the 10 tags with the most is "
                     "<strong class=\"none\">none</strong>.</p>\n";
        } else {
            m_Out += "<p class=\"kpi\" id=\"top10-share\">The 10 tags with the most ACTIVE events make <strong>" +
                     PercentText(m_Kpis.top10Share) + "</strong> of all " + GroupedNumber(m_Kpis.activeEvents) +
                     " ACTIVE events.</p>\n";
        }
        // Returns before the chart and the table, and closes the section itself because the end of
        // the method is not reached.
        if (top.empty()) {
            m_Out += "<p>No tag went ACTIVE.</p>\n</section>\n";
            return;
        }
        // The chart has its own bound and may hold fewer tags than the table, which lists every
        // ranked one; the note below the chart then says so.
        const std::size_t bars = std::min(top.size(), m_Limits.chartBars);
        m_Out += "<div class=\"chart\">\n";
        AppendParetoChart(m_Out, m_Kpis, bars, "top-tags", heading, m_Options.encoding);
        m_Out += "</div>\n<p class=\"note\">Bars: ACTIVE events of each tag, numbered as in the table below, which "
                 "holds the chart's numbers. Line: their cumulative share of all ACTIVE events; dashed: 80 %.";
        if (bars < top.size()) m_Out += " The chart shows the first " + GroupedNumber(bars) + " of them.";
        m_Out += "</p>\n";

        OpenTable("top-tags", "top", heading + ", the numbers of the chart");
        Head("#", "rank");
        Head("Tag");
        Head("ACTIVE", "num");
        Head("Share", "num");
        Head("Cumulative", "num");
        Head("INACTIVE", "num");
        Head("<abbr title=\"ACKNOWLEDGED\">ACKNOWL.</abbr>", "num");
        CloseHead();
        std::uint64_t cumulative = 0;
        for (std::size_t i = 0; i < top.size(); ++i) {
            const cTagName& record = *top[i].record;
            // The running sum is kept in events and turned into a share per row, so rounding does
            // not add up. For counts of 50, 30 and 20 out of 200 events the column reads 25, 40
            // and 50 percent.
            cumulative += static_cast<std::uint64_t>(record.m_ActiveEvents);
            // The row must be opened with the index from 0; the rank written after it counts from
            // 1.
            OpenRow(i, m_Options.print.topRows);
            m_Out += "<td class=\"rank\">" + std::to_string(i + 1) + "</td>";
            NameCell(record.m_TagName);
            NumberCell(static_cast<std::uint64_t>(record.m_ActiveEvents));
            TextCell(PercentText(ActiveShare(static_cast<std::uint64_t>(record.m_ActiveEvents), m_Kpis.activeEvents)));
            TextCell(PercentText(ActiveShare(cumulative, m_Kpis.activeEvents)));
            NumberCell(static_cast<std::uint64_t>(record.m_InactiveEvents));
            NumberCell(static_cast<std::uint64_t>(record.m_AckedEvents));
            m_Out += "</tr>\n";
        }
        CloseTable();
        PrintCut(top.size(), m_Options.print.topRows, "on screen and in tavrix-report --format csv");
        // Fewer ranked tags than asked for means that no others went ACTIVE. With 20 asked and 7
        // ranked, the note explains why the heading's number is not reached.
        if (top.size() < m_TopN) {
            m_Out += "<p class=\"note\">Only " + GroupedNumber(top.size()) + " tags went ACTIVE at all.</p>\n";
        }
        m_Out += "<p class=\"note\">Share: of all ACTIVE events. Ties keep the order in which the tags first "
                 "appeared.</p>\n</section>\n";
    }

    // A bounded list of tags with their three counts.
    void List(std::string_view id, std::string_view title, std::string_view explanation, std::uint64_t count,
              const std::vector<RankedTag>& shown, std::string_view order) {
        // `count` is the full number of tags that qualify, while `shown` may hold just the first
        // of them, already sorted as `order` says. The id, title, explanation and order are
        // appended as markup without escaping. The table's id is the section's id with "-tags"
        // added.
        m_Out += "<section id=\"";
        m_Out += id;
        m_Out += "\">\n<h2>";
        m_Out += title;
        m_Out += "</h2>\n<p>";
        m_Out += explanation;
        m_Out += " <strong>" + GroupedNumber(count) + (count == 1 ? " tag" : " tags") + "</strong>.</p>\n";
        // With no such tag the sentence above, ending in "0 tags", is the whole section.
        if (count != 0) {
            OpenTable(std::string(id) + "-tags", "list", std::string(title) + ", " + std::string(order));
            Head("#", "rank");
            Head("Tag");
            Head("ACTIVE", "num");
            Head("INACTIVE", "num");
            Head("<abbr title=\"ACKNOWLEDGED\">ACKNOWL.</abbr>", "num");
            CloseHead();
            for (std::size_t i = 0; i < shown.size(); ++i) {
                const cTagName& record = *shown[i].record;
                OpenRow(i, m_Options.print.listRows);
                m_Out += "<td class=\"rank\">" + std::to_string(i + 1) + "</td>";
                NameCell(record.m_TagName);
                NumberCell(static_cast<std::uint64_t>(record.m_ActiveEvents));
                NumberCell(static_cast<std::uint64_t>(record.m_InactiveEvents));
                NumberCell(static_cast<std::uint64_t>(record.m_AckedEvents));
                m_Out += "</tr>\n";
            }
            CloseTable();
            m_Out += "<p class=\"note\">";
            // Compares the rows at hand with the full count: 50 rows for 120 tags give "The first
            // 50 of 120", and equal numbers give "All". Both forms are followed by the same
            // wording of the order.
            if (shown.size() < count) {
                m_Out += "The first " + GroupedNumber(shown.size()) + " of " + GroupedNumber(count) + ", ";
            } else {
                m_Out += "All, ";
            }
            m_Out += order;
            m_Out += "; the full table is in the CSV output (tavrix-report --format csv).</p>\n";
            PrintCut(shown.size(), m_Options.print.listRows, "on screen and in tavrix-report --format csv");
        }
        m_Out += "</section>\n";
    }

    // The selection, its order and the bound were settled when the figures were made; here they
    // are just given their texts. The order named must match that of m_Kpis.neverAcked.
    void NeverAcked() {
        List("never-acknowledged", "Active but never acknowledged",
             "Tags that went ACTIVE and were not once ACKNOWLEDGED:", m_Kpis.neverAckedCount, m_Kpis.neverAcked,
             "most ACTIVE events first");
    }

    // Uses the same layout as the list before it. The order named in the last argument is a
    // statement about m_Kpis.moreActive and does not sort it.
    void MoreActive() {
        List("more-active", "More ACTIVE than INACTIVE",
             "Tags that went ACTIVE more often than they returned to normal (INACTIVE):", m_Kpis.moreActiveCount,
             m_Kpis.moreActive, "largest excess of ACTIVE over INACTIVE events first");
    }

    // Lists the tags in the table's own order, up to the page's limit, and says above the table
    // when some are left out.
    void FullTable() {
        m_Out += "<section id=\"all\">\n<h2>All tags</h2>\n";
        const std::size_t shown = std::min(m_Table.size(), m_Limits.fullTableRows);
        if (shown < m_Table.size()) {
            m_Out += "<p id=\"all-limit\">The table holds " + GroupedNumber(m_Table.size()) +
                     " tags; this page lists the first " + GroupedNumber(shown) +
                     " in the order in which they first appeared. All of them: tavrix-report --format csv.</p>\n";
        } else {
            m_Out += "<p>In the order in which the tags first appeared.</p>\n";
        }
        OpenTable("all-tags", "list", "All tags, in the order in which they first appeared");
        Head("#", "rank");
        Head("Tag");
        Head("INACTIVE", "num");
        Head("ACTIVE", "num");
        Head("<abbr title=\"ACKNOWLEDGED\">ACKNOWL.</abbr>", "num");
        CloseHead();
        std::size_t i = 0;
        for (const cTagName& record : m_Table.Records()) {
            // Stops before a row is opened, so no half-written row remains. A limit of 0 leaves a
            // table with a head and no rows.
            if (i == shown) break;
            OpenRow(i, m_Options.print.fullTableRows);
            // The counter becomes the rank as it is increased, so OpenRow must come first: the
            // first row is opened with 0 and numbered 1.
            m_Out += "<td class=\"rank\">" + std::to_string(++i) + "</td>";
            NameCell(record.m_TagName);
            // INACTIVE comes before ACTIVE here, unlike in the other lists, and must stay in step
            // with the heads above.
            NumberCell(static_cast<std::uint64_t>(record.m_InactiveEvents));
            NumberCell(static_cast<std::uint64_t>(record.m_ActiveEvents));
            NumberCell(static_cast<std::uint64_t>(record.m_AckedEvents));
            m_Out += "</tr>\n";
        }
        CloseTable();
        PrintCut(shown, m_Options.print.fullTableRows, "on screen and in tavrix-report --format csv");
        m_Out += "</section>\n";
    }

    // References and a view, not copies: the caller's objects must live until Build has returned.
    const std::vector<ReportSource>& m_Sources;
    const TagTable& m_Table;
    const ReportKpis& m_Kpis;
    std::size_t m_TopN;
    std::string_view m_Version;
    const HtmlPageOptions& m_Options;
    const HtmlLimits& m_Limits;
    // Holds the page so far; each method appends to its end, so an element left open by one method
    // would enclose what the next one writes.
    std::string m_Out;
    bool m_Printing = false;  // the hand-out's layout: long tables print shorter
};

}  // namespace

// The returned string owns its text, so none of the arguments is needed after the call.
std::string FormatHtmlReport(const std::vector<ReportSource>& sources, const TagTable& table, const ReportKpis& kpis,
                             std::size_t topN, std::string_view version, const HtmlPageOptions& page,
                             const HtmlLimits& limits) {
    return Page(sources, table, kpis, topN, version, page, limits).Build();
}

// A shorter form for callers without page options. The parts keep their default, and the passed
// sections go above the summary when that default is empty.
std::string FormatHtmlReport(const std::vector<ReportSource>& sources, const TagTable& table, const ReportKpis& kpis,
                             std::size_t topN, std::string_view version, const HtmlLimits& limits,
                             std::string_view sectionsAbove) {
    HtmlPageOptions page;
    page.sectionsAbove = sectionsAbove;
    // The type of `page` selects the other overload, so this is not a recursion. The local options
    // live until that call has returned its string.
    return FormatHtmlReport(sources, table, kpis, topN, version, page, limits);
}

}  // namespace tavrix::report
