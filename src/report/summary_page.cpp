// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#include "report/summary_page.h"

#include <algorithm>
#include <cstdio>

#include "report/html_text.h"
#include "report/number_text.h"
#include "report/report_period.h"

namespace tavrix::report {

namespace {

using alarms::Benchmark;
using alarms::Mark;

// What the summary shows of the longer lists, so that it fits one A4 page.
constexpr std::size_t kSummaryFloods = 5;
// The heading in TopTags spells out "10" as text, so a change here needs the same change there.
constexpr std::size_t kSummaryTags = 10;
constexpr std::size_t kSummaryFloodTags = 3;
constexpr std::size_t kNameCharacters = 40;
// Shorter than kNameCharacters because up to kSummaryFloodTags names share one cell of the floods
// table.
constexpr std::size_t kFloodTagCharacters = 22;

// Takes a value that is already in per cent; nothing is scaled here. The no-break space keeps
// number and sign on the same line.
std::string Percent(double value) { return FixedText(value, 2) + "\u00A0%"; }

// Builds the section by appending to one string, m_Out, so the order of the calls is the order on
// the page. It keeps a reference to the report and a pointer to the encoding, and both must
// outlive it.
class Summary {
public:
    Summary(const Report& report, const formats::NameEncoding* encoding) : m_Report(report), m_Encoding(encoding) {}

    // Call it once per object: the text is moved out at the end. Each helper closes the elements
    // it opens, while the section and the "pair" block around the two halves are opened and closed
    // here.
    std::string Build() {
        m_Out += "<section id=\"handout-summary\" class=\"first-page\">\n<h2>Summary</h2>\n";
        WhatWasRead();
        m_Out += RangeFindingText(m_Report);
        const alarms::AlarmFigures& figures = m_Report.AlarmFigures();
        // Without a period there are no rates to set beside a benchmark, so Figures() is skipped
        // and a sentence takes its place. The tag counts need no times, so TopTags() below runs
        // either way.
        if (!figures.hasPeriod) {
            // An empty range has said so above.
            if (!EmptyRangeText(m_Report)) {
                m_Out += "<p id=\"summary-no-time\">No event counted here has a time, so there are no alarm-rate "
                         "figures; the tag tables below hold the counts.</p>\n";
            }
        } else {
            Figures();
        }
        m_Out += "<div class=\"pair\">\n";
        LargestFloods();
        TopTags();
        m_Out += "</div>\n";
        Counts();
        m_Out += "</section>\n";
        // m_Out is a member, so a plain return would copy it; the move avoids that and leaves the
        // object used up.
        return std::move(m_Out);
    }

private:
    // Writes one sentence on what was read and counted and, when there is a period, a second one
    // about it. The final full stop closes whichever came last, so neither part ends with its own.
    void WhatWasRead() {
        std::uint64_t folders = 0, files = 0, lines = 0;
        for (const ReportSource& source : m_Report.Summaries()) {
            // Only folders add to the file and line totals. The lines of a result file are
            // records, not log lines, and counting them would mix the two.
            if (source.kind != ReportSource::Kind::Folder) continue;
            ++folders;
            files += source.files;
            lines += source.lines;
        }
        // A source is either a folder or a result file, so the remainder is the result files: 3
        // sources with 2 folders leave 1.
        const std::uint64_t resultFiles = m_Report.Summaries().size() - folders;
        const ReportKpis& kpis = m_Report.Kpis();
        m_Out += "<p id=\"summary-read\"><strong>Read:</strong> " + CountOf(folders, "folder", "folders");
        // The folder count is shown even when it is 0; the result files are named only when there
        // are some.
        if (resultFiles != 0) m_Out += " and " + CountOf(resultFiles, "result file", "result files");
        m_Out += ", " + CountOf(files, "log file", "log files") + ", " + CountOf(lines, "line", "lines") + "; counted: " +
                 CountOf(kpis.activeEvents, "ACTIVE event", "ACTIVE events") + ", " +
                 GroupedNumber(kpis.inactiveEvents) + " INACTIVE, " + GroupedNumber(kpis.ackedEvents) +
                 " ACKNOWLEDGED, of " + CountOf(kpis.tags, "tag", "tags");
        const alarms::AlarmFigures& figures = m_Report.AlarmFigures();
        if (figures.hasPeriod) {
            m_Out += ". Alarm-rate period: <strong>" + MinuteText(figures.periodStart) + "</strong> to <strong>" +
                     MinuteText(figures.periodEnd) + "</strong>, " +
                     CountOf(m_Report.PeriodFigures().daily.size(), "day", "days") + ", " +
                     CountOf(figures.alarms, "alarm", "alarms");
        }
        m_Out += ".</p>\n";
    }

