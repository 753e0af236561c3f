// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#include "alarms/alarm_figures.h"

#include <algorithm>
#include <limits>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace tavrix::alarms {

namespace {

constexpr EventTime kNoTime = std::numeric_limits<EventTime>::min();

// The nearest-rank percentile `numerator`/`denominator` of `values`: the
// ceil(p * n)-th smallest; reorders `values`.
std::optional<std::int64_t> NearestRank(std::vector<std::int64_t>& values, std::uint64_t numerator,
                                        std::uint64_t denominator) {
    if (values.empty()) return std::nullopt;
    const std::uint64_t n = values.size();
    const std::uint64_t rank = std::max<std::uint64_t>(1, (numerator * n + denominator - 1) / denominator);
    const auto nth = values.begin() + static_cast<std::ptrdiff_t>(rank - 1);
    std::nth_element(values.begin(), nth, values.end());
    return *nth;
}

// Walks the 10-minute intervals of the period with alarms, in order, and
// keeps the rates and the floods. The empty intervals between two with
// alarms are not visited one by one: an empty interval ends any flood, as
// it has fewer alarms than floodEnd (at least 1).
class IntervalWalk {
public:
    IntervalWalk(const std::vector<TimedEvent>& events, std::size_t tags, const AlarmSettings& settings,
                 AlarmFigures& figures)
        : m_Events(events), m_Settings(settings), m_Figures(figures), m_FloodCounts(tags, 0) {}

    // The interval starting at `start` with `alarms` alarms, whose events are [first, last).
    void Interval(EventTime start, std::uint64_t alarms, std::size_t first, std::size_t last) {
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
        for (std::size_t i = first; i < last; ++i) {
            if (m_Events[i].kind != kActive) continue;
            if (m_FloodCounts.at(m_Events[i].tag)++ == 0) m_Touched.push_back(m_Events[i].tag);
        }
    }

    void Finish() {
        if (m_Running) EndFlood();
    }

private:
    // The running flood ends; its end is that of its last interval.
    void EndFlood() {
        m_Running = false;
        std::vector<TagAlarms> tags;
        tags.reserve(m_Touched.size());
        for (const std::uint32_t tag : m_Touched) {
            tags.push_back(TagAlarms{tag, m_FloodCounts[tag]});
            m_FloodCounts[tag] = 0;
        }
        m_Touched.clear();
        const auto before = [](const TagAlarms& a, const TagAlarms& b) {
            return a.alarms != b.alarms ? a.alarms > b.alarms : a.tag < b.tag;
        };
        const std::size_t shown = std::min<std::size_t>(5, tags.size());
        std::partial_sort(tags.begin(), tags.begin() + static_cast<std::ptrdiff_t>(shown), tags.end(), before);
        tags.resize(shown);
        m_Flood.top = std::move(tags);
        m_Figures.floodIntervals += m_Flood.intervals;
        m_Figures.floods.push_back(std::move(m_Flood));
    }

