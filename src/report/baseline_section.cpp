// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#include "report/baseline_section.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

#include "line/event_time.h"
#include "report/daily_scatter.h"
#include "report/html_chart.h"
#include "report/html_text.h"
#include "report/number_text.h"

namespace tavrix::report {

namespace {

using alarms::AlarmFigures;
using alarms::Benchmark;
using alarms::TagChange;
using alarms::TagComparison;

// 31 as "31", 27.5 as "27.5": up to four decimals, without trailing zeros.
std::string Short(double value) {
    std::string text = FixedText(value, 4);
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') text.pop_back();
    return text;
}


// The verdict of `benchmark` among a period's, if it was judged.
const alarms::Verdict* VerdictOf(const AlarmFigures& figures, Benchmark benchmark) {
    for (const alarms::Verdict& verdict : figures.verdicts) {
        if (verdict.benchmark == benchmark) return &verdict;
    }
    return nullptr;
}

// One figure of both periods: its value in each (nothing where the period
// has none), as shown, and the benchmark it is judged by, if any.
struct FigureRow {
    std::string label;
    std::optional<double> baseline;
    std::optional<double> current;
    std::function<std::string(double)> text;
    std::optional<Benchmark> benchmark;
    std::string baselineNote;  // shown after the value, such as its count
    std::string currentNote;
};

class Section {
public:
    Section(const TagTable& table, const AlarmFigures& current, const alarms::TimeRange& currentRange,
            const alarms::DayByDay& currentDays, const BaselinePeriod& baseline, const BaselineSectionLimits& limits,
            const formats::NameEncoding* encoding)
        : m_Table(table), m_Current(current), m_CurrentRange(currentRange), m_CurrentDays(currentDays),
          m_Baseline(baseline),
          m_Base(baseline.figures), m_Change(baseline.change), m_Limits(limits), m_Encoding(encoding) {}

    std::string Build() {
        m_Out += "<section id=\"baseline-comparison\">\n<h2>Compared with the baseline</h2>\n";
        Ranges();
        Figures();
        Tags();
        Charts();
        Scatter();
        Meaning();
        m_Out += "</section>\n";
        return std::move(m_Out);
    }

private:
    void Ranges() {
        const auto range = [&](std::string_view id, const alarms::TimeRange& r, double days) {
            m_Out += "<li id=\"";
            m_Out += id;
            m_Out += "\"><strong>";
            m_Out += id == "baseline-range" ? "Baseline" : "Current";
            m_Out += ":</strong> <span class=\"from\">" + WhenText(*r.from) + "</span> to <span class=\"to\">" +
                     WhenText(*r.to) + "</span> (<span class=\"days\">" + Short(days) + "</span> " +
                     (days == 1 ? "day" : "days") + ")</li>\n";
        };
        m_Out += "<ul class=\"meta\">\n";
        range("baseline-range", m_Baseline.range, m_Change.baselineDays);
        range("current-range", m_CurrentRange, m_Change.currentDays);
        m_Out += "</ul>\n<p>Each range runs from its start up to, not including, its end. Counts are compared per "
                 "day (the count divided by the range's days, not rounded); percentages, averages and delays as "
                 "they are.</p>\n";
    }

    std::string Mark(const AlarmFigures& figures, const std::optional<Benchmark>& benchmark) {
        if (!benchmark) return "<td class=\"kind\">\u2013</td>";
        const alarms::Verdict* verdict = VerdictOf(figures, *benchmark);
        if (verdict == nullptr) return "<td class=\"kind\">\u2013</td>";
        return verdict->within ? "<td class=\"kind\">within</td>" : "<td class=\"kind\"><strong>above</strong></td>";
    }

