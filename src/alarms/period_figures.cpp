// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#include "alarms/period_figures.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "threads/run_parts.h"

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

constexpr EventTime kNone = std::numeric_limits<EventTime>::min();

// The counts of a key that never goes down (an interval's or a clock hour's
// start) over one slice of the timeline. The first and the last key may go on
// in the slices before and after: they are kept open; every other is folded
// as it ends.
struct Runs {
    struct Run {
        EventTime key = kNone;
        std::uint64_t count = 0;
    };
    Run first;    // the slice's first key, once a second one has begun
    Run current;  // the key being counted
    template <class Fold>
    void Begin(EventTime key, const Fold& fold) {
        if (current.key != kNone) {
            if (first.key == kNone) {
                first = current;
            } else {
                fold(current);
            }
        }
        current = Run{key, 0};
    }
    void AppendOpen(std::vector<Run>& open) const {
        if (first.key != kNone) open.push_back(first);
        if (current.key != kNone) open.push_back(current);
    }
};

// The open runs of all the slices in order, equal keys added up, each folded once.
template <class Fold>
void FoldOpen(const std::vector<Runs::Run>& open, const Fold& fold) {
    for (std::size_t i = 0; i < open.size();) {
        Runs::Run run = open[i];
        for (++i; i < open.size() && open[i].key == run.key; ++i) run.count += open[i].count;
        fold(run);
    }
}

// Per tag, a slice's events walked as if the tag had no open episode where
// the slice begins; what the walk would change if one were open is kept
// apart: the episode that the slice's first inactive event ends and whether
// an acknowledgement came before that event. Stale and fleeting counts of
// the episodes after it are the slice's own.
struct SliceTag {
    EventTime since = kNone;       // the open episode's start where the slice ends
    EventTime firstEnd = kNone;    // the time of the slice's first inactive event of the tag
    EventTime firstSince = kNone;  // the start of the episode that firstEnd ended, if one was open
    std::uint32_t fleeting = 0;    // fleeting episodes ended after firstEnd (fewer than the events)
    bool acknowledged = false;     // since's episode has been acknowledged
    bool ackedBeforeEnd = false;   // an acknowledgement before firstEnd (or in the slice, without one)
    bool firstFleeting = false;    // firstSince's episode was fleeting
    bool Open() const { return since != kNone; }
};
static_assert(sizeof(SliceTag) == 32);

// The days of `period` and the counting of a stale episode into them: one
// counts, per day from `firstDay`, the episodes whose stale days (those of
// (start + S, end]) begin there minus those whose stale days ended the day before.
struct PeriodDays {
    EventTime firstDay = 0;
    std::size_t days = 0;
    explicit PeriodDays(const Period& period)
        : firstDay(FloorTo(period.start, kSecondsPerDay)),
          days(static_cast<std::size_t>((FloorTo(period.end - 1, kSecondsPerDay) - firstDay) / kSecondsPerDay + 1)) {}
    std::size_t DayOf(EventTime time) const {
        return static_cast<std::size_t>((FloorTo(time, kSecondsPerDay) - firstDay) / kSecondsPerDay);
    }
    void EpisodeEnds(EventTime start, EventTime end, std::int64_t staleSeconds, std::vector<std::int64_t>& stale) const {
        if (end - start <= staleSeconds) return;
        ++stale[DayOf(start + staleSeconds)];
        --stale[DayOf(end) + 1];
    }
};

struct DayCount {
    std::uint64_t alarms = 0;
    std::uint64_t peak = 0;
};

// What one slice of the timeline gives: its days' alarms and peaks of the
// intervals within it, its hours over 30, its longest silence and, with the
// episodes, its tags and stale days.
struct Slice {
    std::vector<DayCount> days;
    Runs intervals;
    Runs hours;
    std::uint64_t busyHours = 0;
    EventTime firstTime = kNone;
    EventTime lastTime = kNone;
    Silence longest;  // the earliest longest gap between two of its events
    std::vector<SliceTag> tags;
    std::vector<std::int64_t> staleDays;
};

