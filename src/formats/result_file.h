// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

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

/// Writes FormatResult(table) as "Result.skv" into the folder open as
/// `folderFd` (opened with O_DIRECTORY) by ReplaceFileSafely: an earlier
/// result survives any failure, a link there is replaced, not followed.
/// Throws std::system_error or std::runtime_error as ReplaceFileSafely does.
void WriteResultFile(const TagTable& table, int folderFd);

/// The same for the folder named `folder` (ending in "/"), opened once for
/// it; names in any bytes work. Throws std::system_error when it cannot be opened.
void WriteResultFile(const TagTable& table, const std::string& folder);

}  // namespace tavrix