    void Row(const FigureRow& row) {
        const auto value = [&](const std::optional<double>& x, const std::string& note) {
            return "<td class=\"num\">" + (x ? row.text(*x) + note : std::string("\u2013")) + "</td>";
        };
        m_Out += "<tr><td>" + row.label + "</td>" + value(row.baseline, row.baselineNote) +
                 Mark(m_Base, row.benchmark) + value(row.current, row.currentNote) + Mark(m_Current, row.benchmark);
        if (row.baseline && row.current) {
            const double difference = *row.current - *row.baseline;
            // Every figure here is better lower.
            const char* way = *row.current < *row.baseline   ? "<span class=\"way\">\u25BC better</span>"
                              : *row.current > *row.baseline ? "<span class=\"way\"><strong>\u25B2 worse</strong></span>"
                                                             : "<span class=\"way\">= same</span>";
            std::string text = row.text(std::fabs(difference));
            m_Out += "<td class=\"num\">" + std::string(difference < 0 ? "-" : "+") + text + " " + way + "</td>";
        } else {
            m_Out += "<td class=\"num\">\u2013</td>";
        }
        m_Out += "</tr>\n";
    }

    void Figures() {
        const auto fixed2 = [](double x) { return FixedText(x, 2); };
        const auto percent = [](double x) { return FixedText(x, 2) + "\u00A0%"; };
        const auto whole = [](double x) { return GroupedNumber(static_cast<std::uint64_t>(x)); };
        const auto seconds = [](double x) { return GroupedNumber(static_cast<std::uint64_t>(x)) + " s"; };
        const auto count = [](std::uint64_t n) { return " (" + GroupedNumber(n) + ")"; };
        const auto number = [](std::uint64_t n) { return static_cast<double>(n); };
        const auto delay = [](const std::optional<std::int64_t>& s) {
            return s ? std::optional<double>(static_cast<double>(*s)) : std::nullopt;
        };
        const AlarmFigures& b = m_Base;
        const AlarmFigures& c = m_Current;
        const std::vector<FigureRow> rows = {
            {"Alarms per day", m_Change.alarms.baseline, m_Change.alarms.current, fixed2, {}, count(b.alarms),
             count(c.alarms)},
            {"Timed events per day", m_Change.timedEvents.baseline, m_Change.timedEvents.current, fixed2, {},
             count(b.timedEvents), count(c.timedEvents)},
            {"Average alarms per 10 minutes (about 1 or fewer)", b.AveragePer10Min(), c.AveragePer10Min(), fixed2,
             Benchmark::AveragePer10MinAcceptable, {}, {}},
            {"Average alarms per 10 minutes (about 2 or fewer)", b.AveragePer10Min(), c.AveragePer10Min(), fixed2,
             Benchmark::AveragePer10MinManageable, {}, {}},
            {"Average alarms per hour", b.AveragePerHour(), c.AveragePerHour(), fixed2, Benchmark::AveragePerHour, {},
             {}},
            {"Most alarms in one 10-minute interval", b.hasPeriod ? std::optional(number(b.peakAlarms)) : std::nullopt,
             c.hasPeriod ? std::optional(number(c.peakAlarms)) : std::nullopt, whole, Benchmark::Peak10Min, {}, {}},
            {"10-minute intervals over the flood start", b.PercentIntervalsOverThreshold(),
             c.PercentIntervalsOverThreshold(), percent, Benchmark::IntervalsOverThreshold,
             count(b.intervalsOverThreshold), count(c.intervalsOverThreshold)},
            {"Time in flood", b.PercentTimeInFlood(), c.PercentTimeInFlood(), percent, Benchmark::TimeInFlood, {}, {}},
            {"Floods per day", m_Change.floods.baseline, m_Change.floods.current, fixed2, {}, count(b.floods.size()),
             count(c.floods.size())},
            {"Intervals in flood per day", m_Change.floodIntervals.baseline, m_Change.floodIntervals.current, fixed2,
             {}, count(b.floodIntervals), count(c.floodIntervals)},
            {"Chattering tags", number(b.chattering.size()), number(c.chattering.size()), whole,
             Benchmark::Chattering, {}, {}},
            {"Stale alarms per day", m_Change.stale.baseline, m_Change.stale.current, fixed2, Benchmark::Stale,
             count(b.stale.size()), count(c.stale.size())},
            {"Standing alarms at the end", number(b.standing.size()), number(c.standing.size()), whole, {}, {}, {}},
            {"Alarms not acknowledged per day", m_Change.unacknowledged.baseline, m_Change.unacknowledged.current,
             fixed2, {}, count(b.unacknowledged), count(c.unacknowledged)},
            {"Median acknowledgement delay", delay(b.medianAckSeconds), delay(c.medianAckSeconds), seconds, {}, {}, {}},
            {"90th percentile of the delay", delay(b.p90AckSeconds), delay(c.p90AckSeconds), seconds, {}, {}, {}},
            {"Share of all ACTIVE events made by the 10 most frequent tags", b.top10SharePercent, c.top10SharePercent,
             percent, Benchmark::Top10Share, {}, {}},
        };
        m_Out += "<div class=\"scroll\">\n<table id=\"baseline-figures\">\n<caption>The figures of the Alarm rate "
                 "section in both periods, with each period's benchmark mark</caption>\n<thead><tr>"
                 "<th scope=\"col\">Figure</th><th scope=\"col\" class=\"num\">Baseline</th>"
                 "<th scope=\"col\" class=\"kind\">Mark</th><th scope=\"col\" class=\"num\">Current</th>"
                 "<th scope=\"col\" class=\"kind\">Mark</th><th scope=\"col\" class=\"num\">Change</th>"
                 "</tr></thead>\n<tbody>\n";
        for (const FigureRow& row : rows) Row(row);
        m_Out += "</tbody>\n</table>\n</div>\n<p class=\"note\">A count per day has the period's count in "
                 "brackets. Mark: within, the figure meets its benchmark in that period; above, it does not (the "
                 "benchmarks of the Alarm rate section). Change: current minus baseline; for every figure here "
                 "lower is better, so \u25BC better is a fall and \u25B2 worse a rise.</p>\n";
    }