// One walk over `events` (a slice of the period's timeline in time order).
template <bool kEpisodes>
void WalkSlice(const PeriodDays& calendar, std::span<const TimedEvent> events, const PeriodSettings& settings,
               Slice& out) {
    out.days.assign(calendar.days, DayCount{});
    if constexpr (kEpisodes) out.staleDays.assign(calendar.days + 1, 0);
    if (events.empty()) return;
    out.firstTime = events.front().time;
    out.lastTime = events.back().time;
    out.longest = Silence{out.firstTime, out.firstTime};
    const auto foldInterval = [&](const Runs::Run& run) {
        DayCount& day = out.days[calendar.DayOf(run.key)];
        day.alarms += run.count;
        day.peak = std::max(day.peak, run.count);
    };
    const auto foldHour = [&](const Runs::Run& run) {
        if (run.count > kBusyHour) ++out.busyHours;
    };
    EventTime intervalEnd = kNone;
    EventTime hourEnd = kNone;
    EventTime previous = out.firstTime;
    std::int64_t longest = 0;
    const std::uint64_t fleetingSeconds = settings.fleetingSeconds;
    for (const TimedEvent& event : events) {
        const EventTime time = event.time;
        if (time - previous > longest) {
            longest = time - previous;
            out.longest = Silence{previous, time};
        }
        previous = time;
        if (event.kind == kActive) {
            if (time >= intervalEnd) {
                const EventTime interval = FloorTo(time, kIntervalSeconds);
                intervalEnd = interval + kIntervalSeconds;
                out.intervals.Begin(interval, foldInterval);
                if (time >= hourEnd) {
                    const EventTime hour = FloorTo(time, kHourSeconds);
                    hourEnd = hour + kHourSeconds;
                    out.hours.Begin(hour, foldHour);
                }
            }
            ++out.intervals.current.count;
            ++out.hours.current.count;
        }
        if constexpr (kEpisodes) {
            if (event.tag >= out.tags.size()) out.tags.resize(std::size_t{event.tag} + 1);
            SliceTag& tag = out.tags[event.tag];
            switch (event.kind) {
                case kActive:
                    if (!tag.Open()) {
                        tag.since = time;
                        tag.acknowledged = false;
                    }
                    break;
                case kInactive:
                    if (tag.firstEnd == kNone) {
                        tag.firstEnd = time;
                        if (tag.Open()) {
                            tag.firstSince = tag.since;
                            tag.firstFleeting =
                                !tag.acknowledged && static_cast<std::uint64_t>(time - tag.since) <= fleetingSeconds;
                        }
                    } else if (tag.Open()) {
                        if (!tag.acknowledged && static_cast<std::uint64_t>(time - tag.since) <= fleetingSeconds) {
                            ++tag.fleeting;
                        }
                        calendar.EpisodeEnds(tag.since, time, settings.staleSeconds, out.staleDays);
                    }
                    tag.since = kNone;
                    break;
                case kAcknowledged:
                    if (tag.firstEnd == kNone) tag.ackedBeforeEnd = true;
                    if (tag.Open()) tag.acknowledged = true;
                    break;
                default:
                    throw std::invalid_argument("a timed event of no known kind");
            }
        }
    }
}

// The slices of `events` walked on up to `threads` threads, one a thread.
// With the episodes each slice holds 32 bytes a tag up to the greatest it
// meets: no more slices than the events have events a tag, so that millions
// of tags of an event or two each are one slice, not one a thread.
template <bool kEpisodes>
std::vector<Slice> WalkSlices(const PeriodDays& calendar, std::span<const TimedEvent> events,
                              const PeriodSettings& settings, unsigned threads) {
    std::size_t parts = threads::ThreadsFor(events.size(), threads, 16);
    if (kEpisodes && parts > 1) {
        std::vector<std::uint32_t> greatest(parts, 0);
        threads::RunParts(parts, [&](std::size_t part) {
            std::uint32_t most = 0;
            for (std::size_t i = events.size() * part / parts; i < events.size() * (part + 1) / parts; ++i) {
                most = std::max(most, events[i].tag);
            }
            greatest[part] = most;
        });
        const std::size_t tags = std::size_t{*std::max_element(greatest.begin(), greatest.end())} + 1;
        parts = std::max<std::size_t>(1, std::min(parts, events.size() / tags));
    }
    std::vector<Slice> slices(parts);
    threads::RunParts(parts, [&](std::size_t part) {
        const std::size_t from = events.size() * part / parts;
        const std::size_t to = events.size() * (part + 1) / parts;
        WalkSlice<kEpisodes>(calendar, events.subspan(from, to - from), settings, slices[part]);
    });
    return slices;
}

