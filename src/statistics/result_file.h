#pragma once

#include <string>
#include <string_view>

#include "statistics/tag_table.h"

namespace tavrix {

/// The bytes of the result file for `table`: per record, in table order, an
/// apostrophe, the name unchanged, and the three counts in decimal, separated
/// by ";" and ended by CR LF. An empty table gives the empty text.
std::string FormatResult(const TagTable& table);

/// The name of the result file in the scanned folder.
inline constexpr std::string_view kResultFileName = "Result.skv";

/// Writes FormatResult(table) to `folder` + "Result.skv"; `folder` ends in "/".
/// The new content goes to a temporary file beside the old one, which it
/// replaces only once it is complete, so an earlier result file survives any
/// failure. A link is followed and its target replaced, the link kept.
/// Throws std::runtime_error with the reason (the system's, as far as Qt
/// tells it) when the file cannot be created, written (a full disk) or put in
/// place, or when something other than a regular file (a folder, FIFO,
/// socket or device, possibly reached through a link) stands at its place, or
/// when the path is not valid UTF-8 (Qt could not name it).
void WriteResultFile(const TagTable& table, const std::string& folder);

/// Writes `content` to the file `path` the way WriteResultFile writes the
/// result file, with the same guarantees and the same exceptions: for every
/// file a program replaces (the report's -o FILE).
void WriteFileSafely(const std::string& path, std::string_view content);

}  // namespace tavrix