    const std::vector<TimedEvent>& m_Events;
    const AlarmSettings& m_Settings;
    AlarmFigures& m_Figures;
    bool m_Running = false;
    EventTime m_Previous = kNoTime;
    Flood m_Flood{};
    std::vector<std::uint64_t> m_FloodCounts;  // alarms of each tag in the running flood
    std::vector<std::uint32_t> m_Touched;      // the tags with a count there
};

// What one share of the tags gives: the tags whose position, masked by
// `mask`, is `share` (so that the busy tags, which tend to come first, are
// spread over the shares).
struct TagShare {
    std::vector<Episode> stale;
    std::vector<Episode> standing;
    std::vector<ChatteringTag> chattering;
    std::vector<std::int64_t> delays;
    std::uint64_t unacknowledged = 0;
};

// The most alarms of one tag within [t, t + 60 s) for t one of its alarm
// times, for each tag of the share with alarms: the share's alarm times are
// grouped by tag (a counting sort, which keeps time order within a tag), as
// offsets from the first time in `Offset` (32 bits when the period allows),
// and each group is walked with a window of two ends.
template <class Offset>
void FindChattering(const std::vector<TimedEvent>& events, const std::vector<std::uint32_t>& alarmsOf,
                    std::uint32_t mask, std::uint32_t share, const AlarmSettings& settings, TagShare& out) {
    const std::size_t tags = alarmsOf.size();
    std::vector<std::uint32_t> next(tags, 0);
    std::uint32_t total = 0;
    for (std::size_t tag = 0; tag < tags; ++tag) {
        next[tag] = total;
        total += alarmsOf[tag];
    }
    const EventTime origin = events.front().time;
    std::vector<Offset> byTag(total);
    for (const TimedEvent& event : events) {
        if (event.kind == kActive && (event.tag & mask) == share) {
            byTag[next[event.tag]++] = static_cast<Offset>(event.time - origin);
        }
    }
    std::uint32_t first = 0;
    for (std::size_t tag = 0; tag < tags; ++tag) {
        const std::uint32_t last = first + alarmsOf[tag];
        if (first == last) continue;
        std::uint64_t most = 0;
        std::uint32_t low = first;
        for (std::uint32_t high = first; high < last; ++high) {
            while (byTag[high] - byTag[low] >= 60) ++low;
            most = std::max<std::uint64_t>(most, high - low + 1);
        }
        if (most >= settings.chatter) {
            out.chattering.push_back(ChatteringTag{static_cast<std::uint32_t>(tag), most, alarmsOf[tag]});
        }
        first = last;
    }
}

// Episodes, acknowledgements and chattering of one share of the tags, in
// one walk over the events in time order.
TagShare WalkTags(const std::vector<TimedEvent>& events, std::size_t tags, std::uint32_t mask, std::uint32_t share,
                  const AlarmSettings& settings) {
    TagShare out;
    // Per tag: the episode open since (kNoTime: none) and the alarm that
    // waits for its acknowledgement (kNoTime: none), side by side for one
    // cache line a lookup; and the tag's alarms.
    struct TagState {
        EventTime episodeSince = kNoTime;
        EventTime waitingAlarm = kNoTime;
    };
    std::vector<TagState> state(tags);
    std::vector<std::uint32_t> alarmsOf(tags, 0);
    const auto staleSeconds = static_cast<std::int64_t>(settings.staleHours) * kHourSeconds;
    // A tag the table does not hold fails the figures (and the flood counts check theirs).
    for (const TimedEvent& event : events) {
        if ((event.tag & mask) != share) continue;
        if (event.tag >= tags) throw std::out_of_range("a timed event names a tag that the table does not hold");
        TagState& tag = state[event.tag];
        switch (event.kind) {
            case kActive:
                ++alarmsOf[event.tag];
                if (tag.episodeSince == kNoTime) tag.episodeSince = event.time;
                if (tag.waitingAlarm != kNoTime) ++out.unacknowledged;
                tag.waitingAlarm = event.time;
                break;
            case kInactive:
                if (tag.episodeSince == kNoTime) break;
                if (event.time - tag.episodeSince > staleSeconds) {
                    out.stale.push_back(Episode{event.tag, tag.episodeSince, event.time, event.time - tag.episodeSince});
                }
                tag.episodeSince = kNoTime;
                break;
            case kAcknowledged:
                if (tag.waitingAlarm == kNoTime) break;
                out.delays.push_back(event.time - tag.waitingAlarm);
                tag.waitingAlarm = kNoTime;
                break;
            default: throw std::invalid_argument("a timed event of no known kind");
        }
    }
    const EventTime lastTime = events.back().time;
    for (std::size_t tag = share; tag < tags; tag += mask + 1) {
        if (state[tag].waitingAlarm != kNoTime) ++out.unacknowledged;
        const EventTime since = state[tag].episodeSince;
        if (since == kNoTime) continue;
        out.standing.push_back(Episode{static_cast<std::uint32_t>(tag), since, std::nullopt, lastTime - since});
        if (lastTime - since > staleSeconds) out.stale.push_back(out.standing.back());
    }
    std::vector<TagState>().swap(state);
    if (lastTime - events.front().time <= std::numeric_limits<std::uint32_t>::max()) {
        FindChattering<std::uint32_t>(events, alarmsOf, mask, share, settings, out);
    } else {
        FindChattering<std::int64_t>(events, alarmsOf, mask, share, settings, out);
    }
    return out;
}

}  // namespace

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

