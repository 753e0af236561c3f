// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "alarms/alarm_figures.h"
#include "line/event_time.h"

namespace tavrix::alarms {

/// The text of the alarm options as given on a command line; nothing for an
/// option not given.
struct AlarmOptionText {
    std::optional<std::string> from;        ///< --from
    std::optional<std::string> to;          ///< --to
    std::optional<std::string> floodStart;  ///< --flood-start
    std::optional<std::string> floodEnd;    ///< --flood-end
    std::optional<std::string> chatter;     ///< --chatter
    std::optional<std::string> staleHours;  ///< --stale-hours
};

/// The most any threshold may be.
inline constexpr std::uint64_t kMostThreshold = 1000000000;

/// The time `text` names: `YYYY-MM-DD`, `YYYY-MM-DD HH:MM` or
/// `YYYY-MM-DD HH:MM:SS`, or either of the last two with `T` in place of the
/// space. Nothing, with `why` set to a sentence that ends the message "OPTION
/// ...", when the text has another form or names a date or time that does
/// not exist.
std::optional<EventTime> ParseTimeArgument(std::string_view text, std::string& why);

/// Puts the options of `text` into `settings`, the defaults staying where an
/// option is not given. Returns nothing when all are good, else the message
/// of the first bad one, naming the option and why: a time of another form
/// or that does not exist, --from not before --to, a count that is not a
/// whole number from 1 to kMostThreshold, --stale-hours not a decimal above 0
/// and at most kMostThreshold (digits, a point and up to 9 more), --flood-end
/// above --flood-start.
std::optional<std::string> ApplyAlarmOptions(const AlarmOptionText& text, AlarmSettings& settings);

}  // namespace tavrix::alarms
