// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#include "alarms/alarm_figures.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <deque>
#include <limits>
#include <span>
#include <stdexcept>

#include "threads/run_parts.h"

#include <sys/mman.h>

namespace tavrix::alarms {

namespace {

constexpr EventTime kNoTime = std::numeric_limits<EventTime>::min();
// The passes over the timeline gain nothing from more threads than this.
constexpr unsigned kMostThreads = 16;

using Events = std::span<const TimedEvent>;

// The place of a tag in the order of ties: `order`'s, or its own position.
struct TieOrder {
    const std::vector<std::uint32_t>* order;
    std::uint32_t operator()(std::uint32_t tag) const { return order != nullptr ? (*order)[tag] : tag; }
};

// The nearest-rank percentiles numerators[q] / denominator of the values of
// all `lists` together (the ceil(p * n)-th smallest). Few values are
// gathered and selected; many are not gathered: a radix selection from the
// top bits, 16 a pass, each list counted on a thread of its own with
// counters of its own (512 kB a list).
template <class T>
std::array<std::optional<std::int64_t>, 2> NearestRanks(const std::vector<std::span<const T>>& lists,
                                                        std::array<std::uint64_t, 2> numerators,
                                                        std::uint64_t denominator) {
    std::uint64_t n = 0;
    for (const std::span<const T> list : lists) n += list.size();
    if (n == 0) return {};
    constexpr unsigned kBits = 16;
    constexpr std::size_t kBuckets = std::size_t{1} << kBits;
    constexpr int kWidth = static_cast<int>(sizeof(T) * 8);
    std::array<std::uint64_t, 2> wanted{};  // among the values that begin as prefix[q]
    for (std::size_t q = 0; q < 2; ++q) {
        wanted[q] = std::max<std::uint64_t>(1, (numerators[q] * n + denominator - 1) / denominator) - 1;
    }
    if (n < threads::kWorkForThreads) {
        std::vector<T> all;
        all.reserve(n);
        for (const std::span<const T> list : lists) all.insert(all.end(), list.begin(), list.end());
        std::array<std::optional<std::int64_t>, 2> ranks;
        for (std::size_t q = 0; q < 2; ++q) {
            const auto nth = all.begin() + static_cast<std::ptrdiff_t>(wanted[q]);
            std::nth_element(all.begin(), nth, all.end());
            ranks[q] = static_cast<std::int64_t>(*nth);
        }
        return ranks;
    }
    std::array<T, 2> prefix{};
    std::vector<std::vector<std::uint32_t>> counts(lists.size());
    for (int shift = kWidth - static_cast<int>(kBits); shift >= 0; shift -= static_cast<int>(kBits)) {
        const T high = shift + static_cast<int>(kBits) >= kWidth ? T{0} : static_cast<T>(~T{0} << (shift + kBits));
        threads::RunParts(lists.size(), [&](std::size_t l) {
            std::vector<std::uint32_t>& count = counts[l];
            count.assign(2 * kBuckets, 0);
            for (const T value : lists[l]) {
                const std::size_t digit = static_cast<std::size_t>(value >> shift) & (kBuckets - 1);
                count[digit] += (value & high) == prefix[0] ? 1 : 0;
                count[kBuckets + digit] += (value & high) == prefix[1] ? 1 : 0;
            }
        });
        for (std::size_t q = 0; q < 2; ++q) {
            for (std::size_t digit = 0;; ++digit) {
                std::uint64_t here = 0;
                for (const std::vector<std::uint32_t>& count : counts) here += count[q * kBuckets + digit];
                if (wanted[q] < here) {
                    prefix[q] = static_cast<T>(prefix[q] | static_cast<T>(digit) << shift);
                    break;
                }
                wanted[q] -= here;
            }
        }
    }
    return {static_cast<std::int64_t>(prefix[0]), static_cast<std::int64_t>(prefix[1])};
}

// Walks the 10-minute intervals of the period with alarms, in order, and
// keeps the rates and the floods (their top tags are counted afterwards).
// The empty intervals between two with alarms are not visited one by one:
// an empty interval ends any flood, as it has fewer alarms than floodEnd
// (at least 1).
class IntervalWalk {
public:
    IntervalWalk(const AlarmSettings& settings, AlarmFigures& figures) : m_Settings(settings), m_Figures(figures) {}