    void NameCell(std::uint32_t tag) {
        m_Out += "<td class=\"name\"><div class=\"nm\">";
        AppendHtmlName(m_Out, m_Table.Records()[tag].m_TagName, m_Encoding);
        m_Out += "</div></td>";
    }

    static std::string PValue(double p) { return p < 0.0001 ? "&lt; 0.0001" : FixedText(p, 4); }

    // The tags of `shown`, with both periods' alarms, their rates per day and their test.
    void TagTableOf(std::string_view id, std::string_view caption, const std::vector<const TagComparison*>& shown) {
        m_Out += "<div class=\"scroll\">\n<table id=\"";
        m_Out += id;
        m_Out += "\" class=\"list\">\n<caption>";
        m_Out += caption;
        m_Out += "</caption>\n<thead><tr><th scope=\"col\" class=\"rank\">#</th><th scope=\"col\">Tag</th>"
                 "<th scope=\"col\" class=\"num\">Before</th><th scope=\"col\" class=\"num\">Now</th>"
                 "<th scope=\"col\" class=\"num\">Before per day</th><th scope=\"col\" class=\"num\">Now per day</th>"
                 "<th scope=\"col\" class=\"num\">Change per day</th><th scope=\"col\" class=\"num\">p-value</th>"
                 "<th scope=\"col\" class=\"kind\">Significant</th></tr></thead>\n<tbody>\n";
        for (std::size_t i = 0; i < shown.size(); ++i) {
            const TagComparison& tag = *shown[i];
            m_Out += "<tr><td class=\"rank\">" + std::to_string(i + 1) + "</td>";
            NameCell(tag.tag);
            m_Out += "<td class=\"num\">" + GroupedNumber(tag.baseline) + "</td><td class=\"num\">" +
                     GroupedNumber(tag.current) + "</td><td class=\"num\">" + FixedText(tag.baselinePerDay, 2) +
                     "</td><td class=\"num\">" + FixedText(tag.currentPerDay, 2) + "</td><td class=\"num\">" +
                     (tag.changePerDay < 0 ? "-" : "+") + FixedText(std::fabs(tag.changePerDay), 2) +
                     "</td><td class=\"num\">" + PValue(tag.pValue) + "</td>" +
                     (tag.significant ? "<td class=\"kind\"><strong>yes</strong></td>" : "<td class=\"kind\">no</td>") +
                     "</tr>\n";
        }
        m_Out += "</tbody>\n</table>\n</div>\n";
    }

