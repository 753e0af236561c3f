// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#include "report/alarm_section.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <deque>
#include <optional>
#include <vector>

#include "line/event_time.h"
#include "report/html_chart.h"
#include "report/html_text.h"
#include "report/report_html.h"

namespace tavrix::report {

namespace {

using alarms::AlarmFigures;
using alarms::AlarmSettings;

// Numbers and times as the page shows them. (The page's own number helpers
// are private to report_html.cpp.)
std::string Grouped(std::uint64_t value) {
    std::string digits = std::to_string(value);
    for (std::ptrdiff_t i = static_cast<std::ptrdiff_t>(digits.size()) - 3; i > 0; i -= 3) {
        digits.insert(static_cast<std::size_t>(i), 1, ',');
    }
    return digits;
}

std::string Fixed(double value, int decimals) {
    char text[48];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// An event's time as "2026-01-05 10:00:00": every row of a column alike.
std::string Moment(EventTime time) {
    std::string text = EventTimeText(time);
    text[text.size() - 9] = ' ';  // the year may have five digits
    return text;
}

// The start or end of an interval as "2026-01-05 10:00" (seconds when not zero).
std::string When(EventTime time) {
    std::string text = Moment(time);
    if (text.compare(text.size() - 3, 3, ":00") == 0) text.resize(text.size() - 3);
    return text;
}

// 93784 s as "1 d 02:03:04"; under a minute as "45 s".
std::string Duration(std::int64_t seconds) {
    if (seconds < 60) return std::to_string(seconds) + " s";
    char text[64];
    const std::int64_t days = seconds / 86400;
    const std::int64_t rest = seconds % 86400;
    if (days > 0) {
        std::snprintf(text, sizeof text, "%" PRId64 " d %02d:%02d:%02d", days, static_cast<int>(rest / 3600),
                      static_cast<int>(rest / 60 % 60), static_cast<int>(rest % 60));
    } else {
        std::snprintf(text, sizeof text, "%d:%02d:%02d", static_cast<int>(rest / 3600), static_cast<int>(rest / 60 % 60),
                      static_cast<int>(rest % 60));
    }
    return text;
}

std::string Coordinate(double value) { return Fixed(value, 1); }

// 24 as "24", 23.5 as "23.5": the hours as given, without trailing zeros.
std::string HoursText(const alarms::Hours& hours) {
    std::string text = Grouped(hours.whole);
    if (hours.billionths == 0) return text;
    std::string fraction = std::to_string(hours.billionths);
    fraction.insert(0, 9 - fraction.size(), '0');
    return text + "." + fraction.substr(0, fraction.find_last_not_of('0') + 1);
}

// The note on the events far from the rest: their count, the busy days and
// the first of them, as standard error words it; nothing without any.
std::string OutlierNote(const TagTable& table, const alarms::Outliers* outliers, bool dropped,
                        const formats::NameEncoding* encoding) {
    if (outliers == nullptr || outliers->count == 0 || !outliers->first) return {};
    std::string name;
    AppendHtmlName(name, table.Records()[outliers->first->tag].m_TagName, encoding);
    return "<p class=\"note\" id=\"alarm-outliers\"><strong>Outliers.</strong> " +
           alarms::OutlierWarning(*outliers, name, dropped) + "; the tag tables count " +
           (outliers->count == 1 ? "it" : "them") + ".</p>\n";
}

class Section {
public:
    Section(const TagTable& table, const AlarmFigures& figures, const AlarmSettings& settings,
            const AlarmSectionLimits& limits, const formats::NameEncoding* encoding, const alarms::Outliers* outliers,
            const std::vector<alarms::FloodTagSet>* floodLike)
        : m_Table(table), m_Figures(figures), m_Settings(settings), m_Limits(limits), m_Encoding(encoding),
          m_Outliers(outliers), m_FloodLike(floodLike) {}

    std::string Build() {
        m_Out += "<section id=\"alarm-rate\">\n<h2>Alarm rate</h2>\n";
        if (!m_Figures.hasPeriod) {
            m_Out += "<p id=\"alarm-rate-none\">No event counted here has a time (a line that begins with "
                     "YYYY-MM-DD HH:MM:SS, YYYY-MM-DDTHH:MM:SS or DD.MM.YYYY HH:MM:SS), so there are no alarm-rate "
                     "figures.</p>\n</section>\n";
            return std::move(m_Out);
        }
        Period();
        m_Out += OutlierNote(m_Table, m_Outliers, m_Settings.dropOutliers, m_Encoding);
        Benchmarks();
        OverThePeriod();
        ByHourOfDay();
        Floods();
        Chattering();
        Episodes("stale", "Stale alarms",
                 "Episodes longer than " + HoursText(m_Settings.staleHours) + " hours, by start:", m_Figures.stale, true);
        Episodes("standing", "Standing alarms", "Tags still in alarm at the end, by start:", m_Figures.standing, false);
        Acknowledgement();
        Counted();
        m_Out += "</section>\n";
        return std::move(m_Out);
    }

private:
    void Period() {
        m_Out += "<p id=\"alarm-period\">From <strong>" + When(m_Figures.periodStart) + "</strong> to <strong>" +
                 When(m_Figures.periodEnd) + "</strong>: " +
                 Duration((m_Figures.periodEnd - m_Figures.periodStart)) + ", " + Grouped(m_Figures.intervals) +
                 " intervals of 10 minutes, " + Grouped(m_Figures.alarms) + " alarms (ACTIVE events) among " +
                 Grouped(m_Figures.timedEvents) + " timed events";
        if (m_Figures.untimedEvents != 0) {
            m_Out += "; " + Grouped(m_Figures.untimedEvents) + " events without a time count in the tag tables only";
        }
        m_Out += ".</p>\n";
    }

    void Row(std::string_view figure, const std::string& value, std::string_view benchmark, std::string_view source,
             bool within) {
        m_Out += "<tr><td>";
        m_Out += figure;
        m_Out += "</td><td class=\"here\">" + value + "</td><td>";
        m_Out += benchmark;
        m_Out += "</td><td>";
        m_Out += source;
        m_Out += within ? "</td><td>within</td></tr>\n" : "</td><td><strong>above</strong></td></tr>\n";
    }

    // One row a verdict of the figures, as the alarms library decided it.
    void Benchmarks() {
        constexpr std::string_view kIsa = "ISA-18.2 / IEC 62682";
        constexpr std::string_view kBoth = "ISA-18.2 / IEC 62682, EEMUA 191";
        m_Out += "<table id=\"alarm-benchmarks\">\n<caption>The figures of the period beside their published "
                 "benchmarks</caption>\n<thead><tr><th scope=\"col\">Figure</th><th scope=\"col\" class=\"here\">Here"
                 "</th><th scope=\"col\">Benchmark</th><th scope=\"col\">Published in</th><th scope=\"col\" "
                 "class=\"kind\">Mark</th></tr></thead>\n<tbody>\n";
        using alarms::Benchmark;
        for (const alarms::Verdict& verdict : m_Figures.verdicts) {
            switch (verdict.benchmark) {
                case Benchmark::AveragePer10MinAcceptable:
                    Row("Average alarms per 10 minutes", Fixed(verdict.figure, 2),
                        "about 1 or fewer: very likely acceptable", kBoth, verdict.within);
                    break;
                case Benchmark::AveragePer10MinManageable:
                    Row("Average alarms per 10 minutes", Fixed(verdict.figure, 2),
                        "about 2 or fewer: the most that is manageable", kIsa, verdict.within);
                    break;
                case Benchmark::AveragePerHour:
                    Row("Average alarms per hour", Fixed(verdict.figure, 2), "about 6 or fewer: very likely acceptable",
                        kBoth, verdict.within);
                    break;
                case Benchmark::Peak10Min:
                    Row("Most alarms in one 10-minute interval",
                        Grouped(m_Figures.peakAlarms) + " (" + When(m_Figures.peakStart) + ")", "10 or fewer", kIsa,
                        verdict.within);
                    break;
                case Benchmark::IntervalsOverThreshold:
                    Row("10-minute intervals with more than " + Grouped(m_Settings.floodStart) + " alarms",
                        Fixed(verdict.figure, 2) + "\u00A0% (" + Grouped(m_Figures.intervalsOverThreshold) + ")",
                        "under 1\u00A0% of the intervals with more than 10", kIsa, verdict.within);
                    break;
                case Benchmark::TimeInFlood:
                    Row("Time in flood", Fixed(verdict.figure, 2) + "\u00A0%", "under 1\u00A0%", kIsa, verdict.within);
                    break;
                case Benchmark::Chattering:
                    Row("Chattering tags", Grouped(m_Figures.chattering.size()), "none", kBoth, verdict.within);
                    break;
                case Benchmark::Stale:
                    Row("Stale alarms", Grouped(m_Figures.stale.size()), "fewer than 5 (on any day)", kIsa,
                        verdict.within);
                    break;
                case Benchmark::Top10Share:
                    Row("Share of all ACTIVE events made by the 10 most frequent tags",
                        Fixed(verdict.figure, 2) + "\u00A0%", "about 1\u00A0% to 5\u00A0% at most", kIsa,
                        verdict.within);
                    break;
            }
        }
        m_Out += "</tbody>\n</table>\n<p class=\"note\">Within: the figure meets the benchmark; above: it does not. "
                 "The benchmarks are the published figures of ISA-18.2 / IEC 62682 (the alarm-management standard) "
                 "and the EEMUA 191 guide, for one operator's console; a report over several consoles' logs adds "
                 "their loads together.</p>\n";
    }

    // Bars of `counts` on round ticks, as the Pareto chart is drawn, with a
    // title and a description, and its numbers in a table that opens below it.
    void BarChart(std::string_view id, std::string_view label, std::string_view what,
                  const std::vector<std::uint64_t>& counts, const std::vector<std::string>& titles,
                  const std::vector<std::pair<std::size_t, std::string>>& ticks) {
        constexpr double kLeft = 64, kRight = 740, kTop = 12, kBottom = 200, kWidth = 760, kHeight = 236;
        const std::uint64_t highest = *std::max_element(counts.begin(), counts.end());
        const std::vector<std::uint64_t> steps = AxisTicks(std::max<std::uint64_t>(1, highest));
        const double most = static_cast<double>(steps.back());
        const double slot = (kRight - kLeft) / static_cast<double>(counts.size());
        const auto y = [&](double count) { return kBottom - count / most * (kBottom - kTop); };
        const std::string title = std::string(id) + "-title";
        const std::string desc = std::string(id) + "-desc";
        const std::string table = std::string(id) + "-numbers";
        m_Out += "<svg class=\"pareto\" id=\"";
        m_Out += id;
        m_Out += "\" xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " + Coordinate(kWidth) + " " +
                 Coordinate(kHeight) + "\" role=\"img\" aria-labelledby=\"" + title + "\" aria-describedby=\"" +
                 desc + "\">\n<title id=\"" + title + "\">";
        m_Out += label;
        m_Out += "</title>\n<desc id=\"" + desc + "\">Bars: the alarms of each ";
        m_Out += what;
        m_Out += ", " + Grouped(counts.size()) + " bars, on an axis from 0 to " + Grouped(steps.back()) +
                 "; the highest bar holds " + Grouped(highest) + (highest == 1 ? " alarm" : " alarms") +
                 ". The numbers of every bar are in the table below the chart (id " + table + ").</desc>\n";
        for (const std::uint64_t step : steps) {
            const std::string yText = Coordinate(y(static_cast<double>(step)));
            m_Out += "<line class=\"grid\" x1=\"" + Coordinate(kLeft) + "\" x2=\"" + Coordinate(kRight) + "\" y1=\"" +
                     yText + "\" y2=\"" + yText + "\"/><text x=\"" + Coordinate(kLeft - 6) + "\" y=\"" +
                     Coordinate(y(static_cast<double>(step)) + 3.5) + "\" text-anchor=\"end\">" + Grouped(step) +
                     "</text>\n";
        }
        for (std::size_t i = 0; i < counts.size(); ++i) {
            if (counts[i] == 0) continue;
            const double top = y(static_cast<double>(counts[i]));
            m_Out += "<rect class=\"bar\" x=\"" + Coordinate(kLeft + slot * static_cast<double>(i) + slot * 0.1) +
                     "\" y=\"" + Coordinate(top) + "\" width=\"" + Coordinate(std::max(slot * 0.8, 0.3)) +
                     "\" height=\"" + Coordinate(kBottom - top) + "\"><title>" + titles[i] + ": " + Grouped(counts[i]) +
                     (counts[i] == 1 ? " alarm" : " alarms") + "</title></rect>\n";
        }
        for (std::size_t t = 0; t < ticks.size(); ++t) {
            const auto& [at, text] = ticks[t];
            const std::string x = Coordinate(kLeft + slot * (static_cast<double>(at) + 0.5));
            // The first and the last label stay within the chart.
            const char* anchor = ticks.size() == 1 ? "middle" : t == 0 ? "start" : t + 1 == ticks.size() ? "end" : "middle";
            m_Out += "<line class=\"axis\" x1=\"" + x + "\" x2=\"" + x + "\" y1=\"" + Coordinate(kBottom) + "\" y2=\"" +
                     Coordinate(kBottom + 4) + "\"/><text x=\"" + x + "\" y=\"" + Coordinate(kBottom + 16) +
                     "\" text-anchor=\"" + anchor + "\">" + text + "</text>\n";
        }
        m_Out += "<line class=\"axis\" x1=\"" + Coordinate(kLeft) + "\" x2=\"" + Coordinate(kRight) + "\" y1=\"" +
                 Coordinate(kBottom) + "\" y2=\"" + Coordinate(kBottom) + "\"/>\n</svg>\n";
        m_Out += "<details><summary>The numbers of the chart</summary>\n<table id=\"" + table + "\">\n<caption>";
        m_Out += label;
        m_Out += "</caption>\n<thead><tr><th scope=\"col\" class=\"when\">";
        m_Out += what;
        m_Out += "</th><th scope=\"col\" class=\"num\">Alarms</th></tr></thead>\n<tbody>\n";
        for (std::size_t i = 0; i < counts.size(); ++i) {
            m_Out += "<tr><td>" + titles[i] + "</td><td class=\"num\">" + Grouped(counts[i]) + "</td></tr>\n";
        }
        m_Out += "</tbody>\n</table>\n</details>\n";
    }

    // The alarms of each hour of the period; past the chart's bars, of each
    // day, and past that of runs of days.
    void OverThePeriod() {
        const std::uint64_t hours = m_Figures.Hours();
        std::int64_t bucketHours = 1;
        EventTime first = m_Figures.firstHour;
        if (hours > m_Limits.chartBars) {
            first = FloorTo(m_Figures.firstHour, kSecondsPerDay);
            const auto days = static_cast<std::uint64_t>((m_Figures.lastHour - first) / kSecondsPerDay + 1);
            bucketHours = 24 * static_cast<std::int64_t>((days + m_Limits.chartBars - 1) / m_Limits.chartBars);
        }
        const std::int64_t bucket = bucketHours * alarms::kHourSeconds;
        const auto bars = static_cast<std::size_t>((m_Figures.lastHour - first) / bucket + 1);
        std::vector<std::uint64_t> counts(bars, 0);
        for (const alarms::HourAlarms& hour : m_Figures.hourly) {
            counts[static_cast<std::size_t>((hour.start - first) / bucket)] += hour.alarms;
        }
        std::vector<std::string> titles;
        titles.reserve(bars);
        for (std::size_t i = 0; i < bars; ++i) {
            const EventTime start = first + static_cast<EventTime>(i) * bucket;
            if (bucketHours == 1) {
                const std::string end = When(start + bucket);
                titles.push_back(When(start) + " to " + end.substr(end.find(' ') + 1));
            } else if (bucketHours == 24) {
                titles.push_back(When(start).substr(0, 10));
            } else {
                titles.push_back(When(start).substr(0, 10) + " to " + When(start + bucket - kSecondsPerDay).substr(0, 10));
            }
        }
        std::vector<std::pair<std::size_t, std::string>> ticks;
        const std::size_t tickCount = std::min<std::size_t>(bars, 6);
        for (std::size_t t = 0; t < tickCount; ++t) {
            const std::size_t at = tickCount == 1 ? 0 : t * (bars - 1) / (tickCount - 1);
            const std::string when = When(first + static_cast<EventTime>(at) * bucket);
            ticks.emplace_back(at, bucketHours == 1 ? when.substr(5) : when.substr(0, 10));
        }
        const std::string unit = bucketHours == 1 ? "hour" : bucketHours == 24 ? "day" : std::to_string(bucketHours / 24) + " days";
        m_Out += "<h3>Alarms over the period</h3>\n";
        BarChart("alarm-rate-chart", "Alarms in each " + unit + " of the period", unit, counts, titles, ticks);
        m_Out += "<p class=\"note\">Each bar: the alarms of one " + unit + " (" + Grouped(bars) +
                 " bars). The chart draws at most " + Grouped(m_Limits.chartBars) +
                 " bars: one an hour up to that many hours, else one a day, else one for each run of days. The "
                 "counts of every hour are in the kpi output (tavrix-report --format kpi).</p>\n";
    }

    void ByHourOfDay() {
        std::vector<std::uint64_t> counts(m_Figures.byHourOfDay.begin(), m_Figures.byHourOfDay.end());
        std::vector<std::string> titles;
        std::vector<std::pair<std::size_t, std::string>> ticks;
        for (std::size_t h = 0; h < 24; ++h) {
            char text[32];
            std::snprintf(text, sizeof text, "%02zu:00 to %02zu:59", h, h);
            titles.emplace_back(text);
            if (h % 3 == 0) ticks.emplace_back(h, std::string(text, 5));
        }
        m_Out += "<h3>Alarms by hour of day</h3>\n";
        BarChart("alarm-hour-chart", "Alarms by hour of day over the whole period", "hour of day", counts, titles, ticks);
    }

    void NameCell(std::uint32_t tag) {
        m_Out += "<td class=\"name\"><div class=\"nm\">";
        AppendHtmlName(m_Out, m_Table.Records()[tag].m_TagName, m_Encoding);
        m_Out += "</div></td>";
    }

    void Cut(std::size_t shown, std::size_t count, std::string_view what) {
        if (shown == count) return;
        m_Out += "<p class=\"note\">The first " + Grouped(shown) + " of " + Grouped(count) + " ";
        m_Out += what;
        m_Out += "; all of them: tavrix-report --format kpi.</p>\n";
    }

    void Floods() {
        const auto& floods = m_Figures.floods;
        m_Out += "<h3>Floods</h3>\n<p>A flood starts at a 10-minute interval with more than " +
                 Grouped(m_Settings.floodStart) + " alarms and ends at the first interval with fewer than " +
                 Grouped(m_Settings.floodEnd) + ": <strong>" + Grouped(floods.size()) +
                 (floods.size() == 1 ? " flood" : " floods") + "</strong>, " + Grouped(m_Figures.floodIntervals) +
                 " intervals in flood.</p>\n";
        if (floods.empty()) return;
        m_Out += "<table id=\"floods\">\n<caption>Floods, in order, with their top tags</caption>\n<thead><tr>"
                 "<th scope=\"col\" class=\"rank\">#</th><th scope=\"col\" class=\"when\">Start</th>"
                 "<th scope=\"col\" class=\"when\">End</th><th scope=\"col\" class=\"num\">Intervals</th>"
                 "<th scope=\"col\" class=\"num\">Alarms</th><th scope=\"col\" class=\"num\">Peak</th>"
                 "<th scope=\"col\">Top tags (alarms)</th>";
        if (m_FloodLike != nullptr) m_Out += "<th scope=\"col\" class=\"like\">Like an earlier flood</th>";
        m_Out += "</tr></thead>\n<tbody>\n";
        const std::size_t shown = std::min(floods.size(), m_Limits.listRows);
        for (std::size_t i = 0; i < shown; ++i) {
            const alarms::Flood& flood = floods[i];
            m_Out += "<tr><td class=\"rank\">" + std::to_string(i + 1) + "</td><td>" + When(flood.start) + "</td><td>" +
                     When(flood.end) + "</td><td class=\"num\">" + Grouped(flood.intervals) + "</td><td class=\"num\">" +
                     Grouped(flood.alarms) + "</td><td class=\"num\">" + Grouped(flood.peak) + "</td><td class=\"name\">";
            for (const alarms::TagAlarms& tag : flood.top) {
                m_Out += "<div class=\"nm\">";
                AppendHtmlName(m_Out, m_Table.Records()[tag.tag].m_TagName, m_Encoding);
                m_Out += " (" + Grouped(tag.alarms) + ")</div>";
            }
            m_Out += "</td>";
            if (m_FloodLike != nullptr) FloodLikeCell(i);
            m_Out += "</tr>\n";
        }
        m_Out += "</tbody>\n</table>\n";
        Cut(shown, floods.size(), "floods, in order");
    }

    // "like flood N (Jaccard x)", N as the # column numbers the floods.
    void FloodLikeCell(std::size_t flood) {
        const std::optional<alarms::FloodLike>& like =
            flood < m_FloodLike->size() ? (*m_FloodLike)[flood].like : std::optional<alarms::FloodLike>();
        m_Out += "<td class=\"like\">";
        m_Out += like ? "like flood " + std::to_string(like->flood + 1) + " (Jaccard " + Fixed(like->jaccard, 2) + ")"
                      : std::string("\u2013");
        m_Out += "</td>";
    }

    void Chattering() {
        const auto& tags = m_Figures.chattering;
        m_Out += "<h3>Chattering tags</h3>\n<p>Tags with at least " + Grouped(m_Settings.chatter) +
                 " alarms within 60 seconds: <strong>" + Grouped(tags.size()) + (tags.size() == 1 ? " tag" : " tags") +
                 "</strong>.</p>\n";
        if (tags.empty()) return;
        m_Out += "<table id=\"chattering-tags\">\n<caption>Chattering tags, most alarms within 60 seconds first"
                 "</caption>\n<thead><tr><th scope=\"col\" class=\"rank\">#</th><th scope=\"col\">Tag</th>"
                 "<th scope=\"col\" class=\"num\">Most in 60 s</th><th scope=\"col\" class=\"num\">Alarms</th>"
                 "</tr></thead>\n<tbody>\n";
        const std::size_t shown = std::min(tags.size(), m_Limits.listRows);
        for (std::size_t i = 0; i < shown; ++i) {
            m_Out += "<tr><td class=\"rank\">" + std::to_string(i + 1) + "</td>";
            NameCell(tags[i].tag);
            m_Out += "<td class=\"num\">" + Grouped(tags[i].mostIn60s) + "</td><td class=\"num\">" +
                     Grouped(tags[i].alarms) + "</td></tr>\n";
        }
        m_Out += "</tbody>\n</table>\n";
        Cut(shown, tags.size(), "chattering tags, most alarms within 60 seconds first");
    }

    void Episodes(std::string_view id, std::string_view title, const std::string& explanation,
                  const std::deque<alarms::Episode>& episodes, bool withEnd) {
        m_Out += "<h3>";
        m_Out += title;
        m_Out += "</h3>\n<p>" + explanation + " <strong>" + Grouped(episodes.size()) + "</strong>.</p>\n";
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
        for (std::size_t i = 0; i < shown; ++i) {
            const alarms::Episode& episode = episodes[i];
            m_Out += "<tr><td class=\"rank\">" + std::to_string(i + 1) + "</td>";
            NameCell(episode.tag);
            m_Out += "<td>" + Moment(episode.start) + "</td>";
            if (withEnd) {
                m_Out += "<td>" + (episode.End() ? Moment(*episode.End()) : std::string("still open")) +
                         "</td><td class=\"num\">" + Fixed(static_cast<double>(episode.Seconds()) / 3600.0, 2) + "</td>";
            } else {
                m_Out += "<td class=\"num\">" + Duration(episode.Seconds()) + "</td>";
            }
            m_Out += "</tr>\n";
        }
        m_Out += "</tbody>\n</table>\n";
        Cut(shown, episodes.size(), "of them, by start");
    }

    void Fact(std::string_view label, const std::string& value) {
        m_Out += "<tr><th scope=\"row\">";
        m_Out += label;
        m_Out += "</th><td>" + value + "</td></tr>\n";
    }

    void Acknowledgement() {
        const auto seconds = [](const std::optional<std::int64_t>& value) {
            return value ? Grouped(static_cast<std::uint64_t>(*value)) + " s" +
                               (*value >= 60 ? " (" + Duration(*value) + ")" : std::string())
                         : std::string("\u2013");
        };
        m_Out += "<h3>Acknowledgement</h3>\n<table class=\"facts\" id=\"acknowledgement\">\n<caption>The alarms' "
                 "acknowledgement and its delay</caption>\n";
        Fact("Alarms", Grouped(m_Figures.alarms));
        Fact("Acknowledged", Grouped(m_Figures.acknowledged));
        Fact("Not acknowledged", Grouped(m_Figures.unacknowledged));
        Fact("Median delay", seconds(m_Figures.medianAckSeconds));
        Fact("90th percentile of the delay", seconds(m_Figures.p90AckSeconds));
        m_Out += "</table>\n";
    }

    void Counted() {
        m_Out += "<p class=\"note\" id=\"alarm-definitions\"><strong>How these figures are counted.</strong> An alarm "
                 "is an ACTIVE event. An event's time is its line's first 19 characters when they read "
                 "YYYY-MM-DD HH:MM:SS, YYYY-MM-DDTHH:MM:SS or DD.MM.YYYY HH:MM:SS with a real date and a time of "
                 "00:00:00 to 23:59:59, as wall-clock time without a zone; other events are untimed and count only "
                 "in the tag tables. The timed events of all folders are ordered by time, equal times in the order "
                 "read; result files bring no times. The period runs from the start of the 10-minute interval "
                 "(aligned to minute 00, 10, ... 50) of the first timed event, or of --from, to the end of the one "
                 "of the last, or of the second before --to, empty intervals included. A flood starts at an "
                 "interval with more than " + Grouped(m_Settings.floodStart) +
                 " alarms and ends at the first later one with fewer than " + Grouped(m_Settings.floodEnd) +
                 ", which is not part of it, or at the end of the period; its top tags are the 5 with the most "
                 "alarms in it. A tag chatters when " + Grouped(m_Settings.chatter) +
                 " or more of its alarms lie within [t, t + 60 s) for one of its alarm times t. An episode of a tag "
                 "begins with an alarm while it is not in alarm and ends at its next INACTIVE; it is stale when "
                 "longer than " + HoursText(m_Settings.staleHours) +
                 " hours, an open one measured to the last timed event, and standing when still open at the end. "
                 "An alarm is acknowledged by the tag's first ACKNOWLEDGED after it and before its next alarm; "
                 "median and 90th percentile are nearest rank (the \u2308p\u00B7n\u2309-th smallest delay). "
                 "The chart over the period and the tables above show at most " + Grouped(m_Limits.chartBars) +
                 " bars and " + Grouped(m_Limits.listRows) + " rows each.</p>\n";
    }

    const TagTable& m_Table;
    const AlarmFigures& m_Figures;
    const AlarmSettings& m_Settings;
    const AlarmSectionLimits& m_Limits;
    const formats::NameEncoding* m_Encoding;
    const alarms::Outliers* m_Outliers;
    const std::vector<alarms::FloodTagSet>* m_FloodLike;
    std::string m_Out;
};

}  // namespace

std::string FormatAlarmSection(const TagTable& table, const AlarmFigures& figures, const AlarmSettings& settings,
                               const AlarmSectionLimits& limits, const formats::NameEncoding* encoding,
                               const alarms::Outliers* outliers, const std::vector<alarms::FloodTagSet>* floodLike) {
    return Section(table, figures, settings, limits, encoding, outliers, floodLike).Build();
}

}  // namespace tavrix::report