// The days, busy hours and longest silence of the slices together.
struct Counted {
    std::vector<DayFigures> daily;
    std::uint64_t busyHours = 0;
    Silence longest;
};

Counted CountSlices(const Period& period, const PeriodDays& calendar, const std::vector<Slice>& slices) {
    Counted out;
    out.daily.reserve(calendar.days);
    for (std::size_t d = 0; d < calendar.days; ++d) {
        const EventTime day = calendar.firstDay + static_cast<EventTime>(d) * kSecondsPerDay;
        const EventTime from = std::max(period.start, day);
        const EventTime to = std::min(period.end, day + kSecondsPerDay);
        out.daily.push_back(DayFigures{day, static_cast<std::uint64_t>((to - from) / kIntervalSeconds), 0, 0});
    }
    std::vector<Runs::Run> openIntervals;
    std::vector<Runs::Run> openHours;
    for (const Slice& slice : slices) {
        for (std::size_t d = 0; d < calendar.days; ++d) {
            out.daily[d].alarms += slice.days[d].alarms;
            out.daily[d].peak = std::max(out.daily[d].peak, slice.days[d].peak);
        }
        out.busyHours += slice.busyHours;
        slice.intervals.AppendOpen(openIntervals);
        slice.hours.AppendOpen(openHours);
    }
    FoldOpen(openIntervals, [&](const Runs::Run& run) {
        DayFigures& day = out.daily[calendar.DayOf(run.key)];
        day.alarms += run.count;
        day.peak = std::max(day.peak, run.count);
    });
    FoldOpen(openHours, [&](const Runs::Run& run) {
        if (run.count > kBusyHour) ++out.busyHours;
    });

    // The period's start to the first event, each event to the next, the
    // last to the period's end: the earliest of the longest, slice by slice.
    EventTime last = kNone;
    for (const Slice& slice : slices) {
        if (slice.firstTime == kNone) continue;
        if (last == kNone) {
            out.longest = Silence{period.start, slice.firstTime};
        } else if (slice.firstTime - last > out.longest.Seconds()) {
            out.longest = Silence{last, slice.firstTime};
        }
        if (slice.longest.Seconds() > out.longest.Seconds()) out.longest = slice.longest;
        last = slice.lastTime;
    }
    if (last == kNone) {
        out.longest = Silence{period.start, period.end};
    } else if (period.end - last > out.longest.Seconds()) {
        out.longest = Silence{last, period.end};
    }
    return out;
}

