// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#include "report/alarm_section.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <optional>
#include <vector>

#include "line/event_time.h"
#include "report/html_chart.h"
#include "report/html_text.h"
#include "report/number_text.h"
#include "report/report_html.h"

namespace tavrix::report {

namespace {

using alarms::AlarmFigures;
using alarms::AlarmSettings;

// Numbers and times as the page shows them are number_text's.

// The note on the events far from the rest: their count, the busy days and
// the first of them, as standard error words it; nothing without any.
std::string OutlierNote(const TagTable& table, const alarms::Outliers* outliers, bool dropped,
                        const formats::NameEncoding* encoding) {
    // The test of `first` guards the dereference below, which takes the tag's name from the first
    // outlier's record.
    if (outliers == nullptr || outliers->count == 0 || !outliers->first) return {};
    std::string name;
    // The name goes through AppendHtmlName before it enters the warning, because the finished
    // sentence is put into the page as it stands.
    AppendHtmlName(name, table.Records()[outliers->first->tag].m_TagName, encoding);
    return "<p class=\"note\" id=\"alarm-outliers\"><strong>Outliers.</strong> " +
           alarms::OutlierWarning(*outliers, name, dropped) + "; the tag tables count " +
           (outliers->count == 1 ? "it" : "them") + ".</p>\n";
}

// Writes the alarm-rate part of the page by appending to one string, m_Out. Build decides which
// parts appear and in what order; each part method appends its own complete piece of HTML, so the
// order of the calls is the order on the page. The figures, orders and limits arrive ready made:
// the class words, cuts and draws them, and sorts nothing itself.
class Section {
public:
    // Copies none of the data it is given, only references and pointers to it, so every argument
    // must outlive the object. A null `outliers` leaves out the note on them, and a null
    // `floodLike` leaves out the last column of the flood table.
    Section(const TagTable& table, const AlarmFigures& figures, const AlarmSettings& settings,
            const AlarmDetails& details, const AlarmSectionLimits& limits, const formats::NameEncoding* encoding,
            const alarms::Outliers* outliers, const std::vector<alarms::FloodTagSet>* floodLike)
        : m_Table(table), m_Figures(figures), m_Settings(settings), m_Details(details), m_Limits(limits),
          m_Encoding(encoding), m_Outliers(outliers), m_FloodLike(floodLike) {}

    // Gives one of three results: without a period, a single sentence that says why there are no
    // figures; with a period but an empty range, a note followed by all parts with their zeros;
    // otherwise all parts. It hands m_Out away, so it can be called only once on an object.
    std::string Build() {
        m_Out += "<section id=\"alarm-rate\">\n<h2>Alarm rate</h2>\n";
        if (!m_Figures.hasPeriod) {
            if (!m_Details.emptyRange.empty()) {
                m_Out += "<p id=\"alarm-rate-none\">N";
                // The first character is replaced by a capital N, so emptyRange has to start with
                // an "n": "no event" would become "No event". The test for empty text above also
                // matters to substr(1), which throws on an empty string.
                m_Out += m_Details.emptyRange.substr(1);
                m_Out += ", so there are no alarm-rate figures.</p>\n</section>\n";
                // m_Out is a member, so a plain return would copy the whole text; the explicit
                // move hands it over.
                return std::move(m_Out);
            }
            m_Out += "<p id=\"alarm-rate-none\">No event counted here has a time (a line that begins with "
                     "YYYY-MM-DD HH:MM:SS, YYYY-MM-DDTHH:MM:SS or DD.MM.YYYY HH:MM:SS), so there are no alarm-rate "
                     "figures.</p>\n</section>\n";
            return std::move(m_Out);
        }
        Period();
        m_Out += OutlierNote(m_Table, m_Outliers, m_Settings.dropOutliers, m_Encoding);
        // The id alarm-rate-none is used here again, but it stays unique on the page: the other
        // two places that write it return at once.
        if (!m_Details.emptyRange.empty()) {
            m_Out += "<p id=\"alarm-rate-none\">N";
            m_Out += m_Details.emptyRange.substr(1);
            m_Out += ": every figure of the range is 0.</p>\n";
        }
        OverThePeriod();
        ByHourOfDay();
        BusiestHours();
        Floods();
        Chattering();
        Episodes("stale", "Stale alarms",
                 "Episodes longer than " + HoursText(m_Settings.staleHours) + " hours, by start:", m_Figures.stale, true);
        Episodes("standing", "Standing alarms", "Tags still in alarm at the end, by start:", m_Figures.standing, false);
        Fleeting();
        Acknowledgement();
        Counted();
        m_Out += "</section>\n";
        return std::move(m_Out);
    }

private:
    void Period() {
        m_Out += "<p id=\"alarm-period\">From <strong>" + WhenText(m_Figures.periodStart) + "</strong> to <strong>" +
                 WhenText(m_Figures.periodEnd) + "</strong>: " +
                 DurationText((m_Figures.periodEnd - m_Figures.periodStart)) + ", " +
                 CountOf(m_Figures.intervals, "interval", "intervals") + " of 10 minutes, " +
                 CountOf(m_Figures.alarms, "alarm", "alarms") + " (ACTIVE events) among " +
                 CountOf(m_Figures.timedEvents, "timed event", "timed events");
        // Untimed events are outside the count of timed events just given, so they get a clause of
        // their own, and only when there are some.
        if (m_Figures.untimedEvents != 0) {
            m_Out += "; " + CountOf(m_Figures.untimedEvents, "event", "events") +
                     " without a time count in the tag tables only";
        }
        m_Out += ".</p>\n";
    }

