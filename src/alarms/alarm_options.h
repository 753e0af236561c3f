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
    // The later options have initialisers, so that a list of the first six
    // values still initialises every member without a warning.
    std::optional<std::string> fleetingSeconds{};   ///< --fleeting-seconds
    std::optional<std::string> baselineFrom{};      ///< --baseline-from
    std::optional<std::string> baselineTo{};        ///< --baseline-to
    std::optional<std::string> relatedWindow{};     ///< --related-window
    std::optional<std::string> relatedMin{};        ///< --related-min
    std::optional<std::string> relatedMaxWindow{};  ///< --related-max-window
};

/// The most any threshold may be.
inline constexpr std::uint64_t kMostThreshold = 1000000000;

/// The time `text` names: `YYYY-MM-DD`, `YYYY-MM-DD HH:MM` or
/// `YYYY-MM-DD HH:MM:SS` (the last two also with `T` in place of the space),
/// or `DD.MM.YYYY`, `DD.MM.YYYY HH:MM` or `DD.MM.YYYY HH:MM:SS`; a date alone
/// is its midnight. Nothing, with `why` set to a sentence that ends the message
/// "OPTION ...", when the text has another form or names a time that does not exist.
std::optional<EventTime> ParseTimeArgument(std::string_view text, std::string& why);

/// Puts the options of `text` into `settings`, the defaults staying where an
/// option is not given. Returns nothing when all are good, else the message
/// of the first bad one, naming the option and why: a time of another form
/// or that does not exist, --from not before --to, one baseline option
/// without the other or without both --from and --to, --baseline-from not
/// before --baseline-to, a baseline that overlaps the range (touching is
/// allowed), a count that is not a whole number from 1 to kMostThreshold
/// (--fleeting-seconds and --related-min among them), --stale-hours not a
/// decimal above 0 and at most kMostThreshold (digits, a point and up to 9
/// more), --flood-end above --flood-start, a --related-window that is not a
/// whole number from 1 to kMostRelatedWindow.
std::optional<std::string> ApplyAlarmOptions(const AlarmOptionText& text, AlarmSettings& settings);

}  // namespace tavrix::alarms
