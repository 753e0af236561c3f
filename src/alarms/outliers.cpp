// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#include "alarms/outliers.h"

#include <algorithm>
#include <cstddef>

namespace tavrix::alarms {
namespace {

// Narrows a time-ordered timeline to the stretch around its busy days, and words the messages
// about what falls outside it or about a period that is too long. FindOutliers looks for a busy
// day from each end, turns the two into a range of times and returns a view into the caller's
// events, so those must outlive the result. OutlierWarning puts that result into words, while
// PeriodOfEvents derives a period from the first and last event alone. Unsorted events would break
// both.
EventTime DayOf(EventTime time) { return FloorTo(time, kSecondsPerDay); }

bool Busy(std::size_t dayEvents, std::size_t allEvents) {
    // Multiplying instead of dividing keeps the 1 % exact: of 250 events, a day with 2 gives 200
    // and is not busy, one with 3 gives 300 and is. With 100 events or fewer, a single event makes
    // its day busy.
    return static_cast<std::uint64_t>(dayEvents) * 100 >= static_cast<std::uint64_t>(allEvents);
}

std::string DateText(EventTime time) { return EventTimeText(time).substr(0, 10); }

}  // namespace

Outliers FindOutliers(std::span<const TimedEvent> events) {
    Outliers out;
    out.kept = events;
    const std::size_t n = events.size();

    // The events of one day are one run of the time-ordered events: count the
    // runs from the front until one is busy, then from the back.
    std::size_t at = 0;
    while (at < n) {
        const EventTime day = DayOf(events[at].time);
        std::size_t end = at;
        while (end < n && DayOf(events[end].time) == day) ++end;
        if (Busy(end - at, n)) {
            out.firstBusyDay = day;
            break;
        }
        at = end;
    }
    // Reached with a full `kept` and a count of 0, for example when 101 events fall on 101
    // different days.
    if (!out.firstBusyDay) return out;
    std::size_t back = n;
    // This walk ends at the first busy day at the latest, so lastBusyDay is set whenever
    // firstBusyDay is.
    while (back > 0) {
        const EventTime day = DayOf(events[back - 1].time);
        std::size_t begin = back;
        while (begin > 0 && DayOf(events[begin - 1].time) == day) --begin;
        if (Busy(back - begin, n)) {
            out.lastBusyDay = day;
            break;
        }
        back = begin;
    }

    out.keptFrom = std::max<EventTime>(0, *out.firstBusyDay - kOutlierDistanceSeconds);
    out.keptUntil = std::min(kLastEventTime, *out.lastBusyDay + kSecondsPerDay + kOutlierDistanceSeconds);
    const auto from = std::lower_bound(events.begin(), events.end(), out.keptFrom,
                                       [](const TimedEvent& e, EventTime t) { return e.time < t; });
    // keptUntil itself still stays, hence upper_bound here and lower_bound for the other end.
    const auto until = std::upper_bound(from, events.end(), out.keptUntil,
                                        [](EventTime t, const TimedEvent& e) { return t < e.time; });
    out.kept = std::span<const TimedEvent>(from, until);
    out.count = n - out.kept.size();
    // Events cut at the front come before those cut at the back, so the front is asked first.
    if (from != events.begin()) out.first = events.front();
    else if (until != events.end()) out.first = *until;
    return out;
}

std::string_view KindWord(EventKind kind) {
    switch (kind) {
        case kInactive: return "INACTIVE";
        case kActive: return "ACTIVE";
        case kAcknowledged: return "ACKNOWLEDGED";
        default: return "?";
    }
}

std::string MessageTime(EventTime time) {
    std::string text = EventTimeText(time);
    text[10] = ' ';
    return text;
}

std::string OutlierWarning(const Outliers& outliers, std::string_view shownTag, bool dropped) {
    const bool one = outliers.count == 1;
    std::string text = std::to_string(outliers.count) + (one ? " event" : " events") + " far from the rest";
    if (outliers.firstBusyDay && outliers.lastBusyDay) {
        // The 30 is literal text and must change together with kOutlierDistanceSeconds.
        text += " (more than 30 days before " + DateText(*outliers.firstBusyDay) + " or after " +
                DateText(*outliers.lastBusyDay) + ")";
    }
    if (outliers.first) {
        text += ", the first ";
        text += MessageTime(outliers.first->time);
        text += ' ';
        text += shownTag;
        text += ' ';
        text += KindWord(outliers.first->kind);
    }
    if (dropped) text += "; left out of the figures (--drop-outliers)";
    else text += one ? "; --drop-outliers leaves it out" : "; --drop-outliers leaves them out";
    return text;
}

std::optional<Period> PeriodOfEvents(std::span<const TimedEvent> events, const TimeRange& range) {
    if (events.empty()) return std::nullopt;
    // `range.to` is exclusive: without the - 1, a limit on an interval boundary would add a whole
    // interval to the period.
    return Period{FloorTo(range.from.value_or(events.front().time), kIntervalSeconds),
                  FloorTo(range.to ? *range.to - 1 : events.back().time, kIntervalSeconds) + kIntervalSeconds};
}

std::string LongPeriodMessage(std::string_view figures, const Period& period, EventTime firstEvent,
                              EventTime lastEvent, bool rangeGiven) {
    const std::string events = "the events run from " + MessageTime(firstEvent) + " to " + MessageTime(lastEvent);
    const std::string what = "longer than 366 days for the " + std::string(figures) + " figures";
    if (!rangeGiven) return events + ", " + what + "; give --from and --to, or --long-period";
    // Rounds up, so 366 days and one interval read as 367, never as the permitted 366.
    const std::int64_t days = (period.end - period.start + kSecondsPerDay - 1) / kSecondsPerDay;
    // The end is shown as the period's last second, and substr(4) drops the leading "the " inside
    // the brackets.
    return "the period from " + MessageTime(period.start) + " to " + MessageTime(period.end - 1) + " (" +
           std::to_string(days) + " days) is " + what + " (" + events.substr(4) +
           "); give --from and --to at most 366 days apart, or --long-period";
}

}  // namespace tavrix::alarms
