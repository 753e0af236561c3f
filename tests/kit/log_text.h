// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#pragma once

#include <cstddef>
#include <string>

namespace tavrix::test {

/// The 19 characters of date and time that open every log line.
inline const std::string kStamp = "2026-12-18 10:00:00";

/// One event line, without a line end: `state` as written (any case) and `tag`.
inline std::string Event(const std::string& state, const std::string& tag) {
    return kStamp + " ab: " + state + " 12:00:07 " + tag;
}

/// The same line ended by CR LF, ready to be written or joined to others.
inline std::string EventLine(const std::string& state, const std::string& tag) { return Event(state, tag) + "\r\n"; }

/// A log of `lines` 64-byte event lines of the tag PUMP_STATION_NORTH_WEST
/// behind a first line (no event) that puts every MiB boundary 11 bytes into
/// a tag: a block read before a cut ends inside a line whose start names no
/// tag of the log ('PUMP_STATIO). The first MiB holds 16,383 whole lines.
inline std::string LogWithBlocksEndingInsideTags(std::size_t lines) {
    std::string text(12, '#');
    text += '\n';
    for (std::size_t i = 0; i < lines; ++i) text += Event("Active", "PUMP_STATION_NORTH_WEST") + "\n";
    return text;
}

/// An earlier "Result.skv", written before a scan that must leave it as it was.
inline const std::string kOldResult = "'OLD;1;2;3\r\n";

}  // namespace tavrix::test