    void Tags() {
        // The comparison lists the tags by the size of their change: the
        // first that fell are those that fell most.
        std::vector<const TagComparison*> improved, worsened, added, gone;
        std::size_t fell = 0, rose = 0;
        for (const TagComparison& tag : m_Change.tags) {
            if (tag.changePerDay < 0 && fell++ < m_Limits.tagRows) improved.push_back(&tag);
            if (tag.changePerDay > 0 && rose++ < m_Limits.tagRows) worsened.push_back(&tag);
        }
        std::size_t newCount = 0, goneCount = 0;
        for (const TagComparison& tag : m_Change.tags) {
            if (tag.status == TagChange::New && newCount++ < m_Limits.listRows) added.push_back(&tag);
            if (tag.status == TagChange::Gone && goneCount++ < m_Limits.listRows) gone.push_back(&tag);
        }
        const auto list = [&](std::string_view id, std::string_view title, std::string_view what, std::size_t count,
                              const std::vector<const TagComparison*>& shown, std::string_view order) {
            m_Out += "<h3>";
            m_Out += title;
            m_Out += "</h3>\n<p>";
            m_Out += what;
            m_Out += ": <strong>" + GroupedNumber(count) + (count == 1 ? " tag" : " tags") + "</strong>.</p>\n";
            if (count == 0) return;
            TagTableOf(id, std::string(title) + ", " + std::string(order), shown);
            if (shown.size() < count) {
                m_Out += "<p class=\"note\">The first " + GroupedNumber(shown.size()) + " of " + GroupedNumber(count) +
                         "; all of them: tavrix-report --format kpi.</p>\n";
            }
        };
        const std::string order = "the greatest change per day first";
        list("baseline-improved", "Tags that improved most", "Tags with fewer alarms per day than in the baseline",
             fell, improved, order);
        list("baseline-worsened", "Tags that worsened most", "Tags with more alarms per day than in the baseline",
             rose, worsened, order);
        list("baseline-new", "New tags", "Tags with alarms now and none in the baseline", newCount, added, order);
        list("baseline-gone", "Gone tags", "Tags with alarms in the baseline and none now", goneCount, gone, order);
    }

    // The alarms of each bucket of `figures`' period, from `first`.
    static std::vector<std::uint64_t> Buckets(const AlarmFigures& figures, EventTime first, std::int64_t bucket) {
        if (!figures.hasPeriod) return {};
        std::vector<std::uint64_t> counts(static_cast<std::size_t>((figures.lastHour - first) / bucket + 1), 0);
        for (const alarms::HourAlarms& hour : figures.hourly) {
            counts[static_cast<std::size_t>((hour.start - first) / bucket)] += hour.alarms;
        }
        return counts;
    }