    // A row that shows on screen, and in print only up to `printed` rows.
    void OpenRow(std::size_t i, std::size_t printed) {
        // `i` counts from 0: with `printed` at 30, rows 0 to 29 are plain and row 30 is the first
        // marked screen-only.
        m_Out += i < printed ? "<tr>" : "<tr class=\"screen-only\">";
    }

    // Bars of `counts` on round ticks with a title, a description, dashed
    // benchmark lines `refs` (value and label), the ticks given, and its
    // numbers in a table that opens below it; in a box that scrolls sideways
    // rather than shrink its labels.
    void BarChart(std::string_view id, std::string_view label, std::string_view what,
                  const std::vector<std::uint64_t>& counts, const std::vector<std::string>& titles,
                  const std::vector<std::pair<std::size_t, std::string>>& ticks,
                  const std::vector<std::pair<std::uint64_t, std::string>>& refs = {}) {
        // Places in the units of the viewBox. The bars have 740 - 64 = 676 units across and 200 -
        // 12 = 188 upwards. OverThePeriod uses the same 676 to space its day labels, so a change
        // of kLeft or kRight must be carried over there.
        constexpr double kLeft = 64, kRight = 740, kTop = 12, kBottom = 200, kWidth = 760, kHeight = 236;
        // `counts` must not be empty, as the iterator of an empty vector cannot be dereferenced,
        // and `titles` must have an entry for each count, since both are read with the same index.
        std::uint64_t highest = *std::max_element(counts.begin(), counts.end());
        std::uint64_t reach = highest;
        // The benchmarks count towards the height of the axis too, so that a dashed line stays
        // inside the plot when every bar is lower: bars up to 40 with lines at 150 and 300 give a
        // reach of 300.
        for (const auto& ref : refs) reach = std::max(reach, ref.first);
        // With all counts 0 and no benchmark, the axis is still asked to reach 1, because its last
        // tick becomes the divisor in `y`.
        const std::vector<std::uint64_t> steps = AxisTicks(std::max<std::uint64_t>(1, reach));
        const double most = static_cast<double>(steps.back());
        // Each count owns an equal share of the width, whether or not a bar is drawn in it: 24
        // counts get about 28.2 units each.
        const double slot = (kRight - kLeft) / static_cast<double>(counts.size());
        // SVG measures y downwards, hence the subtraction: on an axis up to 300, a count of 0 lies
        // at 200, 150 at 200 - 0.5 * 188 = 106, and 300 at 12.
        const auto y = [&](double count) { return kBottom - count / most * (kBottom - kTop); };
        // The inner ids are built from the chart's own id, so several charts can stand on one page
        // and the aria references still find the right title and description.
        const std::string title = std::string(id) + "-title";
        const std::string desc = std::string(id) + "-desc";
        const std::string table = std::string(id) + "-numbers";
        m_Out += "<div class=\"chart\">\n<svg class=\"pareto\" id=\"";
        m_Out += id;
        m_Out += "\" xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " + ChartCoordinate(kWidth) + " " +
                 ChartCoordinate(kHeight) + "\" role=\"img\" aria-labelledby=\"" + title + "\" aria-describedby=\"" +
                 desc + "\">\n<title id=\"" + title + "\">";
        m_Out += label;
        m_Out += "</title>\n<desc id=\"" + desc + "\">Bars: the alarms of each ";
        m_Out += what;
        // The description names the top of the axis and the highest bar separately, because a
        // benchmark or the rounding of the ticks can put the axis well above the bars.
        m_Out += ", " + CountOf(counts.size(), "bar", "bars") + ", on an axis from 0 to " + GroupedNumber(steps.back()) +
                 "; the highest bar holds " + CountOf(highest, "alarm", "alarms") + ".";
        for (const auto& ref : refs) m_Out += " Dashed line: " + ref.second + ".";
        m_Out += " The numbers of every bar are in the table below the chart (id " + table + ").</desc>\n";
        AppendGridLines(m_Out, steps, most, kLeft, kRight, kTop, kBottom);
        for (std::size_t i = 0; i < counts.size(); ++i) {
            // A count of 0 draws nothing but keeps its slot, so the later bars stay in place; the
            // table of numbers below still lists it.
            if (counts[i] == 0) continue;
            const double top = y(static_cast<double>(counts[i]));
            // The bar fills the middle 80 percent of its slot. The floor of 0.3 units takes over
            // from 1803 bars on, where 0.8 * 676 / 1803 falls just below it, and keeps very narrow
            // bars visible. Titles are written as they are, so they must already be valid HTML
            // text.
            m_Out += "<rect class=\"bar\" x=\"" + ChartCoordinate(kLeft + slot * static_cast<double>(i) + slot * 0.1) +
                     "\" y=\"" + ChartCoordinate(top) + "\" width=\"" + ChartCoordinate(std::max(slot * 0.8, 0.3)) +
                     "\" height=\"" + ChartCoordinate(kBottom - top) + "\"><title>" + titles[i] + ": " +
                     CountOf(counts[i], "alarm", "alarms") + "</title></rect>\n";
        }
        for (const auto& [value, text] : refs) {
            // On an axis that ends at 300, the line for 300 lies at 12, so its label drops to 24,
            // since 12 - 14 is negative; the line for 150 lies at 106 and has its label above it
            // at 103.
            const double at = y(static_cast<double>(value));
            const std::string yText = ChartCoordinate(at);
            // The label above its line, or below it where the line is at the top.
            const double labelY = at - 14 < 0 ? at + 12 : at - 3;
            m_Out += "<line class=\"ref\" x1=\"" + ChartCoordinate(kLeft) + "\" x2=\"" + ChartCoordinate(kRight) + "\" y1=\"" +
                     yText + "\" y2=\"" + yText + "\"/><text class=\"reflabel\" x=\"" + ChartCoordinate(kRight - 2) +
                     "\" y=\"" + ChartCoordinate(labelY) + "\" text-anchor=\"end\">" + text + "</text>\n";
        }
        for (std::size_t t = 0; t < ticks.size(); ++t) {
            const auto& [at, text] = ticks[t];
            // A tick stands at the left edge of its slot, the moment the hour or day begins, not
            // under the middle of the bar: with 24 slots, tick 6 is at 64 + 6 * 676 / 24 = 233.
            const std::string x = ChartCoordinate(kLeft + slot * static_cast<double>(at));
            const char* anchor = "middle";  // kLeft and kWidth - kRight leave room for half a label
            m_Out += "<line class=\"axis\" x1=\"" + x + "\" x2=\"" + x + "\" y1=\"" + ChartCoordinate(kBottom) + "\" y2=\"" +
                     ChartCoordinate(kBottom + 4) + "\"/>";
            // An empty text means a mark without a label, which is how OverThePeriod thins out
            // labels that would run into each other.
            if (!text.empty()) {
                m_Out += "<text x=\"" + x + "\" y=\"" + ChartCoordinate(kBottom + 16) + "\" text-anchor=\"" + anchor +
                         "\">" + text + "</text>";
            }
            m_Out += '\n';
        }
        // The base line comes last because SVG paints in document order: it lies over the feet of
        // the bars.
        m_Out += "<line class=\"axis\" x1=\"" + ChartCoordinate(kLeft) + "\" x2=\"" + ChartCoordinate(kRight) + "\" y1=\"" +
                 ChartCoordinate(kBottom) + "\" y2=\"" + ChartCoordinate(kBottom) + "\"/>\n</svg>\n</div>\n";
        m_Out += "<details><summary>The numbers of the chart</summary>\n<table id=\"" + table + "\">\n<caption>";
        m_Out += label;
        m_Out += "</caption>\n<thead><tr><th scope=\"col\" class=\"when\">";
        m_Out += what;
        m_Out += "</th><th scope=\"col\" class=\"num\">Alarms</th></tr></thead>\n<tbody>\n";
        // Every count gets a row here, zeros included, so the table gives exactly what the chart
        // can only show roughly.
        for (std::size_t i = 0; i < counts.size(); ++i) {
            m_Out += "<tr><td>" + titles[i] + "</td><td class=\"num\">" + GroupedNumber(counts[i]) + "</td></tr>\n";
        }
        m_Out += "</tbody>\n</table>\n</details>\n";
    }