// The fleeting tags and the stale days of the slices: each tag's slices in
// order, from no open episode before the first, on up to `threads` threads
// by ranges of tags. An open episode ends, for being stale, at `lastTime`.
void JoinEpisodes(const PeriodDays& calendar, const std::vector<Slice>& slices, EventTime lastTime,
                  const PeriodSettings& settings, unsigned threads, PeriodFigures& out) {
    std::size_t tags = 0;
    for (const Slice& slice : slices) tags = std::max(tags, slice.tags.size());
    std::vector<std::uint32_t> fleeting(tags, 0);
    const std::size_t parts = threads::ThreadsFor(std::uint64_t{tags} * slices.size(), threads, 16);
    std::vector<std::vector<std::int64_t>> staleDays(parts);
    threads::RunParts(parts, [&](std::size_t part) {
        std::vector<std::int64_t>& stale = staleDays[part];
        stale.assign(calendar.days + 1, 0);
        for (std::size_t t = tags * part / parts; t < tags * (part + 1) / parts; ++t) {
            EventTime since = kNone;
            bool acknowledged = false;
            std::uint32_t count = 0;
            for (const Slice& slice : slices) {
                if (t >= slice.tags.size()) continue;
                const SliceTag& tag = slice.tags[t];
                if (tag.firstEnd == kNone) {  // no episode ends here
                    if (since != kNone) {
                        acknowledged = acknowledged || tag.ackedBeforeEnd;
                    } else {
                        since = tag.since;
                        acknowledged = tag.acknowledged;
                    }
                    continue;
                }
                if (since != kNone) {
                    const bool acked = acknowledged || tag.ackedBeforeEnd;
                    if (!acked && static_cast<std::uint64_t>(tag.firstEnd - since) <= settings.fleetingSeconds) ++count;
                    calendar.EpisodeEnds(since, tag.firstEnd, settings.staleSeconds, stale);
                } else if (tag.firstSince != kNone) {
                    if (tag.firstFleeting) ++count;
                    calendar.EpisodeEnds(tag.firstSince, tag.firstEnd, settings.staleSeconds, stale);
                }
                count += tag.fleeting;
                since = tag.since;
                acknowledged = tag.acknowledged;
            }
            if (since != kNone) calendar.EpisodeEnds(since, lastTime, settings.staleSeconds, stale);
            fleeting[t] = count;
        }
    });

    for (std::size_t tag = 0; tag < tags; ++tag) {
        if (fleeting[tag] == 0) continue;
        out.fleeting.push_back(FleetingTag{static_cast<std::uint32_t>(tag), fleeting[tag]});
        out.fleetingEpisodes += fleeting[tag];
    }
    std::stable_sort(out.fleeting.begin(), out.fleeting.end(),
                     [](const FleetingTag& a, const FleetingTag& b) { return a.episodes > b.episodes; });

    std::vector<std::int64_t> stale(calendar.days + 1, 0);
    for (const Slice& slice : slices) {
        for (std::size_t d = 0; d < slice.staleDays.size(); ++d) stale[d] += slice.staleDays[d];
    }
    for (const std::vector<std::int64_t>& part : staleDays) {
        for (std::size_t d = 0; d < part.size(); ++d) stale[d] += part[d];
    }
    std::int64_t running = 0;
    std::int64_t most = 0;
    for (std::size_t day = 0; day < calendar.days; ++day) {
        running += stale[day];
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

DaysAndSilence DailyFiguresAndSilence(const Period& period, std::span<const TimedEvent> events, unsigned threads) {
    CheckWithin(period, events);
    const PeriodDays calendar(period);
    Counted counted = CountSlices(period, calendar, WalkSlices<false>(calendar, events, PeriodSettings{}, threads));
    return DaysAndSilence{std::move(counted.daily), counted.longest};
}

std::vector<DayFigures> DailyFigures(const Period& period, std::span<const TimedEvent> events) {
    return DailyFiguresAndSilence(period, events).daily;
}

Silence LongestSilence(const Period& period, std::span<const TimedEvent> events) {
    return DailyFiguresAndSilence(period, events).longestSilence;
}

PeriodFigures ComputePeriodFigures(const std::optional<Period>& period, std::span<const TimedEvent> events,
                                   const PeriodSettings& settings, unsigned threads) {
    PeriodFigures figures;
    if (!period) {
        if (!events.empty()) throw std::invalid_argument("timed events without a period");
        return figures;
    }
    if (settings.staleSeconds < 0 || settings.fleetingSeconds < 1) {
        throw std::invalid_argument("a stale threshold below 0 or a fleeting one below 1 second");
    }
    CheckWithin(*period, events);
    const PeriodDays calendar(*period);
    const std::vector<Slice> slices = WalkSlices<true>(calendar, events, settings, threads);
    Counted counted = CountSlices(*period, calendar, slices);
    figures.daily = std::move(counted.daily);
    figures.longestSilence = counted.longest;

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
    figures.hoursOver30 = counted.busyHours;
    figures.percentHoursOver30 = static_cast<double>(counted.busyHours) / static_cast<double>(hours) * 100.0;

    JoinEpisodes(calendar, slices, events.empty() ? kNone : events.back().time, settings, threads, figures);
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
