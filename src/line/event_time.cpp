// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#include "line/event_time.h"

#include <cstring>

namespace tavrix {

namespace {

// Days from 0001-01-01 to the given date, which must exist: the civil-date
// arithmetic on 400-year eras, with the year starting in March so that the
// leap day comes last.
constexpr std::int64_t DaysFromCivil(unsigned year, unsigned month, unsigned day) {
    const unsigned y = year - (month <= 2 ? 1U : 0U);
    const unsigned era = y / 400;
    const unsigned yearOfEra = y - era * 400;
    const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // Day 0 of the arithmetic is 0000-03-01, 306 days before 0001-01-01.
    return static_cast<std::int64_t>(era) * 146097 + dayOfEra - 306;
}

static_assert(DaysFromCivil(1, 1, 1) == 0);
static_assert(DaysFromCivil(1970, 1, 1) == 719162);
static_assert(DaysFromCivil(9999, 12, 31) == 3652058);

constexpr bool IsLeapYear(unsigned year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

constexpr unsigned DaysInMonth(unsigned year, unsigned month) {
    constexpr unsigned char kDays[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return kDays[month] + (month == 2 && IsLeapYear(year) ? 1U : 0U);
}

std::optional<EventTime> Checked(unsigned year, unsigned month, unsigned day, unsigned hour, unsigned minute,
                                 unsigned second) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) ||
        hour > 23 || minute > 59 || second > 59) {
        return std::nullopt;
    }
    return DaysFromCivil(year, month, day) * kSecondsPerDay + hour * 3600 + minute * 60 + second;
}

}  // namespace

// The date of the last head read on this thread: the lines of a log come in
// time order, so most heads repeat the date of the one before, and only
// their time of day needs reading.
struct LastDate {
    char bytes[10] = {};
    bool iso = false;
    bool valid = false;
    EventTime midnight = 0;
};
static thread_local LastDate t_LastDate;

// Runs once for every event of a scan: the shape is checked with a few
// comparisons that do not branch on each other, no digit is converted by a
// library call, and a date that repeats the last one is not read again.
EventTime EventTimeOrMinusOne(std::string_view head) {
    if (head.size() < 19) return -1;
    const auto* p = reinterpret_cast<const unsigned char*>(head.data());
    // A digit's value, or something above 9 for any other byte.
    const auto d = [p](int i) { return static_cast<unsigned>(p[i]) - '0'; };
    const unsigned h0 = d(11), h1 = d(12), n0 = d(14), n1 = d(15), s0 = d(17), s1 = d(18);
    const bool clock = (p[13] == ':') & (p[16] == ':') & (h0 <= 9) & (h1 <= 9) & (n0 <= 9) & (n1 <= 9) &
                       (s0 <= 9) & (s1 <= 9);
    if (!clock) return -1;
    const unsigned hour = h0 * 10 + h1, minute = n0 * 10 + n1, second = s0 * 10 + s1;
    if ((hour > 23) | (minute > 59) | (second > 59)) return -1;
    const EventTime timeOfDay = hour * 3600 + minute * 60 + second;

    LastDate& last = t_LastDate;
    if (last.valid && std::memcmp(p, last.bytes, sizeof last.bytes) == 0) {
        const bool separator = p[10] == ' ' || (last.iso && p[10] == 'T');
        if (!separator) return -1;
        return last.midnight + timeOfDay;
    }
    const bool iso = (p[4] == '-') & (p[7] == '-') & ((p[10] == ' ') | (p[10] == 'T'));
    const bool dotted = (p[2] == '.') & (p[5] == '.') & (p[10] == ' ');
    if (!(iso || dotted)) return -1;
    unsigned y0, y1, y2, y3, m0, m1, d0, d1;
    if (iso) {
        y0 = d(0), y1 = d(1), y2 = d(2), y3 = d(3), m0 = d(5), m1 = d(6), d0 = d(8), d1 = d(9);
    } else {
        d0 = d(0), d1 = d(1), m0 = d(3), m1 = d(4), y0 = d(6), y1 = d(7), y2 = d(8), y3 = d(9);
    }
    if ((y0 > 9) | (y1 > 9) | (y2 > 9) | (y3 > 9) | (m0 > 9) | (m1 > 9) | (d0 > 9) | (d1 > 9)) return -1;
    const std::optional<EventTime> midnight =
        Checked(((y0 * 10 + y1) * 10 + y2) * 10 + y3, m0 * 10 + m1, d0 * 10 + d1, 0, 0, 0);
    if (!midnight) return -1;
    std::memcpy(last.bytes, p, sizeof last.bytes);
    last.iso = iso;
    last.valid = true;
    last.midnight = *midnight;
    return *midnight + timeOfDay;
}

std::optional<EventTime> MakeEventTime(int year, int month, int day, int hour, int minute, int second) {
    if (year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0) return std::nullopt;
    return Checked(static_cast<unsigned>(year), static_cast<unsigned>(month), static_cast<unsigned>(day),
                   static_cast<unsigned>(hour), static_cast<unsigned>(minute), static_cast<unsigned>(second));
}

std::size_t WriteEventTimeText(EventTime time, char* out) {
    // The year 10000 and on, which only the end of the last interval, hour
    // or day reaches: a digit ahead, and the rest as the 19 bytes give it.
    constexpr EventTime kYear10000 = (9999LL * 365 + 9999 / 4 - 9999 / 100 + 9999 / 400) * kSecondsPerDay;
    if (time < kYear10000) {
        WriteEventTime(time, out);
        return 19;
    }
    const EventTime eras = (time - kYear10000) / (146097 * kSecondsPerDay) + 1;  // each 400 years
    WriteEventTime(time - eras * 146097 * kSecondsPerDay, out + 1);
    unsigned year = static_cast<unsigned>(eras) * 400;
    for (int at = 1; at <= 4; ++at) year += static_cast<unsigned>(out[at] - '0') * (at == 1 ? 1000 : at == 2 ? 100 : at == 3 ? 10 : 1);
    for (int at = 4; at >= 0; --at) {
        out[at] = static_cast<char>('0' + year % 10);
        year /= 10;
    }
    return 20;
}

void WriteEventTime(EventTime time, char* out) {
    const std::int64_t days = FloorTo(time, kSecondsPerDay) / kSecondsPerDay;
    const auto secondOfDay = static_cast<unsigned>(time - days * kSecondsPerDay);
    // The inverse of DaysFromCivil.
    const std::int64_t shifted = days + 306;
    const std::int64_t era = FloorTo(shifted, 146097) / 146097;
    const auto dayOfEra = static_cast<unsigned>(shifted - era * 146097);
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned monthFromMarch = (5 * dayOfYear + 2) / 153;
    const unsigned day = dayOfYear - (153 * monthFromMarch + 2) / 5 + 1;
    const unsigned month = monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9;
    const auto year = static_cast<unsigned>(era * 400 + yearOfEra + (month <= 2 ? 1 : 0));
    const auto two = [&](int at, unsigned value) {
        out[at] = static_cast<char>('0' + value / 10 % 10);
        out[at + 1] = static_cast<char>('0' + value % 10);
    };
    two(0, year / 100);
    two(2, year % 100);
    out[4] = '-';
    two(5, month);
    out[7] = '-';
    two(8, day);
    out[10] = 'T';
    two(11, secondOfDay / 3600);
    out[13] = ':';
    two(14, secondOfDay / 60 % 60);
    out[16] = ':';
    two(17, secondOfDay % 60);
}

std::string EventTimeText(EventTime time) {
    char text[kMostEventTimeText];
    return std::string(text, WriteEventTimeText(time, text));
}

}  // namespace tavrix