    // Over more than one day, a bar a day with the 150 and 300 lines; up to
    // 7 days, a bar an hour under it. Ticks only at midnights or at 0, 6,
    // 12 and 18 o'clock.
    void OverThePeriod() {
        // A period within a single day matches neither branch below: it gets no chart of days and
        // goes straight on to the chart of hours.
        const std::vector<alarms::DayFigures>& days = m_Details.period.daily;
        m_Out += "<h3>Alarms over the period</h3>\n";
        if (days.size() > m_Limits.chartBars) {
            // A bar a day would make the page as long as the period: a
            // period of years (asked for with --long-period) gets no chart.
            m_Out += "<p class=\"note\">The period holds " + CountOf(days.size(), "day", "days") +
                     ", more than the " + GroupedNumber(m_Limits.chartBars) + " bars a chart shows: the page draws no chart "
                     "of each day; the counts of every hour are in the kpi output (tavrix-report --format kpi).</p>\n";
        } else if (days.size() > 1) {
            std::vector<std::uint64_t> counts;
            std::vector<std::string> titles;
            std::vector<std::pair<std::size_t, std::string>> ticks;
            // Labels at least 40 units apart: "11-08" is some 33 wide.
            const std::size_t every = std::max<std::size_t>(1, (days.size() * 40 + 675) / 676);
            // Up to 16 days each day has its label, as (16 * 40 + 675) / 676 is 1; 17 days make it
            // every second one, and 34 days every third. A month of 31 days is thus labelled every
            // second day.
            for (std::size_t i = 0; i < days.size(); ++i) {
                counts.push_back(days[i].alarms);
                // The first 10 characters of the text are the date; the tick below drops the year
                // and its dash from it, so "2026-11-08" is shown as "11-08".
                const std::string date = WhenText(days[i].date).substr(0, 10);
                // A day that the period cuts says how much of it was counted, so that a low bar is
                // not taken for a quiet day: a period that starts at 06:00 leaves its first day 18
                // * 6 = 108 intervals of 144.
                titles.push_back(days[i].intervals == alarms::kIntervalsPerDay
                                     ? date
                                     : date + " (" + CountOf(days[i].intervals, "interval", "intervals") + " of 144)");
                // Each day gets its mark, and only the label is left out between the chosen days.
                ticks.emplace_back(i, i % every == 0 ? date.substr(5) : std::string());
            }
            BarChart("alarm-day-chart", "Alarms on each day of the period", "day", counts, titles, ticks,
                     {{150, "150 a day: very likely acceptable"}, {300, "300 a day: the most manageable"}});
            m_Out += "<p class=\"note\">Each bar: the alarms of one day (" + CountOf(days.size(), "bar", "bars") +
                     "); a first or last day cut by the period counts its own intervals only. Dashed: the "
                     "benchmarks of 150 and 300 alarms a day.</p>\n";
        }
        const std::uint64_t hours = m_Figures.Hours();
        // Tested before any vector is sized by `hours`, so the chart, its titles and its table
        // never exceed chartBars entries.
        if (days.size() > 7 || hours > m_Limits.chartBars) {
            m_Out += "<p class=\"note\">Over more than 7 days the page shows no chart of each hour; the counts of "
                     "every hour are in the kpi output (tavrix-report --format kpi), the busiest below.</p>\n";
            return;
        }
        const auto bars = static_cast<std::size_t>(hours);
        std::vector<std::uint64_t> counts(bars, 0);
        // Hours that are absent from `hourly` keep the 0 they were created with. The index is the
        // distance from firstHour in whole hours, so an entry that starts 10800 seconds later
        // lands at 3. Each start must lie between firstHour and the last bar: an earlier one would
        // turn into a huge index through the cast.
        for (const alarms::HourAlarms& hour : m_Figures.hourly) {
            counts[static_cast<std::size_t>((hour.start - m_Figures.firstHour) / alarms::kHourSeconds)] += hour.alarms;
        }
        std::vector<std::string> titles;
        std::vector<std::pair<std::size_t, std::string>> ticks;
        // With 48 bars, six hours span 6 * 676 / 48 = 84.5 units, enough for a time under each
        // tick. With the 168 bars of seven days they span about 24, so only the midnights are
        // labelled there.
        const bool quarters = bars <= 48;
        for (std::size_t i = 0; i < bars; ++i) {
            const EventTime start = m_Figures.firstHour + static_cast<EventTime>(i) * alarms::kHourSeconds;
            const std::string end = WhenText(start + alarms::kHourSeconds);
            // The end drops its date and keeps what follows the space, so a title reads as one
            // date with two times. The last hour of a day therefore ends at 00:00 without naming
            // the next day.
            titles.push_back(WhenText(start) + " to " + end.substr(end.find(' ') + 1));
            // FloorTo gives the midnight before `start`, so this is the hour on the clock whatever
            // hour the period begins with: 50400 seconds past midnight give 14.
            const std::int64_t hourOfDay = (start - FloorTo(start, kSecondsPerDay)) / alarms::kHourSeconds;
            if (hourOfDay == 0) {
                // Midnight is tested first, since 0 is also a multiple of 6: it shows the month
                // and day instead of the time. Hours that are not multiples of 6 get no tick at
                // all.
                ticks.emplace_back(i, WhenText(start).substr(5, 5));
            } else if (hourOfDay % 6 == 0) {
                ticks.emplace_back(i, quarters ? WhenText(start).substr(11, 5) : std::string());
            }
        }
        BarChart("alarm-rate-chart", "Alarms in each hour of the period", "hour", counts, titles, ticks,
                 {{12, "12 an hour: the most manageable"}});
        m_Out += "<p class=\"note\">Each bar: the alarms of one clock hour (" + CountOf(bars, "bar", "bars") +
                 "); ticks at midnight and at 06:00, 12:00 and 18:00. Dashed: 12 alarms an hour.</p>\n";
    }

