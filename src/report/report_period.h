// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

namespace tavrix::report {

/// The time span that the logs of a report cover, as the page states it.
struct LogPeriod {
    enum class Basis { EventTimes, FileDates, Range };
    Basis basis = Basis::FileDates;  ///< the first and last timed event, the files' dates, or --from/--to
    std::string first;  ///< as shown (untrusted text: escaped like a name)
    std::string last;
};

/// `time` in the local time zone as the page shows it: "2026-12-18 09:05 +0100".
std::string FormatPageTime(std::time_t time);

/// The period of the files' dates `earliest` to `latest` (see SourceFileDates).
LogPeriod FileDatePeriod(std::time_t earliest, std::time_t latest);

/// The period of the first and the last timed event, `first` and `last`
/// (see ParseEventTime), as the logs wrote them: "2026-12-18 06:00:32".
LogPeriod EventTimePeriod(std::int64_t first, std::int64_t last);

/// A time as "2026-11-01 00:02", to the minute (seconds cut, not rounded).
std::string MinuteText(std::int64_t time);

/// The period of a range asked for, either end open: its ends as MinuteText,
/// an open one as "the first event" or "the last event".
LogPeriod RangePeriod(const std::optional<std::int64_t>& from, const std::optional<std::int64_t>& to);

}  // namespace tavrix::report
