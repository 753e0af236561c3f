// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#include "report/source_dates.h"

#include <algorithm>
#include <string>

#include <sys/stat.h>

#include "scan/log_folder.h"
#include "scan/scan_error.h"

namespace tavrix::report {

namespace {

void AddFile(const std::string& path, std::optional<FileDates>& dates) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return;
    if (!dates) {
        dates = FileDates{info.st_mtime, info.st_mtime};
    } else {
        dates->earliest = std::min(dates->earliest, info.st_mtime);
        dates->latest = std::max(dates->latest, info.st_mtime);
    }
}

}  // namespace

std::optional<FileDates> SourceFileDates(const std::vector<ReportSource>& sources) {
    std::optional<FileDates> dates;
    for (const ReportSource& source : sources) {
        if (source.kind == ReportSource::Kind::ResultFile) {
            if (source.path != "-") AddFile(source.path, dates);  // "-": standard input, no file date
            continue;
        }
        try {
            for (const LogFile& log : ListLogFiles(source.path).files) AddFile(source.path + log.name, dates);
        } catch (const ScanFailure&) {
            // The folder was scanned a moment ago; gone now, it has no dates.
        }
    }
    return dates;
}

}  // namespace tavrix::report