    // `why` appears only for NotJudged; with the other marks it is ignored, so callers can pass it
    // without looking at the mark. The switch has no default: a new Mark needs its own case, or
    // its row would lack the fourth cell.
    void MarkCell(Mark mark, const std::string& why) {
        switch (mark) {
            case Mark::Within: m_Out += "<td class=\"mark within\">\u2713 within</td>"; break;
            case Mark::Manageable: m_Out += "<td class=\"mark manageable\">! manageable</td>"; break;
            case Mark::Above: m_Out += "<td class=\"mark above\">\u2717 above</td>"; break;
            case Mark::NotJudged: m_Out += "<td class=\"mark none\">\u2013 no mark: " + why + "</td>"; break;
        }
    }

    // Writes one table row, whose element id is "mark-" followed by `id`. All texts go into the
    // page as markup, unchanged, so callers pass only literals and formatted numbers, never a tag
    // name.
    void Row(std::string_view id, std::string_view figure, const std::string& value, std::string_view benchmark,
             Mark mark, const std::string& why = {}) {
        // The string_view parts are appended one by one because std::string has no + for them in
        // common use; `value` is a std::string and can be joined.
        m_Out += "<tr id=\"mark-";
        m_Out += id;
        m_Out += "\"><td class=\"figure\">";
        m_Out += figure;
        m_Out += "</td><td class=\"here\">" + value + "</td><td>";
        m_Out += benchmark;
        m_Out += "</td>";
        MarkCell(mark, why);
        m_Out += "</tr>\n";
    }

