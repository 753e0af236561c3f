// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#include "report/number_text.h"

#include <cinttypes>
#include <cstddef>
#include <cstdio>

namespace tavrix::report {

std::string GroupedNumber(std::uint64_t value) {
    std::string digits = std::to_string(value);
    // Goes from right to left, so an inserted comma does not shift the places still to come:
    // 1234567 gets one at 4, then at 1. The index is signed because a short number starts below
    // zero, as 12 does at -1. Stopping at 0 keeps 123456 from beginning with a comma.
    for (std::ptrdiff_t i = static_cast<std::ptrdiff_t>(digits.size()) - 3; i > 0; i -= 3) {
        digits.insert(static_cast<std::size_t>(i), 1, ',');
    }
    return digits;
}

std::string PercentText(double share) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f\u00A0%%", share * 100.0);
    return text;
}

// Only 1 takes the singular; 0 gives "0 intervals".
std::string CountOf(std::uint64_t count, std::string_view one, std::string_view many) {
    return GroupedNumber(count) + " " + std::string(count == 1 ? one : many);
}

std::string FixedText(double value, int decimals) {
    char text[48];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::string MomentText(EventTime time) {
    std::string text = EventTimeText(time);
    // Eight characters of time and the separator before them make 9, so in a text of 19 characters
    // this is index 10.
    text[text.size() - 9] = ' ';  // the year may have five digits
    return text;
}

std::string WhenText(EventTime time) {
    std::string text = MomentText(time);
    if (text.compare(text.size() - 3, 3, ":00") == 0) text.resize(text.size() - 3);
    return text;
}

std::string DurationText(std::int64_t seconds) {
    if (seconds < 60) return std::to_string(seconds) + " s";
    char text[64];
    const std::int64_t days = seconds / 86400;
    // For 93784 the day leaves 7384 seconds: 2 hours, 123 % 60 = 3 minutes and 4 seconds.
    const std::int64_t rest = seconds % 86400;
    if (days > 0) {
        std::snprintf(text, sizeof text, "%" PRId64 " d %02d:%02d:%02d", days, static_cast<int>(rest / 3600),
                      static_cast<int>(rest / 60 % 60), static_cast<int>(rest % 60));
    } else {
        std::snprintf(text, sizeof text, "%d:%02d:%02d", static_cast<int>(rest / 3600), static_cast<int>(rest / 60 % 60),
                      static_cast<int>(rest % 60));
    }
    return text;
}

std::string HoursText(const alarms::Hours& hours) {
    std::string text = GroupedNumber(hours.whole);
    if (hours.billionths == 0) return text;
    std::string fraction = std::to_string(hours.billionths);
    // Restores the leading zeros that to_string drops; `billionths` must be below 1000000000. For
    // 0.05 hours, 50000000 becomes "050000000" and is then trimmed to "05".
    fraction.insert(0, 9 - fraction.size(), '0');
    return text + "." + fraction.substr(0, fraction.find_last_not_of('0') + 1);
}

}  // namespace tavrix::report
