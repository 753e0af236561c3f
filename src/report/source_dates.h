// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#pragma once

#include <ctime>
#include <optional>
#include <vector>

#include "report/source_summary.h"

namespace tavrix::report {

/// The earliest and the latest time at which a file was last changed.
struct FileDates {
    std::time_t earliest = 0;
    std::time_t latest = 0;
};

/// When the log files of the folder `sources` and the result file `sources`
/// were last changed (their mtime), earliest and latest; nullopt when there
/// is no such file. A file or folder that cannot be read now is left out, and
/// so is standard input ("-").
std::optional<FileDates> SourceFileDates(const std::vector<ReportSource>& sources);

}  // namespace tavrix::report
