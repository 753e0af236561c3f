#pragma once

#include <cstdint>
#include <string>

#include "statistics/tag_statistics.h"

namespace tavrix::report {

/// One source of a report, as the report's summary lists it.
struct ReportSource {
    enum class Kind { Folder, ResultFile };
    std::string path;  ///< as given; a folder with "/" appended
    Kind kind = Kind::ResultFile;
    std::uint64_t files = 0;    ///< log files read (folders only)
    std::uint64_t lines = 0;    ///< lines read: of the log files, or of the result file
    std::uint64_t tags = 0;     ///< records the source gave
};

/// Adds the records of the source `path` to `merged` (see
/// TagTable::AddTagCounts). A folder is scanned exactly as the window scans
/// it, and nothing is written into it; anything else is read as a result
/// file (see MergeResultFile). Throws std::runtime_error, with the message
/// of the failed scan or read (naming the path and the reason), when the
/// source fails or a sum would pass 2,147,483,647; `merged` may then hold
/// part of the source.
ReportSource MergeSource(const std::string& path, TagTable& merged);

}  // namespace tavrix::report