    void ByHourOfDay() {
        // The array must have 24 entries, as the loop below makes exactly 24 titles and BarChart
        // reads one for each count.
        std::vector<std::uint64_t> counts(m_Figures.byHourOfDay.begin(), m_Figures.byHourOfDay.end());
        std::vector<std::string> titles;
        std::vector<std::pair<std::size_t, std::string>> ticks;
        for (std::size_t h = 0; h < 24; ++h) {
            char text[32];
            // The text is 14 characters long, such as "06:00 to 06:59", well within the buffer;
            // its first five also serve as the tick's label.
            std::snprintf(text, sizeof text, "%02zu:00 to %02zu:59", h, h);
            titles.emplace_back(text);
            if (h % 6 == 0) ticks.emplace_back(h, std::string(text, 5));
        }
        m_Out += "<h3>Alarms by hour of day</h3>\n";
        // No benchmark is passed, because these counts add up the same hour over all days of the
        // period; the axis follows the highest bar alone.
        BarChart("alarm-hour-chart", "Alarms by hour of day over the whole period", "hour of day", counts, titles, ticks);
    }

    void BusiestHours() {
        // The list comes already ordered and already cut to its length, so the caption takes its
        // number from the list and the rank is simply the position in it.
        const std::vector<alarms::HourAlarms>& busiest = m_Details.orders.busiestHours;
        m_Out += "<h3>The busiest hours</h3>\n";
        if (busiest.empty()) {
            m_Out += "<p>No hour with an alarm.</p>\n";
            return;
        }
        m_Out += "<table id=\"busiest-hours\" class=\"small\">\n<caption>The " +
                 CountOf(busiest.size(), "clock hour", "clock hours") +
                 " with the most alarms, most first</caption>\n<thead><tr><th scope=\"col\" class=\"rank\">#</th>"
                 "<th scope=\"col\" class=\"when\">Hour</th><th scope=\"col\" class=\"num\">Alarms</th></tr></thead>\n"
                 "<tbody>\n";
        for (std::size_t i = 0; i < busiest.size(); ++i) {
            const std::string end = WhenText(busiest[i].start + alarms::kHourSeconds);
            m_Out += "<tr><td class=\"rank\">" + std::to_string(i + 1) + "</td><td class=\"when\">" +
                     WhenText(busiest[i].start) + " to " + end.substr(end.find(' ') + 1) + "</td><td class=\"num\">" +
                     GroupedNumber(busiest[i].alarms) + "</td></tr>\n";
        }
        m_Out += "</tbody>\n</table>\n";
    }

