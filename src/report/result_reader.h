#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "statistics/tag_statistics.h"

namespace tavrix::report {

/// Adds the records of the result file content `text`, read from `path`, to
/// `table`, in file order (see TagTable::AddTagCounts): a tag already in the
/// table keeps its place, a new one is appended. The content must be exactly
/// what a scan writes: every line an apostrophe, the name, and three counts
/// separated by ";" and ended by CR LF; the counts are taken from the right,
/// so a name may hold ";" and "'". A count is decimal digits without sign or
/// leading zero, at most 2,147,483,647. An empty content holds no record.
/// Returns the number of lines read. Throws std::runtime_error, naming
/// `path`, the line number (from 1) and what is wrong with that line, for the
/// first line that breaks the form or whose counts would pass 2,147,483,647
/// when added; the lines before it have been added by then.
std::uint64_t MergeResultText(std::string_view text, const std::string& path, TagTable& table);

/// Reads the file `path` (a regular file or a pipe) and merges it with
/// MergeResultText. Throws std::runtime_error naming the path and the
/// system's reason when it cannot be opened or read, or when it is a folder,
/// a device or a socket.
std::uint64_t MergeResultFile(const std::string& path, TagTable& table);

}  // namespace tavrix::report
