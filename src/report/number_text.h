// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "alarms/alarm_figures.h"
#include "line/event_time.h"

namespace tavrix::report {

/// `value` in digits grouped by commas: 1234567 as "1,234,567".
std::string GroupedNumber(std::uint64_t value);

/// `share` (0 to 1) as a percentage with one decimal and a no-break space
/// before the sign: 0.1234 as "12.3 %".
std::string PercentText(double share);

/// `count` grouped with its noun agreeing: "1 interval", "2,016 intervals".
std::string CountOf(std::uint64_t count, std::string_view one, std::string_view many);

/// `value` with `decimals` digits after the point: 2.349 and 2 as "2.35".
std::string FixedText(double value, int decimals);

/// An event's time as "2026-01-05 10:00:00" (a five-digit year too): every
/// row of a column alike.
std::string MomentText(EventTime time);

/// A time as "2026-01-05 10:00", with its seconds when they are not zero.
std::string WhenText(EventTime time);

/// A length of time: 93784 s as "1 d 02:03:04", 4000 s as "1:06:40", under
/// a minute as "45 s".
std::string DurationText(std::int64_t seconds);

/// Hours as given, without trailing zeros: 24 as "24", 23.5 as "23.5".
std::string HoursText(const alarms::Hours& hours);

}  // namespace tavrix::report