    // `tag` is used as an index into the table's records without a check, so the figures must have
    // been made from this same table.
    void NameCell(std::uint32_t tag) {
        m_Out += "<td class=\"name\"><div class=\"nm\">";
        AppendHtmlName(m_Out, m_Table.Records()[tag].m_TagName, m_Encoding);
        m_Out += "</div></td>";
    }

    // Where a table is cut: on screen at `shown` of `count`, in print at `printed`.
    void Cut(std::size_t shown, std::size_t printed, std::size_t count, std::string_view what) {
        // The two notes are independent. With 500 entries, 200 shown and 50 printed, the page says
        // "The first 200 of 500" and, for print, "the first 50 of the 200"; when nothing is cut,
        // neither appears. `what` must read on after the number, as in "floods, by size".
        if (shown != count) {
            m_Out += "<p class=\"note\">The first " + GroupedNumber(shown) + " of " + GroupedNumber(count) + " ";
            m_Out += what;
            m_Out += "; all of them: tavrix-report --format kpi.</p>\n";
        }
        if (printed < shown) {
            m_Out += "<p class=\"note print-note\">Printed: the first " + GroupedNumber(printed) + " of the " +
                     GroupedNumber(shown) + " on screen; all of them: tavrix-report --format kpi.</p>\n";
        }
    }

    void Floods() {
        const auto& floods = m_Figures.floods;
        m_Out += "<h3>Floods</h3>\n<p>A flood starts at a 10-minute interval with more than " +
                 GroupedNumber(m_Settings.floodStart) + " alarms and ends at the first interval with fewer than " +
                 GroupedNumber(m_Settings.floodEnd) + ": <strong>" + CountOf(floods.size(), "flood", "floods") +
                 "</strong>, " + CountOf(m_Figures.floodIntervals, "interval", "intervals") + " in flood.</p>\n";
        // The sentence with the zero count stays; an empty table, the notes and the list of floods
        // per day are all left out.
        if (floods.empty()) return;
        // Holds positions in `floods`, not floods: bySize[0] is where the largest one stands. It
        // needs an entry for every flood, since the loop reads it up to `shown`, which is bounded
        // by the size of `floods` and not by its own.
        const std::vector<std::size_t>& bySize = m_Details.orders.floodsBySize;
        const std::size_t shown = std::min(floods.size(), m_Limits.listRows);
        const std::size_t printed = std::min(shown, m_Limits.printFloods);
        m_Out += "<div class=\"pair\">\n<div class=\"wide\">\n<table id=\"floods\">\n<caption>Floods by size, most "
                 "alarms first, with their top tags</caption>\n<thead><tr><th scope=\"col\" class=\"rank\">#</th>"
                 "<th scope=\"col\" class=\"when\">Start</th><th scope=\"col\" class=\"num\">Minutes</th>"
                 "<th scope=\"col\" class=\"num\">Alarms</th><th scope=\"col\" class=\"num\">Peak</th>"
                 "<th scope=\"col\">Top tags (alarms)</th>";
        // The heading and the cell in each row depend on the same pointer, which keeps the number
        // of columns equal.
        if (m_FloodLike != nullptr) m_Out += "<th scope=\"col\" class=\"like\">Like an earlier flood</th>";
        m_Out += "</tr></thead>\n<tbody>\n";
        for (std::size_t i = 0; i < shown; ++i) {
            const alarms::Flood& flood = floods[bySize[i]];
            OpenRow(i, printed);
            // The number shown is the place in `floods`, so it does not rise down the table: if
            // the largest flood is the seventh in time, the first row says 7. The last column
            // refers to floods by the same numbers.
            m_Out += "<td class=\"rank\">" + std::to_string(bySize[i] + 1) + "</td><td class=\"when\">" +
                     WhenText(flood.start) + "</td><td class=\"num\">" +
                     GroupedNumber(static_cast<std::uint64_t>((flood.end - flood.start) / 60)) + "</td><td class=\"num\">" +
                     GroupedNumber(flood.alarms) + "</td><td class=\"num\">" + GroupedNumber(flood.peak) + "</td><td class=\"name\">";
            for (const alarms::TagAlarms& tag : flood.top) {
                m_Out += "<div class=\"nm\">";
                AppendHtmlName(m_Out, m_Table.Records()[tag.tag].m_TagName, m_Encoding);
                m_Out += " (" + GroupedNumber(tag.alarms) + ")</div>";
            }
            m_Out += "</td>";
            if (m_FloodLike != nullptr) FloodLikeCell(bySize[i]);  // in time order, as the # column
            m_Out += "</tr>\n";
        }
        m_Out += "</tbody>\n</table>\n<p class=\"note\"># : the flood's number in time order (as in --format kpi); "
                 "ties of size by start.</p>\n";
        // The notes come inside the wide half of the pair, directly under the table they speak of.
        Cut(shown, printed, floods.size(), "floods, by size");
        m_Out += "</div>\n<div class=\"narrow\">\n<table id=\"floods-per-day\" class=\"small\">\n<caption>Floods per "
                 "day (by their start)</caption>\n<thead><tr><th scope=\"col\" class=\"when\">Day</th>"
                 "<th scope=\"col\" class=\"num\">Floods</th><th scope=\"col\" class=\"num\">Alarms</th></tr></thead>\n"
                 "<tbody>\n";
        // This list is not cut by listRows: every day that floodsPerDay holds gets a row, on
        // screen and in print.
        for (const alarms::FloodDay& day : m_Details.orders.floodsPerDay) {
            m_Out += "<tr><td class=\"when\">" + WhenText(day.date).substr(0, 10) + "</td><td class=\"num\">" +
                     GroupedNumber(day.floods) + "</td><td class=\"num\">" + GroupedNumber(day.alarms) + "</td></tr>\n";
        }
        m_Out += "</tbody>\n</table>\n</div>\n</div>\n";
    }

