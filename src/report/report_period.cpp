// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#include "report/report_period.h"

#include "line/event_time.h"

namespace tavrix::report {

std::string FormatPageTime(std::time_t time) {
    std::tm local{};
    // The conversion fails when the year does not fit in a tm; the raw count of seconds is then
    // shown instead.
    if (localtime_r(&time, &local) == nullptr) return std::to_string(time) + " s since 1970";
    char text[64];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M %z", &local);
    return text;
}

LogPeriod FileDatePeriod(std::time_t earliest, std::time_t latest) {
    return {LogPeriod::Basis::FileDates, FormatPageTime(earliest), FormatPageTime(latest)};
}

LogPeriod EventTimePeriod(std::int64_t first, std::int64_t last) {
    const auto text = [](std::int64_t time) {
        std::string shown = EventTimeText(time);
        // Index 10 follows the ten characters of a date such as 2026-12-18, so this sets the
        // separator between date and time.
        shown[10] = ' ';
        return shown;
    };
    return {LogPeriod::Basis::EventTimes, text(first), text(last)};
}

std::string MinuteText(std::int64_t time) {
    std::string shown = EventTimeText(time);
    // Counted from the end, and so done before the cut: in 2026-11-01T00:02:59, 19 characters
    // long, index 10 becomes a space, then dropping the last three leaves 2026-11-01 00:02.
    shown[shown.size() - 9] = ' ';
    shown.resize(shown.size() - 3);
    return shown;
}

LogPeriod RangePeriod(const std::optional<std::int64_t>& from, const std::optional<std::int64_t>& to) {
    return {LogPeriod::Basis::Range, from ? MinuteText(*from) : "the first event",
            to ? MinuteText(*to) : "the last event"};
}

}  // namespace tavrix::report