AlarmFigures ComputeAlarmFigures(const TagTable& table, const std::vector<TimedEvent>& events, std::uint64_t untimed,
                                 const AlarmSettings& settings, unsigned threads) {
    if (events.size() >= std::numeric_limits<std::uint32_t>::max()) {
        throw std::length_error("more timed events than the figures can take");
    }
    AlarmFigures figures;
    figures.timedEvents = events.size();
    figures.untimedEvents = untimed;
    if (events.empty()) return figures;

    const std::size_t tags = table.size();
    const EventTime firstTime = events.front().time;
    const EventTime lastTime = events.back().time;
    figures.hasPeriod = true;
    figures.periodStart = FloorTo(settings.range.from.value_or(firstTime), kIntervalSeconds);
    figures.periodEnd = FloorTo(settings.range.to ? *settings.range.to - 1 : lastTime, kIntervalSeconds) + kIntervalSeconds;
    figures.intervals = static_cast<std::uint64_t>((figures.periodEnd - figures.periodStart) / kIntervalSeconds);
    figures.peakStart = figures.periodStart;
    figures.firstHour = FloorTo(figures.periodStart, kHourSeconds);
    figures.lastHour = FloorTo(figures.periodEnd - 1, kHourSeconds);

    // The tags' figures in shares on helper threads (a power of two of
    // them, so that a share is found by a mask), the rates here meanwhile.
    std::uint32_t shares = 1;
    while (shares * 2 <= std::min(threads, 16U)) shares *= 2;
    std::vector<TagShare> parts(shares);
    std::vector<std::thread> helpers;
    std::exception_ptr failure;
    std::mutex failureLock;
    for (std::uint32_t share = 0; share < shares; ++share) {
        helpers.emplace_back([&, share] {
            try {
                parts[share] = WalkTags(events, tags, shares - 1, share, settings);
            } catch (...) {
                const std::lock_guard<std::mutex> lock(failureLock);
                failure = std::current_exception();
            }
        });
    }

    // The events are in time order, so a new interval or hour begins where a
    // time reaches the end of the current one: no division for the others.
    try {
        IntervalWalk walk(events, tags, settings, figures);
        EventTime interval = kNoTime;
        EventTime intervalEnd = kNoTime;
        std::uint64_t intervalAlarms = 0;
        std::size_t intervalFirst = 0;
        EventTime hourEnd = kNoTime;
        std::uint64_t* hourOfDay = nullptr;
        for (std::size_t i = 0; i < events.size(); ++i) {
            const TimedEvent& event = events[i];
            if (event.time >= intervalEnd) {
                if (intervalAlarms != 0) walk.Interval(interval, intervalAlarms, intervalFirst, i);
                interval = FloorTo(event.time, kIntervalSeconds);
                intervalEnd = interval + kIntervalSeconds;
                intervalAlarms = 0;
                intervalFirst = i;
            }
            if (event.kind != kActive) continue;
            ++intervalAlarms;
            if (event.time >= hourEnd) {
                const EventTime hour = FloorTo(event.time, kHourSeconds);
                hourEnd = hour + kHourSeconds;
                figures.hourly.push_back({hour, 0});
                hourOfDay = &figures.byHourOfDay[static_cast<std::size_t>(hour / kHourSeconds % 24)];
            }
            ++figures.hourly.back().alarms;
            ++*hourOfDay;
        }
        if (intervalAlarms != 0) walk.Interval(interval, intervalAlarms, intervalFirst, events.size());
        walk.Finish();
    } catch (...) {
        const std::lock_guard<std::mutex> lock(failureLock);
        failure = std::current_exception();
    }
    for (std::thread& helper : helpers) helper.join();
    if (failure) std::rethrow_exception(failure);
    for (const HourAlarms& hour : figures.hourly) figures.alarms += hour.alarms;

    std::vector<std::int64_t> delays;
    for (TagShare& part : parts) {
        figures.unacknowledged += part.unacknowledged;
        figures.stale.insert(figures.stale.end(), part.stale.begin(), part.stale.end());
        figures.standing.insert(figures.standing.end(), part.standing.begin(), part.standing.end());
        figures.chattering.insert(figures.chattering.end(), part.chattering.begin(), part.chattering.end());
        if (delays.empty()) {
            delays = std::move(part.delays);
        } else {
            delays.insert(delays.end(), part.delays.begin(), part.delays.end());
        }
        part = TagShare{};
    }
    figures.acknowledged = delays.size();
    const auto byStart = [](const Episode& a, const Episode& b) {
        return a.start != b.start ? a.start < b.start : a.tag < b.tag;
    };
    std::sort(figures.stale.begin(), figures.stale.end(), byStart);
    std::sort(figures.standing.begin(), figures.standing.end(), byStart);
    std::sort(figures.chattering.begin(), figures.chattering.end(), [](const ChatteringTag& a, const ChatteringTag& b) {
        if (a.mostIn60s != b.mostIn60s) return a.mostIn60s > b.mostIn60s;
        return a.alarms != b.alarms ? a.alarms > b.alarms : a.tag < b.tag;
    });
    figures.medianAckSeconds = NearestRank(delays, 1, 2);
    figures.p90AckSeconds = NearestRank(delays, 9, 10);
    return figures;
}

}  // namespace tavrix::alarms