    // The interval starting at `start` with `alarms` alarms.
    void Interval(EventTime start, std::uint64_t alarms) {
        if (m_Running && start != m_Previous + kIntervalSeconds) EndFlood();
        m_Previous = start;
        if (alarms > m_Figures.peakAlarms) {
            m_Figures.peakAlarms = alarms;
            m_Figures.peakStart = start;
        }
        if (alarms > m_Settings.floodStart) ++m_Figures.intervalsOverThreshold;
        if (m_Running && alarms < m_Settings.floodEnd) EndFlood();
        if (!m_Running && alarms > m_Settings.floodStart) {
            m_Running = true;
            m_Flood = Flood{start, start, 0, 0, 0, {}};
        }
        if (!m_Running) return;
        ++m_Flood.intervals;
        m_Flood.alarms += alarms;
        m_Flood.peak = std::max(m_Flood.peak, alarms);
        m_Flood.end = start + kIntervalSeconds;
    }

    void Finish() {
        if (m_Running) EndFlood();
    }

private:
    // The running flood ends; its end is that of its last interval.
    void EndFlood() {
        m_Running = false;
        m_Figures.floodIntervals += m_Flood.intervals;
        m_Figures.floods.push_back(std::move(m_Flood));
    }

    const AlarmSettings& m_Settings;
    AlarmFigures& m_Figures;
    bool m_Running = false;
    EventTime m_Previous = kNoTime;
    Flood m_Flood{};
};

// The 10-minute intervals with alarms of a slice of the timeline and their
// alarms by hour. The first interval and hour of a slice may be the last of
// the slice before it: their counts add up.
struct RateChunk {
    std::vector<std::pair<EventTime, std::uint64_t>> intervals;  // start, alarms
    std::vector<HourAlarms> hourly;
    std::array<std::uint64_t, 24> byHourOfDay{};
};

// Counts the alarms of a slice into `out`, given its events in time order:
// a new interval or hour begins where a time reaches the end of the current
// one, so there is no division for the others.
class RateCounter {
public:
    explicit RateCounter(RateChunk& out) : m_Out(out) {}

    void Alarm(EventTime time) {
        if (time >= m_IntervalEnd) {
            if (m_IntervalAlarms != 0) m_Out.intervals.emplace_back(m_Interval, m_IntervalAlarms);
            m_Interval = FloorTo(time, kIntervalSeconds);
            m_IntervalEnd = m_Interval + kIntervalSeconds;
            m_IntervalAlarms = 0;
        }
        ++m_IntervalAlarms;
        if (time >= m_HourEnd) {
            const EventTime hour = FloorTo(time, kHourSeconds);
            m_HourEnd = hour + kHourSeconds;
            m_Out.hourly.push_back({hour, 0});
            m_HourOfDay = &m_Out.byHourOfDay[static_cast<std::size_t>(hour / kHourSeconds % 24)];
        }
        ++m_Out.hourly.back().alarms;
        ++*m_HourOfDay;
    }

