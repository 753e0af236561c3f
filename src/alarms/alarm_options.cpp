// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#include "alarms/alarm_options.h"

#include <algorithm>
#include <charconv>

namespace tavrix::alarms {

namespace {

// Compares byte values directly, so the locale plays no part and a byte outside ASCII is simply
// not a digit.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Whether `text` has digits where `shape` has '9' and the same byte elsewhere;
// 'T' in `shape` stands for a space or a T.
bool HasShape(std::string_view text, std::string_view shape) {
    // With equal sizes, text[i] stays in range for every position of `shape`.
    if (text.size() != shape.size()) return false;
    for (std::size_t i = 0; i < shape.size(); ++i) {
        const char c = text[i];
        // Only the layout is tested: "2024-13-45" fits "9999-99-99", and whether such a date
        // exists is left to ParseEventTime.
        const bool ok = shape[i] == '9' ? IsDigit(c) : shape[i] == 'T' ? (c == ' ' || c == 'T') : c == shape[i];
        if (!ok) return false;
    }
    return true;
}

// A whole number from 1 to `most` (a threshold unless `unit` names what it counts).
std::optional<std::string> Threshold(const std::optional<std::string>& text, std::string_view option,
                                     std::uint64_t& value, std::uint64_t most = kMostThreshold,
                                     std::string_view unit = {}) {
    // An option that was not given is no problem and leaves `value` as it was. Throughout these
    // helpers a returned string is the error message and nullopt means success.
    if (!text) return std::nullopt;
    std::uint64_t parsed = 0;
    const char* begin = text->data();
    const char* end = begin + text->size();
    // The test for empty text comes first because front() needs at least one character.
    const bool digits = !text->empty() && IsDigit(text->front());
    const auto [stop, ec] = std::from_chars(begin, end, parsed);
    // from_chars stops at the first character that is no digit without calling it an error, so
    // "12x" and "3.5" are caught only by stop != end.
    if (!digits || ec != std::errc() || stop != end || parsed < 1 || parsed > most) {
        // A number too large for 64 bits also leaves `parsed` at 0, with the error in `ec`.
        // Without the test of `ec` it would be reported as being below 1.
        const bool zero = digits && ec == std::errc() && stop == end && parsed < 1;
        return std::string(option) + " takes a whole number " + (unit.empty() ? "" : std::string(unit) + " ") +
               "from 1 to " + std::to_string(most) +
               (zero && unit.empty() ? ", a threshold below 1 is no threshold" : "") + ", not '" + *text + "'";
    }
    value = parsed;
    return std::nullopt;
}

// Digits, and at most one point with one to nine digits after it, above 0
// and at most kMostThreshold.
std::optional<std::string> DecimalHours(const std::optional<std::string>& text, std::string_view option,
                                        Hours& value) {
    if (!text) return std::nullopt;
    // Without a point find() gives npos and `whole` is the entire text. "23.5" splits into "23"
    // and "5"; a second point would land in `fraction` and fail the digit test.
    const std::string_view whole = std::string_view(*text).substr(0, text->find('.'));
    const std::string_view fraction =
        whole.size() < text->size() ? std::string_view(*text).substr(whole.size() + 1) : std::string_view();
    const auto allDigits = [](std::string_view digits) {
        return !digits.empty() && std::all_of(digits.begin(), digits.end(), IsDigit);
    };
    Hours parsed;
    // Equal sizes mean there was no point, the one case where an empty fraction is accepted; "23."
    // has a point and is refused.
    bool good = allDigits(whole) && (whole.size() == text->size() || (allDigits(fraction) && fraction.size() <= 9));
    if (good) {
        // Leading zeros don't count towards the ten digits, so "00000000000024" is still 24. Ten
        // digits always fit in 64 bits, which is why the from_chars result below goes unchecked.
        const std::size_t significant = whole.find_first_not_of('0');
        good = significant == std::string_view::npos || whole.size() - significant <= 10;
    }
    if (good) {
        std::from_chars(whole.data(), whole.data() + whole.size(), parsed.whole);
        // Missing decimals are filled with zeros up to nine places: "5" becomes 500000000 and "25"
        // becomes 250000000.
        for (std::size_t i = 0; i < 9; ++i) {
            parsed.billionths = parsed.billionths * 10 + (i < fraction.size() ? static_cast<std::uint32_t>(fraction[i] - '0') : 0);
        }
        // Refuses zero however it is written, such as "0.000", and allows the maximum itself but
        // not a billionth more.
        good = (parsed.whole != 0 || parsed.billionths != 0) &&
               (parsed.whole < kMostThreshold || (parsed.whole == kMostThreshold && parsed.billionths == 0));
    }
    if (!good) {
        return std::string(option) + " takes a number of hours above 0 and at most " + std::to_string(kMostThreshold) +
               ", with at most 9 digits after its point (such as 23.5), not '" + *text + "'";
    }
    value = parsed;
    return std::nullopt;
}

// On failure `value` is left empty rather than at its old setting, so callers pass fields of a
// working copy. The option's name is put before the reason to make a full sentence.
std::optional<std::string> Time(const std::optional<std::string>& text, std::string_view option,
                                std::optional<EventTime>& value) {
    if (!text) return std::nullopt;
    std::string why;
    value = ParseTimeArgument(*text, why);
    if (!value) return std::string(option) + " " + why;
    return std::nullopt;
}

// The baseline range: both its options or neither, with both --from and
// --to, before its end, and apart from the range (they may touch).
std::optional<std::string> Baseline(const AlarmOptionText& text, AlarmSettings& parsed) {
    // Both times are parsed before the pairing is checked, so a malformed time is reported ahead
    // of a missing partner.
    if (auto problem = Time(text.baselineFrom, "--baseline-from", parsed.baseline.from)) return problem;
    if (auto problem = Time(text.baselineTo, "--baseline-to", parsed.baseline.to)) return problem;
    if (!text.baselineFrom && !text.baselineTo) return std::nullopt;
    if (!text.baselineTo) return "--baseline-from needs --baseline-to too: the baseline is the range between them";
    if (!text.baselineFrom) return "--baseline-to needs --baseline-from too: the baseline is the range between them";
    if (!text.from || !text.to) {
        return "--baseline-from and --baseline-to need --from and --to too: the baseline is compared with the range "
               "they give";
    }
    // All four times were given and parsed by this point, so the optionals read here and below
    // hold values.
    if (*parsed.baseline.from >= *parsed.baseline.to) {
        return "--baseline-from (" + *text.baselineFrom + ") must be before --baseline-to (" + *text.baselineTo + ")";
    }
    // Both comparisons are strict so that touching ranges pass: a baseline from 1 to 8 May against
    // a range from 8 to 15 May fails 8 < 8 and is accepted, while one ending on 9 May overlaps.
    if (*parsed.baseline.from < *parsed.range.to && *parsed.range.from < *parsed.baseline.to) {
        return "--baseline-from and --baseline-to (" + *text.baselineFrom + " to " + *text.baselineTo +
               ") overlap --from and --to (" + *text.from + " to " + *text.to +
               "): the two ranges may touch but not overlap";
    }
    return std::nullopt;
}

}  // namespace

// Matches the text against six layouts, no two of which can fit the same text, and fills in the
// missing parts. `why` is written only on failure and reads on from the option's name.
std::optional<EventTime> ParseTimeArgument(std::string_view text, std::string& why) {
    // Each form as the 19-byte head of a log line that ParseEventTime reads.
    std::string head;
    // A date alone means midnight at its start.
    if (HasShape(text, "9999-99-99")) {
        head = std::string(text) + " 00:00:00";
    } else if (HasShape(text, "9999-99-99T99:99")) {
        head = std::string(text) + ":00";
    } else if (HasShape(text, "9999-99-99T99:99:99")) {
        head = std::string(text);
    } else if (HasShape(text, "99.99.9999")) {
        head = std::string(text) + " 00:00:00";
    } else if (HasShape(text, "99.99.9999 99:99")) {
        // Unlike the year-first layouts, the day-first ones take only a space before the time, not
        // a T.
        head = std::string(text) + ":00";
    } else if (HasShape(text, "99.99.9999 99:99:99")) {
        head = std::string(text);
    } else {
        why = "takes a time as YYYY-MM-DD, YYYY-MM-DD HH:MM or YYYY-MM-DD HH:MM:SS (or with T between date and "
              "time), or as DD.MM.YYYY, DD.MM.YYYY HH:MM or DD.MM.YYYY HH:MM:SS, not '" + std::string(text) + "'";
        return std::nullopt;
    }
    const std::optional<EventTime> time = ParseEventTime(head);
    if (!time) {
        why = "'" + std::string(text) +
              "' is not a date and time that exist (years 0001 to 9999, months 01 to 12, the days of that month, "
              "00:00:00 to 23:59:59)";
    }
    return time;
}

// Works on a copy and returns at the first problem, so `settings` is either updated as a whole or
// not touched. Options not given keep the values it came with.
std::optional<std::string> ApplyAlarmOptions(const AlarmOptionText& text, AlarmSettings& settings) {
    AlarmSettings parsed = settings;
    if (auto problem = Time(text.from, "--from", parsed.range.from)) return problem;
    if (auto problem = Time(text.to, "--to", parsed.range.to)) return problem;
    // Equal times are refused too, as the range between them would be empty.
    if (parsed.range.from && parsed.range.to && *parsed.range.from >= *parsed.range.to) {
        return "--from (" + *text.from + ") must be before --to (" + *text.to + ")";
    }
    // Has to follow the parsing of --from and --to, since the baseline is compared with
    // parsed.range.
    if (auto problem = Baseline(text, parsed)) return problem;
    if (auto problem = Threshold(text.floodStart, "--flood-start", parsed.floodStart)) return problem;
    if (auto problem = Threshold(text.floodEnd, "--flood-end", parsed.floodEnd)) return problem;
    if (auto problem = Threshold(text.chatter, "--chatter", parsed.chatter)) return problem;
    if (auto problem = DecimalHours(text.staleHours, "--stale-hours", parsed.staleHours)) return problem;
    if (auto problem = Threshold(text.fleetingSeconds, "--fleeting-seconds", parsed.fleetingSeconds)) return problem;
    // This one has its own upper limit, and naming a unit also drops the remark about thresholds
    // below 1 from the message.
    if (auto problem = Threshold(text.relatedWindow, "--related-window", parsed.related.windowSeconds,
                                 kMostRelatedWindow, "of seconds")) {
        return problem;
    }
    if (auto problem = Threshold(text.relatedMin, "--related-min", parsed.related.minTogether)) return problem;
    if (auto problem = Threshold(text.relatedMaxWindow, "--related-max-window", parsed.related.maxWindow)) return problem;
    // Checked on the resulting values, so one option alone is held against the kept other: with a
    // flood start of 10, --flood-end 12 is refused and 10 is allowed.
    if (parsed.floodEnd > parsed.floodStart) {
        return "--flood-end (" + std::to_string(parsed.floodEnd) + ") must not be more than --flood-start (" +
               std::to_string(parsed.floodStart) + ")";
    }
    settings = parsed;
    return std::nullopt;
}

}  // namespace tavrix::alarms