    // `slots` bars wide (those of the longer period) and `most` high, so that
    // both periods' charts have one scale of time and of alarms.
    void Chart(std::string_view id, std::string_view label, EventTime first, std::int64_t bucket,
               const std::vector<std::uint64_t>& counts, std::size_t slots, std::uint64_t most, const std::string& unit) {
        constexpr double kLeft = 64, kRight = 740, kTop = 12, kBottom = 200, kWidth = 760, kHeight = 236;
        m_Out += "<h4>";
        m_Out += label;
        m_Out += "</h4>\n";
        if (counts.empty()) {
            m_Out += "<p>No timed event in this range.</p>\n";
            return;
        }
        const std::vector<std::uint64_t> steps = AxisTicks(std::max<std::uint64_t>(1, most));
        const double top = static_cast<double>(steps.back());
        const double slot = (kRight - kLeft) / static_cast<double>(slots);
        const auto y = [&](double count) { return kBottom - count / top * (kBottom - kTop); };
        const std::uint64_t highest = *std::max_element(counts.begin(), counts.end());
        const std::string title = std::string(id) + "-title";
        const std::string desc = std::string(id) + "-desc";
        m_Out += "<svg class=\"pareto\" id=\"";
        m_Out += id;
        m_Out += "\" xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " + ChartCoordinate(kWidth) + " " +
                 ChartCoordinate(kHeight) + "\" role=\"img\" aria-labelledby=\"" + title + "\" aria-describedby=\"" + desc +
                 "\">\n<title id=\"" + title + "\">";
        m_Out += label;
        m_Out += "</title>\n<desc id=\"" + desc + "\">Bars: the alarms of each " + unit + ", " +
                 GroupedNumber(counts.size()) + " bars, on an axis from 0 to " + GroupedNumber(steps.back()) +
                 ", the same for both periods, and as wide as the longer period; the highest bar holds " + GroupedNumber(highest) +
                 (highest == 1 ? " alarm" : " alarms") + ".</desc>\n";
        AppendGridLines(m_Out, steps, top, kLeft, kRight, kTop, kBottom);
        for (std::size_t i = 0; i < counts.size(); ++i) {
            if (counts[i] == 0) continue;
            const double barTop = y(static_cast<double>(counts[i]));
            const EventTime start = first + static_cast<EventTime>(i) * bucket;
            m_Out += "<rect class=\"bar\" x=\"" + ChartCoordinate(kLeft + slot * static_cast<double>(i) + slot * 0.1) +
                     "\" y=\"" + ChartCoordinate(barTop) + "\" width=\"" + ChartCoordinate(std::max(slot * 0.8, 0.3)) +
                     "\" height=\"" + ChartCoordinate(kBottom - barTop) + "\"><title>" + WhenText(start) + ": " +
                     GroupedNumber(counts[i]) + (counts[i] == 1 ? " alarm" : " alarms") + "</title></rect>\n";
        }
        const std::size_t tickCount = std::min<std::size_t>(counts.size(), 5);
        for (std::size_t t = 0; t < tickCount; ++t) {
            const std::size_t at = tickCount == 1 ? 0 : t * (counts.size() - 1) / (tickCount - 1);
            const std::string x = ChartCoordinate(kLeft + slot * (static_cast<double>(at) + 0.5));
            const std::string when = WhenText(first + static_cast<EventTime>(at) * bucket);
            const char* anchor = tickCount == 1 ? "middle" : t == 0 ? "start" : t + 1 == tickCount ? "end" : "middle";
            m_Out += "<line class=\"axis\" x1=\"" + x + "\" x2=\"" + x + "\" y1=\"" + ChartCoordinate(kBottom) + "\" y2=\"" +
                     ChartCoordinate(kBottom + 4) + "\"/><text x=\"" + x + "\" y=\"" + ChartCoordinate(kBottom + 16) +
                     "\" text-anchor=\"" + anchor + "\">" + (bucket == alarms::kHourSeconds ? when.substr(5) : when.substr(0, 10)) +
                     "</text>\n";
        }
        m_Out += "<line class=\"axis\" x1=\"" + ChartCoordinate(kLeft) + "\" x2=\"" + ChartCoordinate(kRight) + "\" y1=\"" +
                 ChartCoordinate(kBottom) + "\" y2=\"" + ChartCoordinate(kBottom) + "\"/>\n</svg>\n";
    }

