// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tavrix::report {

/// What a source holds in the range asked for.
struct RangeCounts {
    std::uint64_t events = 0;  ///< timed events (each one line) in the range
    std::uint64_t tags = 0;    ///< tags with an event in the range
};

/// One source of a report, as the report's summary lists it.
struct ReportSource {
    enum class Kind { Folder, ResultFile };
    std::string path;  ///< as given; a folder with "/" appended
    Kind kind = Kind::ResultFile;
    std::uint64_t files = 0;  ///< log files read (folders only)
    std::uint64_t lines = 0;  ///< lines read: of the log files, or of the result file
    std::uint64_t tags = 0;   ///< records the source gave
    // An initialiser, so that a list of the first five values still initialises every member without a warning.
    std::optional<RangeCounts> inRange{};  ///< with --from/--to (and the figures), beside the totals
};

}  // namespace tavrix::report
