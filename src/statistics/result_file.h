// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "statistics/tag_table.h"

namespace tavrix {

/// The bytes of the result file for `table`: per record, in table order, an
/// apostrophe, the name unchanged, and the three counts in decimal, separated
/// by ";" and ended by CR LF. An empty table gives the empty text.
std::string FormatResult(const TagTable& table);

/// The name of the result file in the scanned folder.
inline constexpr std::string_view kResultFileName = "Result.skv";

/// The names of the temporary files that WriteResultFile writes beside the
/// result: this prefix and six letters, digits, "-" or "_".
inline constexpr std::string_view kResultTemporaryPrefix = ".Result.skv.";

/// Whether `name` is one of those temporary names.
bool IsResultTemporaryName(std::string_view name);

/// Writes FormatResult(table) as "Result.skv" into the folder open as
/// `folderFd` (a descriptor of the folder itself, opened with O_DIRECTORY).
///
/// The new content goes to a temporary file ".Result.skv.XXXXXX" created in
/// that folder, is written whole and flushed to disk (fsync), and is then
/// renamed onto "Result.skv" in the same folder, whose own entry is flushed
/// last. An earlier result file therefore survives any failure byte for
/// byte, and the temporary file is removed. (Only when the last step, the
/// flush of the folder, fails is the new result already in place; the error
/// is reported all the same, as the rename may not be on disk.) Where the
/// earlier entry is a regular file, the new one keeps its permission bits
/// (without set-id bits) and, where the process may (root), its owner and
/// group.
///
/// The entry "Result.skv" is replaced, never followed: a link there is
/// replaced by the new file and its target is left alone. A folder, FIFO,
/// socket or device at "Result.skv" is an error and stays as it was; so is a
/// regular file that the process may not write (as opening it for writing
/// would fail).
///
/// SIGINT, SIGTERM, SIGHUP and SIGQUIT are held back on the calling thread
/// while the temporary file exists, so such a signal ends the process only
/// once the old or the new result is in place and nothing else is left. A
/// writer killed outright (SIGKILL, a crash, a power cut) may leave its
/// temporary file; the next write into the folder removes such leftovers.
/// It looks for them in `leftovers` when given (the temporary names that a
/// listing of the folder just met, so that the folder need not be listed
/// twice), else in the folder itself.
///
/// Throws std::system_error with the system's error number when a step fails
/// (a full disk, a read-only file system, missing rights), or
/// std::runtime_error with the reason when the place is taken by something
/// other than a regular file.
void WriteResultFile(const TagTable& table, int folderFd, const std::vector<std::string>* leftovers = nullptr);

/// The same for the folder named `folder` (which ends in "/"): the folder is
/// opened once and everything else happens through that descriptor. Names in
/// any bytes work.
void WriteResultFile(const TagTable& table, const std::string& folder);

/// Writes `content` to the file `path` the way WriteResultFile writes the
/// result file, with the same guarantees and the same exceptions (the
/// temporary file is "." + the file's name + "." + six letters, beside it):
/// for every file a program replaces (the report's -o FILE).
void WriteFileSafely(const std::string& path, std::string_view content);

}  // namespace tavrix