    // "like flood N (Jaccard x)", N as the # column numbers the floods.
    void FloodLikeCell(std::size_t flood) {
        // `flood` is the position in time order. A list shorter than the floods counts as no
        // likeness for the rest instead of being read past its end. One branch makes a temporary,
        // so the whole expression is a temporary copy, which the reference keeps alive to the end
        // of the method.
        const std::optional<alarms::FloodLike>& like =
            flood < m_FloodLike->size() ? (*m_FloodLike)[flood].like : std::optional<alarms::FloodLike>();
        m_Out += "<td class=\"like\">";
        // The stored number counts from 0 and the # column from 1, hence the + 1: a stored 2 reads
        // "like flood 3". A dash stands for no similar flood.
        m_Out += like ? "like flood " + std::to_string(like->flood + 1) + " (Jaccard " + FixedText(like->jaccard, 2) + ")"
                      : std::string("\u2013");
        m_Out += "</td>";
    }

    void Chattering() {
        const auto& tags = m_Figures.chattering;
        m_Out += "<h3>Chattering tags</h3>\n<p>Tags with at least " + GroupedNumber(m_Settings.chatter) +
                 " alarms within 60 seconds: <strong>" + CountOf(tags.size(), "tag", "tags") + "</strong>.</p>\n";
        // The sentence above has already given the count, so with no tags only the empty table is
        // left out.
        if (tags.empty()) return;
        m_Out += "<table id=\"chattering-tags\">\n<caption>Chattering tags, most alarms within 60 seconds first"
                 "</caption>\n<thead><tr><th scope=\"col\" class=\"rank\">#</th><th scope=\"col\">Tag</th>"
                 "<th scope=\"col\" class=\"num\">Most in 60 s</th><th scope=\"col\" class=\"num\">Alarms</th>"
                 "</tr></thead>\n<tbody>\n";
        // The list is already in the order the caption promises, so cutting it at listRows keeps
        // the worst tags. `printed` is then bounded by `shown`, because print can hide rows of the
        // screen but not add any.
        const std::size_t shown = std::min(tags.size(), m_Limits.listRows);
        const std::size_t printed = std::min(shown, m_Limits.printRows);
        for (std::size_t i = 0; i < shown; ++i) {
            OpenRow(i, printed);
            m_Out += "<td class=\"rank\">" + std::to_string(i + 1) + "</td>";
            NameCell(tags[i].tag);
            m_Out += "<td class=\"num\">" + GroupedNumber(tags[i].mostIn60s) + "</td><td class=\"num\">" +
                     GroupedNumber(tags[i].alarms) + "</td></tr>\n";
        }
        m_Out += "</tbody>\n</table>\n";
        Cut(shown, printed, tags.size(), "chattering tags, most alarms within 60 seconds first");
    }