    // Expects a report with a period; Build() checks that. The marks come ready from the report
    // and are only shown here, so no threshold in the benchmark texts is compared with anything in
    // this method.
    void Figures() {
        const alarms::AlarmFigures& figures = m_Report.AlarmFigures();
        const alarms::PeriodFigures& period = m_Report.PeriodFigures();
        const alarms::AlarmSettings& settings = m_Report.Settings();
        m_Out += "<div class=\"scroll\">\n<table id=\"alarm-benchmarks\" class=\"marks\">\n<caption>The figures of the period beside their "
                 "published benchmarks</caption>\n<thead><tr><th scope=\"col\">Figure</th><th scope=\"col\" "
                 "class=\"here\">Here</th><th scope=\"col\">Benchmark</th><th scope=\"col\" class=\"kind\">Mark</th>"
                 "</tr></thead>\n<tbody>\n";
        // The rows appear in the order of Marks(); the switch only chooses the wording. A new
        // Benchmark without a case is left out silently.
        for (const alarms::MarkedFigure& row : m_Report.Marks()) {
            switch (row.benchmark) {
                case Benchmark::AveragePerDay:
                    Row("per-day", "Alarms a day (average)", FixedText(row.figure, 1),
                        "about 150: very likely acceptable; about 300: the most manageable", row.mark);
                    break;
                case Benchmark::AveragePer10MinAcceptable:
                    Row("per-10min", "Alarms per 10 minutes (average)", FixedText(row.figure, 2),
                        "about 1: very likely acceptable; about 2: the most manageable", row.mark);
                    break;
                case Benchmark::AveragePerHour:
                    Row("per-hour", "Alarms per hour (average)", FixedText(row.figure, 2),
                        "about 6: very likely acceptable; 12: the most manageable", row.mark);
                    break;
                case Benchmark::Peak10Min:
                    // The value comes from `figures` instead of row.figure, because the cell shows
                    // a whole count together with the minute at which the interval starts.
                    Row("peak", "Most alarms in one 10-minute interval",
                        GroupedNumber(figures.peakAlarms) + " (" + MinuteText(figures.peakStart) + ")", "10 or fewer",
                        row.mark);
                    break;
                case Benchmark::HoursOver30:
                    // Shows the share and the counts behind it. For example, 3 such hours of 200
                    // are 1.5 per cent, followed by "3 of 200 hours" in brackets.
                    Row("hours-over-30", "Hours with more than 30 alarms",
                        Percent(row.figure) + " (" + GroupedNumber(period.hoursOver30.value_or(0)) + " of " +
                            CountOf(figures.Hours(), "hour", "hours") + ")",
                        "under about 1\u00A0% of the hours", row.mark);
                    break;
                case Benchmark::IntervalsOverThreshold:
                    // The label follows the user's setting, but the benchmark is defined for more
                    // than 10 alarms. With floodStart at 20, the label says "more than 20 alarms"
                    // and the last argument says why such a count has no mark, should the report
                    // leave it unjudged.
                    Row("over-threshold", "10-minute intervals with more than " + GroupedNumber(settings.floodStart) +
                                              " alarms",
                        Percent(row.figure) + " (" + CountOf(figures.intervalsOverThreshold, "interval", "intervals") + ")",
                        "under 1\u00A0% of the intervals with more than 10", row.mark,
                        "counted over " + GroupedNumber(settings.floodStart) + " alarms, the benchmark over 10");
                    break;
                case Benchmark::TimeInFlood:
                    // A flood depends on both its start and its end threshold, so the reason for a
                    // missing mark names both settings.
                    Row("time-in-flood", "Time in flood",
                        Percent(row.figure) + " (" + CountOf(figures.floods.size(), "flood", "floods") + ")",
                        "under 1\u00A0%", row.mark,
                        "floods counted from " + GroupedNumber(settings.floodStart) + " to " +
                            GroupedNumber(settings.floodEnd) + ", the benchmark's from 10 to 5");
                    break;
                case Benchmark::Chattering:
                    Row("chattering", "Chattering tags", CountOf(figures.chattering.size(), "tag", "tags"), "none",
                        row.mark,
                        "counted at " + GroupedNumber(settings.chatter) + " alarms within 60 s, the benchmark at 3");
                    break;
                case Benchmark::StaleOnAnyDay:
                    // The benchmark is about the worst single day, so that number comes first; the
                    // total over the period stands in brackets for comparison.
                    Row("stale", "Stale alarms on the day with the most",
                        CountOf(period.staleMostInADay.value_or(0), "episode", "episodes") + " (" +
                            CountOf(figures.stale.size(), "stale episode", "stale episodes") + " in all)",
                        "fewer than 5 on any day", row.mark,
                        "stale after " + HoursText(settings.staleHours) + " hours, the benchmark after 24");
                    break;
                case Benchmark::Fleeting:
                    // Two different counts: the episodes, and the entries of period.fleeting,
                    // which are tags. One tag can have several episodes.
                    Row("fleeting", "Fleeting alarms",
                        CountOf(period.fleetingEpisodes, "episode", "episodes") + " of " +
                            CountOf(period.fleeting.size(), "tag", "tags"),
                        "none", row.mark);
                    break;
                case Benchmark::Top10Share:
                    Row("top10-share", "Share of all ACTIVE events made by the 10 most frequent tags",
                        Percent(row.figure), "about 1\u00A0% to 5\u00A0% at most", row.mark);
                    break;
                default: break;  // the library's own verdicts that the hand-out does not show apart
            }
        }
        m_Out += "</tbody>\n</table>\n</div>\n<p class=\"note\">\u2713 within: the figure meets the benchmark (both, where there "
                 "are two); ! manageable: above the first, within the second; \u2717 above: it meets none. The "
                 "benchmarks are the published figures of ISA-18.2 / IEC 62682 (the alarm-management standard) and "
                 "the EEMUA 191 guide, for one operator's console; a report over several consoles' logs adds their "
                 "loads together.</p>\n";
    }

    // `tag` is an index into the records of this report's merged table, not an identifier of its
    // own; an index from another table would show a wrong name or read out of range.
    void NameText(std::uint32_t tag, std::size_t most) {
        AppendHtmlLabel(m_Out, m_Report.Merged().Records()[tag].m_TagName, most, m_Encoding);
    }

