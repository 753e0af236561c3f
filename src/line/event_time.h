// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavrix {

/// A wall-clock time without a zone, as seconds since 0001-01-01T00:00:00 in
/// the proleptic Gregorian calendar (no leap seconds, no daylight saving).
using EventTime = std::int64_t;

inline constexpr std::int64_t kSecondsPerDay = 86400;

/// The time that a log line's first 19 bytes `head` read: `YYYY-MM-DD
/// HH:MM:SS`, `YYYY-MM-DDTHH:MM:SS` or `DD.MM.YYYY HH:MM:SS`, a real date of
/// the years 0001 to 9999 and a time from 00:00:00 to 23:59:59. Nothing for
/// any other text, and when `head` is shorter; bytes past the 19th are not read.
/// Thread-safe; each thread remembers the last date it read.
std::optional<EventTime> ParseEventTime(std::string_view head);

/// ParseEventTime as a plain number, -1 for no time. (A std::optional returned
/// from a function that is not inlined goes through memory on x86-64, which
/// costs more than the parse: ParseEventTime is this, inlined.)
EventTime EventTimeOrMinusOne(std::string_view head);

inline std::optional<EventTime> ParseEventTime(std::string_view head) {
    const EventTime time = EventTimeOrMinusOne(head);
    if (time < 0) return std::nullopt;
    return time;
}

/// The time of the date and time given, or nothing when they do not exist
/// (year outside 1 to 9999, month 13, 30 February, hour 24, ...).
std::optional<EventTime> MakeEventTime(int year, int month, int day, int hour, int minute, int second);

/// Writes `time` (0 to the last second of 9999) as `YYYY-MM-DDTHH:MM:SS`
/// into the 19 bytes at `out`.
void WriteEventTime(EventTime time, char* out);

/// The most bytes WriteEventTimeText writes.
inline constexpr std::size_t kMostEventTimeText = 20;

/// Writes `time` (0 or later, up to the year 99999) as `YYYY-MM-DDTHH:MM:SS`
/// into `out`, with a fifth digit of the year from 10000 on (the end of an
/// interval after the last second of 9999 is `10000-01-01T00:00:00`);
/// returns the bytes written, 19 or 20.
std::size_t WriteEventTimeText(EventTime time, char* out);

/// `time` as WriteEventTimeText writes it.
std::string EventTimeText(EventTime time);

/// The largest multiple of `step` (positive) that is not above `time`.
inline constexpr std::int64_t FloorTo(std::int64_t time, std::int64_t step) {
    const std::int64_t quotient = time / step;
    return (quotient - ((time % step) < 0 ? 1 : 0)) * step;
}

}  // namespace tavrix