    // Writes both the stale and the standing list. `withEnd` chooses the stale form, with an end
    // and the length in hours; without it there is one column with the duration, as a standing
    // episode has no end to show. Heading and rows test the same flag and have to be changed
    // together. `id` gets "-alarms" added, so "stale" gives the table id stale-alarms.
    void Episodes(std::string_view id, std::string_view title, const std::string& explanation,
                  const std::deque<alarms::Episode>& episodes, bool withEnd) {
        m_Out += "<h3>";
        m_Out += title;
        m_Out += "</h3>\n<p>" + explanation + " <strong>" + GroupedNumber(episodes.size()) + "</strong>";
        // The figure belongs to stale episodes only, so `withEnd` keeps it out of the standing
        // list; it is also left out when it was not worked out.
        if (withEnd && m_Details.period.staleMostInADay) {
            m_Out += "; on the day with the most, " + CountOf(*m_Details.period.staleMostInADay, "episode", "episodes") +
                     " stale at some moment of it";
        }
        m_Out += ".</p>\n";
        if (episodes.empty()) return;
        m_Out += "<table id=\"";
        m_Out += id;
        m_Out += "-alarms\">\n<caption>";
        m_Out += title;
        m_Out += ", by start</caption>\n<thead><tr><th scope=\"col\" class=\"rank\">#</th><th scope=\"col\">Tag</th>"
                 "<th scope=\"col\" class=\"when\">Start</th>";
        m_Out += withEnd ? "<th scope=\"col\" class=\"when\">End</th><th scope=\"col\" class=\"num\">Hours</th>"
                         : "<th scope=\"col\" class=\"num\">For</th>";
        m_Out += "</tr></thead>\n<tbody>\n";
        const std::size_t shown = std::min(episodes.size(), m_Limits.listRows);
        const std::size_t printed = std::min(shown, m_Limits.printRows);
        for (std::size_t i = 0; i < shown; ++i) {
            const alarms::Episode& episode = episodes[i];
            OpenRow(i, printed);
            m_Out += "<td class=\"rank\">" + std::to_string(i + 1) + "</td>";
            NameCell(episode.tag);
            m_Out += "<td>" + MomentText(episode.start) + "</td>";
            if (withEnd) {
                // An episode without an end still has a length, because Seconds() is read either
                // way; the definitions at the foot of the section say that it is measured to the
                // last timed event. 90000 seconds show as 25.00.
                m_Out += "<td>" + (episode.End() ? MomentText(*episode.End()) : std::string("still open")) +
                         "</td><td class=\"num\">" + FixedText(static_cast<double>(episode.Seconds()) / 3600.0, 2) + "</td>";
            } else {
                m_Out += "<td class=\"num\">" + DurationText(episode.Seconds()) + "</td>";
            }
            m_Out += "</tr>\n";
        }
        m_Out += "</tbody>\n</table>\n";
        Cut(shown, printed, episodes.size(), "of them, by start");
    }

    void Fleeting() {
        const alarms::PeriodFigures& period = m_Details.period;
        // The sentence gives two different totals: the episodes over all tags, and the number of
        // tags that had at least one. The table then splits the first total by tag.
        m_Out += "<h3>Fleeting alarms</h3>\n<p>Episodes that ended at most " +
                 CountOf(m_Settings.fleetingSeconds, "second", "seconds") +
                 " after they began, unacknowledged: <strong>" + CountOf(period.fleetingEpisodes, "episode", "episodes") +
                 "</strong> of " + CountOf(period.fleeting.size(), "tag", "tags") + ".</p>\n";
        // The test is on the list of tags, which the table is made of, and not on the count of
        // episodes.
        if (period.fleeting.empty()) return;
        m_Out += "<table id=\"fleeting-tags\">\n<caption>Tags with fleeting alarms, most first</caption>\n<thead><tr>"
                 "<th scope=\"col\" class=\"rank\">#</th><th scope=\"col\">Tag</th><th scope=\"col\" class=\"num\">"
                 "Episodes</th></tr></thead>\n<tbody>\n";
        const std::size_t shown = std::min(period.fleeting.size(), m_Limits.listRows);
        const std::size_t printed = std::min(shown, m_Limits.printRows);
        for (std::size_t i = 0; i < shown; ++i) {
            OpenRow(i, printed);
            m_Out += "<td class=\"rank\">" + std::to_string(i + 1) + "</td>";
            NameCell(period.fleeting[i].tag);
            m_Out += "<td class=\"num\">" + GroupedNumber(period.fleeting[i].episodes) + "</td></tr>\n";
        }
        m_Out += "</tbody>\n</table>\n";
        Cut(shown, printed, period.fleeting.size(), "tags with fleeting alarms, most first");
    }

    // Label and value go into the row as they are, so both must already be valid HTML text; the
    // callers here pass fixed words, formatted numbers and durations.
    void Fact(std::string_view label, const std::string& value) {
        m_Out += "<tr><th scope=\"row\">";
        m_Out += label;
        m_Out += "</th><td>" + value + "</td></tr>\n";
    }

    void Acknowledgement() {
        // From 60 seconds on, the delay is repeated as a duration in brackets: 59 gives "59 s",
        // while 90 gives "90 s" and its duration. No value gives a dash, which keeps it apart from
        // a real delay of 0. Delays must not be negative, since the cast would turn them into huge
        // numbers.
        const auto seconds = [](const std::optional<std::int64_t>& value) {
            return value ? GroupedNumber(static_cast<std::uint64_t>(*value)) + " s" +
                               (*value >= 60 ? " (" + DurationText(*value) + ")" : std::string())
                         : std::string("\u2013");
        };
        m_Out += "<h3>Acknowledgement</h3>\n<table class=\"facts\" id=\"acknowledgement\">\n<caption>The alarms' "
                 "acknowledgement and its delay</caption>\n";
        Fact("Alarms", GroupedNumber(m_Figures.alarms));
        Fact("Acknowledged", GroupedNumber(m_Figures.acknowledged));
        Fact("Not acknowledged", GroupedNumber(m_Figures.unacknowledged));
        Fact("Median delay", seconds(m_Figures.medianAckSeconds));
        Fact("90th percentile of the delay", seconds(m_Figures.p90AckSeconds));
        m_Out += "</table>\n";
    }