    void Finish() {
        if (m_IntervalAlarms != 0) m_Out.intervals.emplace_back(m_Interval, m_IntervalAlarms);
    }

private:
    RateChunk& m_Out;
    EventTime m_Interval = kNoTime;
    EventTime m_IntervalEnd = kNoTime;
    std::uint64_t m_IntervalAlarms = 0;
    EventTime m_HourEnd = kNoTime;
    std::uint64_t* m_HourOfDay = nullptr;
};

// The 5 tags with the most alarms in the events [first, last), ties in
// table order. A short flood is counted here into `scratch` (one counter a
// tag, all zero again on return), keeping a list of the tags it touched, so
// that many floods do not each walk all tags; a long one in slices on up to
// `threads` threads, each with counters of its own.
std::vector<TagAlarms> TopTags(Events events, std::size_t first, std::size_t last,
                               std::vector<std::uint32_t>& scratch, unsigned threads, TieOrder rank) {
    const std::size_t tags = scratch.size();
    std::vector<TagAlarms> top;
    const std::size_t slices = threads::ThreadsFor(last - first, threads, kMostThreads);
    if (slices == 1) {
        std::vector<std::uint32_t> touched;
        for (std::size_t i = first; i < last; ++i) {
            if (events[i].kind == kActive && scratch.at(events[i].tag)++ == 0) touched.push_back(events[i].tag);
        }
        for (const std::uint32_t tag : touched) {
            top.push_back(TagAlarms{tag, scratch[tag]});
            scratch[tag] = 0;
        }
    } else {
        std::vector<std::vector<std::uint32_t>> counts(slices);
        threads::RunParts(slices, [&](std::size_t slice) {
            std::vector<std::uint32_t>& mine = counts[slice];
            mine.assign(tags, 0);
            const std::size_t from = first + (last - first) * slice / slices;
            const std::size_t to = first + (last - first) * (slice + 1) / slices;
            for (std::size_t i = from; i < to; ++i) {
                if (events[i].kind == kActive) ++mine.at(events[i].tag);
            }
        });
        for (std::size_t tag = 0; tag < tags; ++tag) {
            std::uint64_t alarms = 0;
            for (const std::vector<std::uint32_t>& slice : counts) alarms += slice[tag];
            if (alarms != 0) top.push_back(TagAlarms{static_cast<std::uint32_t>(tag), alarms});
        }
    }
    const auto before = [rank](const TagAlarms& a, const TagAlarms& b) {
        return a.alarms != b.alarms ? a.alarms > b.alarms : rank(a.tag) < rank(b.tag);
    };
    const std::size_t shown = std::min<std::size_t>(5, top.size());
    std::partial_sort(top.begin(), top.begin() + static_cast<std::ptrdiff_t>(shown), top.end(), before);
    top.resize(shown);
    return top;
}

// What one part of the tags gives, in blocks, so that a list of millions of
// episodes takes no more than its own size while it grows.
//
// Their arrays are reserved for the most they can hold (one an alarm) and
// come straight from the system (mmap): a page is only taken once written,
// and each array is given back whole once the figures' lists have taken it.
template <class T>
struct PageAllocator {
    using value_type = T;
    PageAllocator() = default;
    template <class U>
    PageAllocator(const PageAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) {
        return static_cast<T*>(threads::MapFreshPages(n * sizeof(T)));
    }
    void deallocate(T* place, std::size_t n) noexcept { munmap(place, n * sizeof(T)); }
    template <class U>
    bool operator==(const PageAllocator<U>&) const noexcept { return true; }
};

template <class T>
using PageVector = std::vector<T, PageAllocator<T>>;

struct TagShare {
    PageVector<Episode> stale;
    PageVector<Episode> standing;
    std::vector<ChatteringTag> chattering;
    // The acknowledgement delays, 4 bytes each where the events span less
    // than 2^30 seconds (then so does every delay), else 8.
    PageVector<std::uint32_t> narrowDelays;
    PageVector<std::uint64_t> wideDelays;
    std::uint64_t unacknowledged = 0;
};

// The events grouped by tag, each tag's in time order: tag t's are byTag[start[t]]
// to byTag[start[t + 1]], each its time after the first event's, times 4, plus
// its kind, so that a tag's events are read one after the other. A counting
// sort, in slices on threads, each with counters of its own (4 bytes a tag);
// the groups take 4 bytes an event (`Packed` 32 bits) where the events span
// less than 2^30 seconds (34 years), else 8.
template <class Packed>
struct TagGroups {
    std::vector<std::uint32_t> start;
    std::vector<Packed, UninitialisedAllocator<Packed>> byTag;
    EventTime origin = 0;
    static EventKind KindOf(Packed packed) { return static_cast<EventKind>(packed & 3); }
    EventTime TimeOf(Packed packed) const { return origin + static_cast<EventTime>(packed >> 2); }
};

// The same pass over the events (in time order) counts the rates of each
// slice into rates[slice].
template <class Packed>
TagGroups<Packed> GroupByTag(Events events, std::size_t tags, unsigned threads, std::vector<RateChunk>& rates) {
    const std::size_t slices = threads::ThreadsFor(events.size(), threads, kMostThreads);
    const auto sliceStart = [&](std::size_t slice) { return events.size() * slice / slices; };
    std::vector<std::vector<std::uint32_t>> next(slices);
    rates.assign(slices, RateChunk{});
    threads::RunParts(slices, [&](std::size_t slice) {
        std::vector<std::uint32_t>& counts = next[slice];
        counts.assign(tags, 0);
        RateCounter rate(rates[slice]);
        for (std::size_t i = sliceStart(slice); i < sliceStart(slice + 1); ++i) {
            if (events[i].tag >= tags) throw std::out_of_range("a timed event names a tag that the table does not hold");
            if (events[i].kind != kActive && events[i].kind != kInactive && events[i].kind != kAcknowledged) {
                throw std::invalid_argument("a timed event of no known kind");
            }
            ++counts[events[i].tag];
            if (events[i].kind == kActive) rate.Alarm(events[i].time);
        }
        rate.Finish();
    });
    TagGroups<Packed> groups;
    groups.start.assign(tags + 1, 0);
    std::uint32_t total = 0;
    for (std::size_t tag = 0; tag < tags; ++tag) {
        groups.start[tag] = total;
        for (std::vector<std::uint32_t>& counts : next) {
            const std::uint32_t count = counts[tag];
            counts[tag] = total;  // where this slice's events of the tag go
            total += count;
        }
    }
    groups.start[tags] = total;
    groups.byTag.resize(total);
    groups.origin = events.front().time;
    threads::RunParts(slices, [&](std::size_t slice) {
        std::vector<std::uint32_t>& at = next[slice];
        for (std::size_t i = sliceStart(slice); i < sliceStart(slice + 1); ++i) {
            const TimedEvent& event = events[i];
            groups.byTag[at[event.tag]++] = static_cast<Packed>(static_cast<Packed>(event.time - groups.origin) << 2 |
                                                                static_cast<Packed>(event.kind));
        }
    });
    return groups;
}

// Episodes, acknowledgements and chattering of the tags [first, last),
// each walked over its own events in time order.
template <class Packed>
void WalkTags(Events events, const TagGroups<Packed>& groups, std::size_t first, std::size_t last,
              const AlarmSettings& settings, TagShare& out) {
    using Groups = TagGroups<Packed>;
    const std::int64_t staleSeconds = settings.staleHours.FloorSeconds();
    const EventTime lastTime = events.back().time;
    const Packed* const byTag = groups.byTag.data();
    std::size_t alarmsHere = 0;
    for (std::uint32_t at = groups.start[first]; at < groups.start[last]; ++at) {
        alarmsHere += Groups::KindOf(byTag[at]) == kActive ? 1 : 0;
    }
    out.stale.reserve(alarmsHere);
    auto& delays = [&out]() -> auto& {
        if constexpr (sizeof(Packed) == 4) {
            return out.narrowDelays;
        } else {
            return out.wideDelays;
        }
    }();
    delays.reserve(alarmsHere);
    out.standing.reserve(std::min(alarmsHere, last - first));
    for (std::size_t tag = first; tag < last; ++tag) {
        const auto position = static_cast<std::uint32_t>(tag);
        EventTime episodeSince = kNoTime;
        EventTime waitingAlarm = kNoTime;
        std::uint64_t alarms = 0;
        std::uint64_t inWindow = 0;  // alarms in [time of `low`, time + 60 s)
        std::uint64_t most = 0;
        std::uint32_t low = groups.start[tag];
        for (std::uint32_t at = groups.start[tag]; at < groups.start[tag + 1]; ++at) {
            const EventTime time = groups.TimeOf(byTag[at]);
            switch (Groups::KindOf(byTag[at])) {
                case kActive:
                    ++alarms;
                    if (episodeSince == kNoTime) episodeSince = time;
                    if (waitingAlarm != kNoTime) ++out.unacknowledged;
                    waitingAlarm = time;
                    ++inWindow;
                    while (Groups::KindOf(byTag[low]) != kActive || time - groups.TimeOf(byTag[low]) >= 60) {
                        if (Groups::KindOf(byTag[low]) == kActive) --inWindow;
                        ++low;
                    }
                    most = std::max(most, inWindow);
                    break;
                case kInactive:
                    if (episodeSince == kNoTime) break;
                    if (time - episodeSince > staleSeconds) {
                        out.stale.push_back(Episode{episodeSince, time, position, false});
                    }
                    episodeSince = kNoTime;
                    break;
                default:  // kAcknowledged
                    if (waitingAlarm == kNoTime) break;
                    delays.push_back(static_cast<Packed>(time - waitingAlarm));
                    waitingAlarm = kNoTime;
                    break;
            }
        }
        if (waitingAlarm != kNoTime) ++out.unacknowledged;
        if (episodeSince != kNoTime) {
            out.standing.push_back(Episode{episodeSince, lastTime, position, true});
            if (lastTime - episodeSince > staleSeconds) out.stale.push_back(out.standing.back());
        }
        if (alarms != 0 && most >= settings.chatter) out.chattering.push_back(ChatteringTag{position, most, alarms});
    }
}

// The 10 largest ACTIVE counts of `table` over all of them, in percent.
std::optional<double> Top10SharePercent(const TagTable& table) {
    std::uint64_t all = 0;
    std::array<std::uint32_t, 10> largest{};  // descending
    for (const cTagName& record : table.Records()) {
        const auto active = static_cast<std::uint32_t>(record.m_ActiveEvents);
        all += active;
        if (active <= largest.back()) continue;
        std::size_t at = largest.size() - 1;
        for (; at > 0 && largest[at - 1] < active; --at) largest[at] = largest[at - 1];
        largest[at] = active;
    }
    if (all == 0) return std::nullopt;
    std::uint64_t top = 0;
    for (const std::uint32_t active : largest) top += active;
    return static_cast<double>(top) / static_cast<double>(all) * 100.0;
}

// Each figure against its benchmark; `below` for those that must be under it.
std::vector<Verdict> Judge(const AlarmFigures& figures) {
    std::vector<Verdict> verdicts;
    const auto judge = [&](Benchmark benchmark, double figure, double limit, bool below) {
        verdicts.push_back(Verdict{benchmark, figure, limit, below ? figure < limit : figure <= limit});
    };
    const double average = *figures.AveragePer10Min();
    judge(Benchmark::AveragePer10MinAcceptable, average, 1.0, false);
    judge(Benchmark::AveragePer10MinManageable, average, 2.0, false);
    judge(Benchmark::AveragePerHour, *figures.AveragePerHour(), 6.0, false);
    judge(Benchmark::Peak10Min, static_cast<double>(figures.peakAlarms), 10.0, false);
    judge(Benchmark::IntervalsOverThreshold, *figures.PercentIntervalsOverThreshold(), 1.0, true);
    judge(Benchmark::TimeInFlood, *figures.PercentTimeInFlood(), 1.0, true);
    judge(Benchmark::Chattering, static_cast<double>(figures.chattering.size()), 0.0, false);
    judge(Benchmark::Stale, static_cast<double>(figures.stale.size()), 5.0, true);
    if (figures.top10SharePercent) judge(Benchmark::Top10Share, *figures.top10SharePercent, 5.0, false);
    return verdicts;
}

}  // namespace

std::int64_t Hours::FloorSeconds() const {
    return static_cast<std::int64_t>(whole) * kHourSeconds +
           static_cast<std::int64_t>(static_cast<std::uint64_t>(billionths) * kHourSeconds / 1000000000);
}

std::optional<double> AlarmFigures::AveragePer10Min() const {
    if (!hasPeriod) return std::nullopt;
    return static_cast<double>(alarms) / static_cast<double>(intervals);
}

std::optional<double> AlarmFigures::AveragePerHour() const {
    if (!hasPeriod) return std::nullopt;
    return 6.0 * static_cast<double>(alarms) / static_cast<double>(intervals);
}

std::optional<double> AlarmFigures::PercentIntervalsOverThreshold() const {
    if (!hasPeriod) return std::nullopt;
    return static_cast<double>(intervalsOverThreshold) / static_cast<double>(intervals) * 100.0;
}

std::optional<double> AlarmFigures::PercentTimeInFlood() const {
    if (!hasPeriod) return std::nullopt;
    return static_cast<double>(floodIntervals) / static_cast<double>(intervals) * 100.0;
}

std::uint64_t AlarmFigures::Hours() const {
    return hasPeriod ? static_cast<std::uint64_t>((lastHour - firstHour) / kHourSeconds + 1) : 0;
}

AlarmFigures ComputeAlarmFigures(const TagTable& table, std::span<const TimedEvent> events, std::uint64_t untimed,
                                 const AlarmSettings& settings, unsigned threads) {
    return ComputeAlarmFigures(FigureInput{events, table.size(), untimed, nullptr, &table, std::nullopt}, settings, threads);
}

AlarmFigures ComputeAlarmFigures(const FigureInput& input, const AlarmSettings& settings, unsigned threads) {
    const Events events = input.events;
    if (events.size() >= std::numeric_limits<std::uint32_t>::max()) {
        throw std::length_error("more timed events than the figures can take");
    }
    AlarmFigures figures;
    figures.timedEvents = events.size();
    figures.untimedEvents = input.untimed;
    if (input.counts != nullptr) figures.top10SharePercent = Top10SharePercent(*input.counts);
    if (events.empty() && !input.period) return figures;

    const TieOrder rank{input.order};
    const std::size_t tags = input.tags;
    figures.hasPeriod = true;
    if (input.period) {
        const Period& period = *input.period;
        if (period.end <= period.start || FloorTo(period.start, kIntervalSeconds) != period.start ||
            FloorTo(period.end, kIntervalSeconds) != period.end) {
            throw std::invalid_argument("a period that is not a run of whole intervals");
        }
        if (!events.empty() && (events.front().time < period.start || events.back().time >= period.end)) {
            throw std::invalid_argument("a timed event outside the period of its figures");
        }
        figures.periodStart = period.start;
        figures.periodEnd = period.end;
    } else {
        figures.periodStart = FloorTo(settings.range.from.value_or(events.front().time), kIntervalSeconds);
        figures.periodEnd =
            FloorTo(settings.range.to ? *settings.range.to - 1 : events.back().time, kIntervalSeconds) + kIntervalSeconds;
    }
    figures.intervals = static_cast<std::uint64_t>((figures.periodEnd - figures.periodStart) / kIntervalSeconds);
    figures.peakStart = figures.periodStart;
    figures.firstHour = FloorTo(figures.periodStart, kHourSeconds);
    figures.lastHour = FloorTo(figures.periodEnd - 1, kHourSeconds);
    if (events.empty()) {  // a source quiet over the whole report's period
        figures.verdicts = Judge(figures);
        return figures;
    }
    const EventTime firstTime = events.front().time;
    const EventTime lastTime = events.back().time;

    // The events grouped by tag, the rates counted in the same pass, in
    // slices on threads; then the tags' figures, in parts of about equal
    // events on threads.
    const std::size_t workers = threads::ThreadsFor(events.size(), threads, kMostThreads);
    std::vector<TagShare> parts(workers);
    std::vector<RateChunk> chunks;
    const auto walkTags = [&](auto packed) {
        using Packed = decltype(packed);
        const TagGroups<Packed> groups = GroupByTag<Packed>(events, tags, threads, chunks);
        std::vector<std::size_t> firstTag{0};
        for (std::size_t w = 1; w < workers; ++w) {
            const std::uint64_t wanted = groups.byTag.size() * w / workers;
            const auto at = std::lower_bound(groups.start.begin(), groups.start.end() - 1, wanted);
            firstTag.push_back(std::max(firstTag.back(), static_cast<std::size_t>(at - groups.start.begin())));
        }
        firstTag.push_back(tags);
        threads::RunParts(workers, [&](std::size_t w) {
            WalkTags(events, groups, firstTag[w], firstTag[w + 1], settings, parts[w]);
        });
    };
    if (lastTime - firstTime < (EventTime{1} << 30)) {
        walkTags(std::uint32_t{});
    } else {
        walkTags(std::uint64_t{});
    }

    // A slice's first interval and hour may go on from the slice before.
    IntervalWalk walk(settings, figures);
    std::pair<EventTime, std::uint64_t> open{kNoTime, 0};
    for (RateChunk& chunk : chunks) {
        for (const auto& interval : chunk.intervals) {
            if (interval.first == open.first) {
                open.second += interval.second;
                continue;
            }
            if (open.second != 0) walk.Interval(open.first, open.second);
            open = interval;
        }
        auto hour = chunk.hourly.begin();
        if (hour != chunk.hourly.end() && !figures.hourly.empty() && figures.hourly.back().start == hour->start) {
            figures.hourly.back().alarms += hour->alarms;
            ++hour;
        }
        figures.hourly.insert(figures.hourly.end(), hour, chunk.hourly.end());
        for (std::size_t h = 0; h < 24; ++h) figures.byHourOfDay[h] += chunk.byHourOfDay[h];
        chunk = RateChunk{};
    }
    if (open.second != 0) walk.Interval(open.first, open.second);
    walk.Finish();
    // A flood's intervals follow each other, so its events are one run of the timeline.
    const auto firstAt = [&](EventTime time) {
        return static_cast<std::size_t>(
            std::lower_bound(events.begin(), events.end(), time,
                             [](const TimedEvent& e, EventTime t) { return e.time < t; }) -
            events.begin());
    };
    // The short floods on threads, each with counters of its own; a long one
    // on threads by itself.
    std::vector<std::size_t> longFloods;
    for (std::size_t f = 0; f < figures.floods.size(); ++f) {
        const std::size_t length = firstAt(figures.floods[f].end) - firstAt(figures.floods[f].start);
        if (threads::ThreadsFor(length, threads, kMostThreads) > 1) longFloods.push_back(f);
    }
    std::atomic<std::size_t> nextFlood{0};
    threads::RunParts(std::min<std::size_t>(workers, figures.floods.size() - longFloods.size()),
                      [&](std::size_t) {
                          std::vector<std::uint32_t> scratch(tags, 0);
                          for (std::size_t f; (f = nextFlood.fetch_add(1)) < figures.floods.size();) {
                              Flood& flood = figures.floods[f];
                              const std::size_t first = firstAt(flood.start);
                              const std::size_t last = firstAt(flood.end);
                              if (threads::ThreadsFor(last - first, threads, kMostThreads) > 1) continue;
                              flood.top = TopTags(events, first, last, scratch, 1, rank);
                          }
                      });
    std::vector<std::uint32_t> scratch(longFloods.empty() ? 0 : tags, 0);
    for (const std::size_t f : longFloods) {
        Flood& flood = figures.floods[f];
        flood.top = TopTags(events, firstAt(flood.start), firstAt(flood.end), scratch, threads, rank);
    }
    for (const HourAlarms& hour : figures.hourly) figures.alarms += hour.alarms;

    // Each part's blocks are given back as they are taken, and the lists'
    // blocks take their place.
    const auto take = [](auto& from, auto& into) {
        into.insert(into.end(), from.begin(), from.end());
        std::remove_reference_t<decltype(from)>().swap(from);
    };
    for (TagShare& part : parts) {
        figures.unacknowledged += part.unacknowledged;
        take(part.stale, figures.stale);
        take(part.standing, figures.standing);
        figures.chattering.insert(figures.chattering.end(), part.chattering.begin(), part.chattering.end());
        std::vector<ChatteringTag>().swap(part.chattering);
    }
    // The delays stay in the parts' arrays, one kind of them empty.
    std::vector<std::span<const std::uint32_t>> narrowDelays;
    std::vector<std::span<const std::uint64_t>> wideDelays;
    for (const TagShare& part : parts) {
        figures.acknowledged += part.narrowDelays.size() + part.wideDelays.size();
        narrowDelays.emplace_back(part.narrowDelays);
        wideDelays.emplace_back(part.wideDelays);
    }
    const auto byStart = [rank](const Episode& a, const Episode& b) {
        return a.start != b.start ? a.start < b.start : rank(a.tag) < rank(b.tag);
    };
    std::sort(figures.stale.begin(), figures.stale.end(), byStart);
    std::sort(figures.standing.begin(), figures.standing.end(), byStart);
    std::sort(figures.chattering.begin(), figures.chattering.end(), [rank](const ChatteringTag& a, const ChatteringTag& b) {
        if (a.mostIn60s != b.mostIn60s) return a.mostIn60s > b.mostIn60s;
        return a.alarms != b.alarms ? a.alarms > b.alarms : rank(a.tag) < rank(b.tag);
    });
    const auto [median, p90] = lastTime - firstTime < (EventTime{1} << 30) ? NearestRanks(narrowDelays, {5, 9}, 10)
                                                                          : NearestRanks(wideDelays, {5, 9}, 10);
    figures.medianAckSeconds = median;
    figures.p90AckSeconds = p90;
    narrowDelays.clear();
    wideDelays.clear();
    for (TagShare& part : parts) part = TagShare{};
    figures.verdicts = Judge(figures);
    return figures;
}

}  // namespace tavrix::alarms