    void LargestFloods() {
        const alarms::AlarmFigures& figures = m_Report.AlarmFigures();
        // Holds indices into figures.floods, not floods. The floods themselves stay in time order,
        // which the numbers in the first column rely on.
        const std::vector<std::size_t>& bySize = m_Report.Orders().floodsBySize;
        m_Out += "<div class=\"half\">\n<h3>The largest floods</h3>\n";
        // This early way out has to close the "half" block too, or the tag table would end up
        // nested inside it.
        if (bySize.empty()) {
            m_Out += "<p id=\"summary-no-flood\">No flood.</p>\n</div>\n";
            return;
        }
        // The caption gives the number of rows really shown: with 3 floods it speaks of 3 of 3,
        // with 12 of 5 of 12.
        m_Out += "<div class=\"scroll\">\n<table id=\"summary-floods\">\n<caption>The " + CountOf(std::min(bySize.size(), kSummaryFloods),
                                                                            "flood", "floods") +
                 " with the most alarms, of " + GroupedNumber(bySize.size()) +
                 "</caption>\n<thead><tr><th scope=\"col\" class=\"rank\">#</th><th scope=\"col\" class=\"when\">Start"
                 "</th><th scope=\"col\" class=\"num\">Min.</th><th scope=\"col\" class=\"num\">Alarms</th>"
                 "<th scope=\"col\">Top tags</th></tr></thead>\n<tbody>\n";
        for (std::size_t i = 0; i < bySize.size() && i < kSummaryFloods; ++i) {
            const alarms::Flood& flood = figures.floods[bySize[i]];
            // The first column is the flood's number in time order, not its rank by size: index 6
            // in figures.floods shows as 7. The length is the difference in seconds as whole
            // minutes, so 2,400 s gives 40; the cast to unsigned needs an end that is not before
            // the start.
            m_Out += "<tr><td class=\"rank\">" + std::to_string(bySize[i] + 1) + "</td><td class=\"when\">" +
                     MinuteText(flood.start) + "</td><td class=\"num\">" +
                     GroupedNumber(static_cast<std::uint64_t>((flood.end - flood.start) / 60)) +
                     "</td><td class=\"num\">" + GroupedNumber(flood.alarms) + "</td><td class=\"tags\">";
            // `top` may hold fewer than three tags, so both limits are tested.
            for (std::size_t t = 0; t < flood.top.size() && t < kSummaryFloodTags; ++t) {
                if (t != 0) m_Out += ", ";
                NameText(flood.top[t].tag, kFloodTagCharacters);
            }
            m_Out += "</td></tr>\n";
        }
        m_Out += "</tbody>\n</table>\n</div>\n<p class=\"note\"># : the flood's number in time order; all of them under "
                 "\u201CFloods\u201D below.</p>\n</div>\n";
    }

    // Draws on the counts in Kpis() alone, so it also works for a report whose events have no
    // time.
    void TopTags() {
        const ReportKpis& kpis = m_Report.Kpis();
        m_Out += "<div class=\"half\">\n<h3>The 10 tags with the most alarms</h3>\n";
        if (kpis.top.empty()) {
            m_Out += "<p id=\"summary-no-active\">No tag went ACTIVE: their share is none.</p>\n</div>\n";
            return;
        }
        m_Out += "<div class=\"scroll\">\n<table id=\"summary-top\">\n<caption>Bad actors: ACTIVE events and share of all " +
                 GroupedNumber(kpis.activeEvents) + "</caption>\n<thead><tr><th scope=\"col\" class=\"rank\">#</th>"
                 "<th scope=\"col\">Tag</th><th scope=\"col\" class=\"num\">ACTIVE</th><th scope=\"col\" "
                 "class=\"num\">Share</th></tr></thead>\n<tbody>\n";
        for (std::size_t i = 0; i < kpis.top.size() && i < kSummaryTags; ++i) {
            // The entry points to a record instead of giving an index as a flood's tag does, so
            // the name is written directly and not through NameText.
            const cTagName& record = *kpis.top[i].record;
            // The record's count is converted to the unsigned 64-bit type of the totals, so that
            // the share is worked out on the same type.
            const auto active = static_cast<std::uint64_t>(record.m_ActiveEvents);
            m_Out += "<tr><td class=\"rank\">" + std::to_string(i + 1) + "</td><td class=\"tags\">";
            AppendHtmlLabel(m_Out, record.m_TagName, kNameCharacters, m_Encoding);
            // The share is of all ACTIVE events, not of those in the table, so the column reaches
            // about 100 per cent only when the listed tags made nearly all of them.
            m_Out += "</td><td class=\"num\">" + GroupedNumber(active) + "</td><td class=\"num\">" +
                     PercentText(ActiveShare(active, kpis.activeEvents)) + "</td></tr>\n";
        }
        // The joint share comes from the report and is not added up from the rows, so their
        // rounding does not build up in it.
        m_Out += "</tbody>\n</table>\n</div>\n<p class=\"note\">Together: <strong>" + PercentText(kpis.top10Share) +
                 "</strong>; the Pareto chart and the table of the top tags follow.</p>\n</div>\n";
    }