    // Both periods by hour, or by day (or runs of days) when either holds
    // more hours than the chart's bars; one axis for both.
    void Charts() {
        const std::uint64_t hours = std::max(m_Base.Hours(), m_Current.Hours());
        std::int64_t bucket = alarms::kHourSeconds;
        const auto start = [&](const AlarmFigures& f) {
            return bucket == alarms::kHourSeconds ? f.firstHour : FloorTo(f.firstHour, kSecondsPerDay);
        };
        if (hours > m_Limits.chartBars) {
            std::uint64_t days = 0;
            for (const AlarmFigures* f : {&m_Base, &m_Current}) {
                if (f->hasPeriod) {
                    days = std::max<std::uint64_t>(
                        days, static_cast<std::uint64_t>((f->lastHour - FloorTo(f->firstHour, kSecondsPerDay)) /
                                                             kSecondsPerDay + 1));
                }
            }
            bucket = kSecondsPerDay * static_cast<std::int64_t>((days + m_Limits.chartBars - 1) / m_Limits.chartBars);
        }
        const std::vector<std::uint64_t> before = Buckets(m_Base, start(m_Base), bucket);
        const std::vector<std::uint64_t> now = Buckets(m_Current, start(m_Current), bucket);
        std::uint64_t most = 0;
        for (const std::uint64_t n : before) most = std::max(most, n);
        for (const std::uint64_t n : now) most = std::max(most, n);
        const std::string unit = bucket == alarms::kHourSeconds ? "hour"
                                 : bucket == kSecondsPerDay     ? "day"
                                                                : std::to_string(bucket / kSecondsPerDay) + " days";
        m_Out += "<h3>Alarms in each " + unit + ", both periods on one scale</h3>\n<div class=\"chart\">\n";
        const std::size_t slots = std::max(before.size(), now.size());
        Chart("baseline-chart-before", "Baseline: alarms in each " + unit, start(m_Base), bucket, before, slots, most,
              unit);
        Chart("baseline-chart-now", "Current: alarms in each " + unit, start(m_Current), bucket, now, slots, most, unit);
        m_Out += "</div>\n<p class=\"note\">Both charts share their axes: bars of the same height are the same "
                 "number of alarms, and the same width of chart the same length of time, from each period's start. "
                 "The counts of every hour are in the kpi output (tavrix-report --format kpi).</p>\n";
    }

    // The EEMUA 191 scatter of both periods' whole days, the baseline first.
    void Scatter() {
        const ScatterSeries series[] = {{"Baseline", m_Baseline.days.daily}, {"Current", m_CurrentDays.daily}};
        const ScatterText text{
            .id = "baseline",
            .attribute = "data-period",
            .series = "period",
            .column = "Period",
            .heading = "Day by day, both periods (EEMUA 191)",
            .title = "Each whole day of the baseline and of the current range: its average alarms per 10 minutes "
                     "against its busiest 10 minutes",
            .caption = "Each whole day of the baseline, then of the current range",
            .none = "Neither range holds a whole day (144 intervals of 10 minutes), so there is no daily scatter.",
            .note = "One mark a whole day of each range (all 144 of its intervals in the range's period), as in the "
                    "daily means; a first or last day cut by the range is left out. EEMUA 191 reads a day's average "
                    "as its steady load and its busiest 10 minutes as its upset load: the days of a calmer period "
                    "lie lower and further left.",
        };
        AppendDailyScatter(m_Out, series, text, m_Encoding);
    }

    void Meaning() {
        m_Out += "<p id=\"baseline-significant\"><strong>Significant</strong> means that a change this large would "
                 "happen by chance less than once in 20 times if the tag's alarm rate had stayed the same; a tag with "
                 "fewer than 5 alarms in both periods together is never marked.</p>\n<p class=\"note\" "
                 "id=\"baseline-definitions\">The p-value is the two-sided exact test of two Poisson rates: given the "
                 "tag's N alarms in both periods together, the chance, were its rate the same in both, of a split "
                 "between them at most as likely as the one seen (binomial with N trials of probability d<sub>C</sub> "
                 "/ (d<sub>B</sub> + d<sub>C</sub>), the periods' days). A tag is new with no alarm in the baseline, "
                 "gone with none now, unchanged when its rate per day is exactly the same. The tags are listed by "
                 "the size of their change per day, then in the order they first appeared in the baseline, then "
                 "now.</p>\n";
    }

    const TagTable& m_Table;
    const AlarmFigures& m_Current;
    const alarms::TimeRange& m_CurrentRange;
    const alarms::DayByDay& m_CurrentDays;
    const BaselinePeriod& m_Baseline;
    const AlarmFigures& m_Base;
    const alarms::BaselineComparison& m_Change;
    const BaselineSectionLimits& m_Limits;
    const formats::NameEncoding* m_Encoding;
    std::string m_Out;
};

}  // namespace

std::string FormatBaselineSection(const TagTable& table, const AlarmFigures& current,
                                  const alarms::TimeRange& currentRange, const alarms::DayByDay& currentDays,
                                  const BaselinePeriod& baseline, const BaselineSectionLimits& limits,
                                  const formats::NameEncoding* encoding) {
    return Section(table, current, currentRange, currentDays, baseline, limits, encoding).Build();
}

}  // namespace tavrix::report
