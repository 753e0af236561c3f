// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#include "alarms/period_figures.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <type_traits>

namespace tavrix::alarms {

namespace {

constexpr std::uint64_t kBusyHour = 30;  // an hour with more alarms than this counts in hours_over_30

void CheckWithin(const Period& period, std::span<const TimedEvent> events) {
    if (period.end <= period.start || FloorTo(period.start, kIntervalSeconds) != period.start ||
        FloorTo(period.end, kIntervalSeconds) != period.end) {
        throw std::invalid_argument("a period that is not a run of whole intervals");
    }
    if (!events.empty() && (events.front().time < period.start || events.back().time >= period.end)) {
        throw std::invalid_argument("a timed event outside the period of its figures");
    }
}

// Per tag while walking the timeline: the start of its open episode, whether
// an acknowledgement of the tag came after that episode's alarm, and its
// fleeting episodes so far (fewer than its events, which are fewer than 2^32).
struct TagState {
    EventTime since = std::numeric_limits<EventTime>::min();
    std::uint32_t fleeting = 0;
    bool acknowledged = false;
    bool Open() const { return since != std::numeric_limits<EventTime>::min(); }
};
static_assert(sizeof(TagState) == 16);

// The episodes of `events` for the fleeting tags and the stale days: one walk
// in timeline order. A stale episode (end - start > S) is stale at the
// moments of (start + S, end], that is on each day from the one holding
// start + S to the one holding its end; `staleDays` counts, per day of the
// period from `firstDay`, the episodes whose stale days begin there minus
// those whose stale days ended the day before.
void WalkEpisodes(const Period& period, std::span<const TimedEvent> events, const PeriodSettings& settings,
                  PeriodFigures& out) {
    std::size_t tags = 0;
    for (const TimedEvent& event : events) tags = std::max<std::size_t>(tags, std::size_t{event.tag} + 1);
    std::vector<TagState> state(tags);

    const EventTime firstDay = FloorTo(period.start, kSecondsPerDay);
    const auto days = static_cast<std::size_t>((FloorTo(period.end - 1, kSecondsPerDay) - firstDay) / kSecondsPerDay + 1);
    std::vector<std::int64_t> staleDays(days + 1, 0);
    const auto dayOf = [&](EventTime time) {
        return static_cast<std::size_t>((FloorTo(time, kSecondsPerDay) - firstDay) / kSecondsPerDay);
    };
    const auto episodeEnds = [&](EventTime start, EventTime end) {
        if (end - start <= settings.staleSeconds) return;
        ++staleDays[dayOf(start + settings.staleSeconds)];
        --staleDays[dayOf(end) + 1];
    };

    for (const TimedEvent& event : events) {
        TagState& tag = state[event.tag];
        switch (event.kind) {
            case kActive:
                if (!tag.Open()) {
                    tag.since = event.time;
                    tag.acknowledged = false;
                }
                break;
            case kInactive:
                if (!tag.Open()) break;
                if (!tag.acknowledged && static_cast<std::uint64_t>(event.time - tag.since) <= settings.fleetingSeconds) {
                    ++tag.fleeting;
                }
                episodeEnds(tag.since, event.time);
                tag.since = TagState{}.since;
                break;
            case kAcknowledged:
                if (tag.Open()) tag.acknowledged = true;
                break;
            default:
                throw std::invalid_argument("a timed event of no known kind");
        }
    }
    // An open episode ends, for being stale, at the last timed event.
    if (!events.empty()) {
        for (const TagState& tag : state) {
            if (tag.Open()) episodeEnds(tag.since, events.back().time);
        }
    }

    for (std::size_t tag = 0; tag < tags; ++tag) {
        if (state[tag].fleeting == 0) continue;
        out.fleeting.push_back(FleetingTag{static_cast<std::uint32_t>(tag), state[tag].fleeting});
        out.fleetingEpisodes += state[tag].fleeting;
    }
    std::stable_sort(out.fleeting.begin(), out.fleeting.end(),
                     [](const FleetingTag& a, const FleetingTag& b) { return a.episodes > b.episodes; });

    std::int64_t running = 0;
    std::int64_t most = 0;
    for (std::size_t day = 0; day < days; ++day) {
        running += staleDays[day];
        most = std::max(most, running);
    }
    out.staleMostInADay = static_cast<std::uint64_t>(most);
}

}  // namespace

std::optional<Period> PeriodOf(const AlarmFigures& figures) {
    if (!figures.hasPeriod) return std::nullopt;
    return Period{figures.periodStart, figures.periodEnd};
}

PeriodSettings PeriodSettingsOf(const AlarmSettings& settings) {
    PeriodSettings out;
    out.staleSeconds = settings.staleHours.FloorSeconds();
    out.fleetingSeconds = settings.fleetingSeconds;
    return out;
}

std::vector<DayFigures> DailyFigures(const Period& period, std::span<const TimedEvent> events) {
    CheckWithin(period, events);
    std::vector<DayFigures> days;
    for (EventTime day = FloorTo(period.start, kSecondsPerDay); day < period.end; day += kSecondsPerDay) {
        const EventTime from = std::max(period.start, day);
        const EventTime to = std::min(period.end, day + kSecondsPerDay);
        days.push_back(DayFigures{day, static_cast<std::uint64_t>((to - from) / kIntervalSeconds), 0, 0});
    }
    // The events are in time order: an interval ends where a time reaches its end.
    const EventTime firstDay = days.front().date;
    DayFigures* day = nullptr;
    EventTime intervalEnd = std::numeric_limits<EventTime>::min();
    std::uint64_t inInterval = 0;
    for (const TimedEvent& event : events) {
        if (event.kind != kActive) continue;
        if (event.time >= intervalEnd) {
            const EventTime interval = FloorTo(event.time, kIntervalSeconds);
            intervalEnd = interval + kIntervalSeconds;
            inInterval = 0;
            day = &days[static_cast<std::size_t>((FloorTo(interval, kSecondsPerDay) - firstDay) / kSecondsPerDay)];
        }
        ++day->alarms;
        day->peak = std::max(day->peak, ++inInterval);
    }
    return days;
}

Silence LongestSilence(const Period& period, std::span<const TimedEvent> events) {
    CheckWithin(period, events);
    Silence longest{period.start, events.empty() ? period.end : events.front().time};
    const auto consider = [&](EventTime start, EventTime end) {
        if (end - start > longest.Seconds()) longest = Silence{start, end};
    };
    for (std::size_t i = 1; i < events.size(); ++i) consider(events[i - 1].time, events[i].time);
    if (!events.empty()) consider(events.back().time, period.end);
    return longest;
}

PeriodFigures ComputePeriodFigures(const std::optional<Period>& period, std::span<const TimedEvent> events,
                                   const PeriodSettings& settings) {
    PeriodFigures figures;
    if (!period) {
        if (!events.empty()) throw std::invalid_argument("timed events without a period");
        return figures;
    }
    if (settings.staleSeconds < 0 || settings.fleetingSeconds < 1) {
        throw std::invalid_argument("a stale threshold below 0 or a fleeting one below 1 second");
    }
    figures.daily = DailyFigures(*period, events);
    figures.longestSilence = LongestSilence(*period, events);

    std::uint64_t alarms = 0;
    std::uint64_t wholeDays = 0;
    double averages = 0.0;
    std::uint64_t peaks = 0;
    for (const DayFigures& day : figures.daily) {
        alarms += day.alarms;
        if (day.intervals != kIntervalsPerDay) continue;
        ++wholeDays;
        averages += day.AveragePer10Min();
        peaks += day.peak;
    }
    if (wholeDays != 0) {
        figures.dailyAveragePer10Min = averages / static_cast<double>(wholeDays);
        figures.dailyPeakMean = static_cast<double>(peaks) / static_cast<double>(wholeDays);
    }
    figures.averagePerDay =
        static_cast<double>(kIntervalsPerDay) * static_cast<double>(alarms) / static_cast<double>(period->Intervals());

    // The clock hours of `hourly`: from the one holding the period's start to
    // the one holding its last second.
    const EventTime firstHour = FloorTo(period->start, kHourSeconds);
    const auto hours = static_cast<std::uint64_t>((FloorTo(period->end - 1, kHourSeconds) - firstHour) / kHourSeconds + 1);
    std::uint64_t busy = 0;
    EventTime hourEnd = std::numeric_limits<EventTime>::min();
    std::uint64_t inHour = 0;
    for (const TimedEvent& event : events) {
        if (event.kind != kActive) continue;
        if (event.time >= hourEnd) {
            hourEnd = FloorTo(event.time, kHourSeconds) + kHourSeconds;
            inHour = 0;
        }
        if (++inHour == kBusyHour + 1) ++busy;
    }
    figures.hoursOver30 = busy;
    figures.percentHoursOver30 = static_cast<double>(busy) / static_cast<double>(hours) * 100.0;

    WalkEpisodes(*period, events, settings, figures);
    return figures;
}

void OrderFleeting(std::vector<FleetingTag>& fleeting, const std::vector<std::uint32_t>* order) {
    if (order == nullptr) return;
    std::stable_sort(fleeting.begin(), fleeting.end(), [order](const FleetingTag& a, const FleetingTag& b) {
        if (a.episodes != b.episodes) return a.episodes > b.episodes;
        return (*order)[a.tag] < (*order)[b.tag];
    });
}

std::vector<MarkedFigure> MarkFigures(const AlarmFigures& figures, const PeriodFigures& period,
                                      const AlarmSettings& settings) {
    std::vector<MarkedFigure> rows;
    if (!figures.hasPeriod || !period.averagePerDay) return rows;
    // Within the first limit, the second, or neither; `below`: strictly.
    const auto judge = [](double figure, double first, double second, bool below) {
        const auto meets = [&](double limit) { return below ? figure < limit : figure <= limit; };
        return meets(first) ? Mark::Within : meets(second) ? Mark::Manageable : Mark::Above;
    };
    const auto add = [&](Benchmark benchmark, double figure, Mark mark) {
        rows.push_back(MarkedFigure{benchmark, figure, mark});
    };
    const auto verdictOf = [&](Benchmark benchmark) {
        for (const Verdict& verdict : figures.verdicts) {
            if (verdict.benchmark == benchmark) return verdict;
        }
        throw std::logic_error("a verdict that ComputeAlarmFigures did not make");
    };
    const auto was = [](const Verdict& verdict) { return verdict.within ? Mark::Within : Mark::Above; };
    const bool floodStartIsTen = settings.floodStart == 10;
    const bool floodIsTenFive = floodStartIsTen && settings.floodEnd == 5;

    add(Benchmark::AveragePerDay, *period.averagePerDay, judge(*period.averagePerDay, 150.0, 300.0, false));
    const Verdict acceptable = verdictOf(Benchmark::AveragePer10MinAcceptable);
    const Verdict manageable = verdictOf(Benchmark::AveragePer10MinManageable);
    add(Benchmark::AveragePer10MinAcceptable, acceptable.figure,
        acceptable.within ? Mark::Within : manageable.within ? Mark::Manageable : Mark::Above);
    const double perHour = *figures.AveragePerHour();
    add(Benchmark::AveragePerHour, perHour, judge(perHour, 6.0, 12.0, false));
    add(Benchmark::Peak10Min, static_cast<double>(figures.peakAlarms), was(verdictOf(Benchmark::Peak10Min)));
    add(Benchmark::HoursOver30, *period.percentHoursOver30, judge(*period.percentHoursOver30, 1.0, 1.0, true));
    const Verdict over = verdictOf(Benchmark::IntervalsOverThreshold);
    add(Benchmark::IntervalsOverThreshold, over.figure, floodStartIsTen ? was(over) : Mark::NotJudged);
    const Verdict flood = verdictOf(Benchmark::TimeInFlood);
    add(Benchmark::TimeInFlood, flood.figure, floodIsTenFive ? was(flood) : Mark::NotJudged);
    const Verdict chattering = verdictOf(Benchmark::Chattering);
    add(Benchmark::Chattering, chattering.figure, settings.chatter == 3 ? was(chattering) : Mark::NotJudged);
    const auto staleDay = static_cast<double>(period.staleMostInADay.value_or(0));
    const bool dayIsStandard = settings.staleHours.whole == 24 && settings.staleHours.billionths == 0;
    add(Benchmark::StaleOnAnyDay, staleDay, dayIsStandard ? judge(staleDay, 5.0, 5.0, true) : Mark::NotJudged);
    const auto fleeting = static_cast<double>(period.fleetingEpisodes);
    add(Benchmark::Fleeting, fleeting, judge(fleeting, 0.0, 0.0, false));
    for (const Verdict& verdict : figures.verdicts) {
        if (verdict.benchmark == Benchmark::Top10Share) add(Benchmark::Top10Share, verdict.figure, was(verdict));
    }
    return rows;
}

HandoutOrders OrderForHandout(const AlarmFigures& figures, std::size_t busiest) {
    HandoutOrders orders;
    const std::vector<Flood>& floods = figures.floods;
    orders.floodsBySize.resize(floods.size());
    for (std::size_t i = 0; i < floods.size(); ++i) orders.floodsBySize[i] = i;
    // The floods are in order of start already: a stable sort keeps it for ties.
    std::stable_sort(orders.floodsBySize.begin(), orders.floodsBySize.end(),
                     [&](std::size_t a, std::size_t b) { return floods[a].alarms > floods[b].alarms; });
    for (const Flood& flood : floods) {
        const EventTime day = FloorTo(flood.start, kSecondsPerDay);
        if (orders.floodsPerDay.empty() || orders.floodsPerDay.back().date != day) {
            orders.floodsPerDay.push_back(FloodDay{day, 0, 0});
        }
        ++orders.floodsPerDay.back().floods;
        orders.floodsPerDay.back().alarms += flood.alarms;
    }
    orders.busiestHours = figures.hourly;
    std::stable_sort(orders.busiestHours.begin(), orders.busiestHours.end(),
                     [](const HourAlarms& a, const HourAlarms& b) { return a.alarms > b.alarms; });
    if (orders.busiestHours.size() > busiest) orders.busiestHours.resize(busiest);
    return orders;
}

}  // namespace tavrix::alarms