    // Repeats the chattering, stale and fleeting counts from the same fields that Figures() uses,
    // so line and table agree. Standing tags and alarms not acknowledged have no row in that table
    // and appear only here.
    void Counts() {
        const alarms::AlarmFigures& figures = m_Report.AlarmFigures();
        // Build() calls this without looking at the period, so the check is made here; with no
        // period the line is left out.
        if (!figures.hasPeriod) return;
        const alarms::PeriodFigures& period = m_Report.PeriodFigures();
        m_Out += "<p id=\"summary-counts\"><strong>Chattering:</strong> " +
                 CountOf(figures.chattering.size(), "tag", "tags") + " \u00B7 <strong>Stale:</strong> " +
                 CountOf(figures.stale.size(), "episode", "episodes") + " (at most " +
                 GroupedNumber(period.staleMostInADay.value_or(0)) + " on one day) \u00B7 <strong>Standing:</strong> " +
                 CountOf(figures.standing.size(), "tag", "tags") + " \u00B7 <strong>Fleeting:</strong> " +
                 CountOf(period.fleetingEpisodes, "episode", "episodes") + " of " +
                 CountOf(period.fleeting.size(), "tag", "tags") + " \u00B7 <strong>Not acknowledged:</strong> " +
                 CountOf(figures.unacknowledged, "alarm", "alarms") + "</p>\n";
    }

    const Report& m_Report;
    // Not owned, and may be null; it is handed on to AppendHtmlLabel as it is.
    const formats::NameEncoding* m_Encoding;
    std::string m_Out;
};

}  // namespace

// Has three outcomes: an empty string when no range was asked for, a warning when the range is
// empty, and otherwise the range with its number of events, plus a note when it reaches past the
// logs.
std::string RangeFindingText(const Report& report) {
    const std::optional<RangeFinding>& finding = report.Finding();
    if (!finding) return {};
    const alarms::TimeRange& asked = finding->asked;
    std::string out = "<p id=\"range-finding\" class=\"";
    if (const std::optional<std::string> empty = EmptyRangeText(report)) {
        // Replaces the first letter of the sentence with a capital N, so the text from
        // EmptyRangeText must begin with a lower-case "n". Any other first letter would be
        // overwritten.
        out += "warn\"><strong>\u26A0 N" + empty->substr(1) + ".</strong>";
    } else {
        // Either end may be open, and then the first or last event is named in its place. "(not
        // counted)" says that the end is exclusive: an event exactly at `to` is outside.
        out += "range\"><strong>Range asked:</strong> " + (asked.from ? MinuteText(*asked.from) : std::string("the first event")) +
               " to " + (asked.to ? MinuteText(*asked.to) + " (not counted)" : std::string("the last event")) + ": " +
               CountOf(finding->inRange, "timed event", "timed events") + " in it";
        // A partial range: it reaches past the events of the logs.
        if (finding->first && ((asked.from && *asked.from < *finding->first) || (asked.to && *asked.to > *finding->last + 1))) {
            // Because `to` is exclusive, it has to be compared with the last event plus one
            // second. With the last event at 1000, a `to` of 1001 just covers it and gives no
            // note, while 1002 does. The condition tests only `first`, so `last` must be set
            // whenever `first` is.
            out += "; the logs hold events only from " + MinuteText(*finding->first) + " to " +
                   MinuteText(*finding->last) + ", so part of the range has none";
        }
        out += '.';
    }
    out += "</p>\n";
    return out;
}

// The Summary lives only for this one expression, which fits a Build() that can run just once and
// keeps no reference to `report` beyond the call.
std::string FormatSummaryPage(const Report& report, const formats::NameEncoding* encoding) {
    return Summary(report, encoding).Build();
}

}  // namespace tavrix::report