    void Counted() {
        // The thresholds that can be set are taken from m_Settings, so the text follows the run.
        // The rest is fixed wording: the 10-minute interval, the 5 top tags, the 60 seconds, the
        // 144 intervals, the 30 alarms an hour and the benchmarks. When one of those rules changes
        // in the calculation, this paragraph must be edited by hand.
        m_Out += "<p class=\"note\" id=\"alarm-definitions\"><strong>How these figures are counted.</strong> An alarm "
                 "is an ACTIVE event. An event's time is its line's first 19 characters when they read "
                 "YYYY-MM-DD HH:MM:SS, YYYY-MM-DDTHH:MM:SS or DD.MM.YYYY HH:MM:SS with a real date and a time of "
                 "00:00:00 to 23:59:59, as wall-clock time without a zone; other events are untimed and count only "
                 "in the tag tables. The timed events of all folders are ordered by time, equal times in the order "
                 "read; result files bring no times. The period runs from the start of the 10-minute interval "
                 "(aligned to minute 00, 10, ... 50) of the first timed event, or of --from, to the end of the one "
                 "of the last, or of the second before --to, empty intervals included. A flood starts at an "
                 "interval with more than " + GroupedNumber(m_Settings.floodStart) +
                 " alarms and ends at the first later one with fewer than " + GroupedNumber(m_Settings.floodEnd) +
                 ", which is not part of it, or at the end of the period; its top tags are the 5 with the most "
                 "alarms in it. A tag chatters when " + GroupedNumber(m_Settings.chatter) +
                 " or more of its alarms lie within [t, t + 60 s) for one of its alarm times t. An episode of a tag "
                 "begins with an alarm while it is not in alarm and ends at its next INACTIVE; it is stale when "
                 "longer than " + HoursText(m_Settings.staleHours) +
                 " hours, an open one measured to the last timed event, and standing when still open at the end. "
                 "An alarm is acknowledged by the tag's first ACKNOWLEDGED after it and before its next alarm; "
                 "median and 90th percentile are nearest rank (the \u2308p\u00B7n\u2309-th smallest delay). "
                 "Alarms a day: 144 \u00D7 alarms / the intervals of the period. Hours with more than 30 alarms: "
                 "of the clock hours from the one holding the period's start to the one holding its last second, "
                 "those with 31 or more; an hour of exactly 30 is not one. An episode is fleeting when it ended at "
                 "most " + CountOf(m_Settings.fleetingSeconds, "second", "seconds") +
                 " after its alarm (end \u2212 start \u2264 " + GroupedNumber(m_Settings.fleetingSeconds) +
                 ") with no acknowledgement of its tag between the two; an open one never is. An episode is stale "
                 "at a moment t when t \u2212 its start is more than " + HoursText(m_Settings.staleHours) +
                 " hours and t is not after its end (an open one's end is the last timed event); stale on the day "
                 "with the most: over the calendar days of the period, the most episodes stale at some moment of "
                 "one day, the figure that the benchmark of fewer than 5 stale alarms on any day judges. A mark "
                 "judges only a figure counted at its benchmark's own threshold (floods from 10 to 5, chattering "
                 "at 3, stale after 24 hours); another one is said beside the figure. The tables above show at "
                 "most " + GroupedNumber(m_Limits.listRows) + " rows each on screen and fewer in print, as each says.</p>\n";
    }

    // This reference and the four after it point at the caller's objects, which must stay
    // unchanged and alive while Build runs.
    const TagTable& m_Table;
    const AlarmFigures& m_Figures;
    const AlarmSettings& m_Settings;
    const AlarmDetails& m_Details;
    const AlarmSectionLimits& m_Limits;
    const formats::NameEncoding* m_Encoding;
    const alarms::Outliers* m_Outliers;
    // Read by a flood's position in time order, the same numbering as m_Figures.floods; null when
    // the likeness column is not wanted.
    const std::vector<alarms::FloodTagSet>* m_FloodLike;
    // Collects the page text of all parts. Build moves it out at the end, after which its content
    // can no longer be relied on.
    std::string m_Out;
};

}  // namespace

// Uses a temporary Section for a single Build, which fits its use-once rule; the borrowed
// arguments outlive it, as it is gone by the end of this statement.
std::string FormatAlarmSection(const TagTable& table, const AlarmFigures& figures, const AlarmSettings& settings,
                               const AlarmDetails& details, const AlarmSectionLimits& limits,
                               const formats::NameEncoding* encoding, const alarms::Outliers* outliers,
                               const std::vector<alarms::FloodTagSet>* floodLike) {
    return Section(table, figures, settings, details, limits, encoding, outliers, floodLike).Build();
}

}  // namespace tavrix::report
