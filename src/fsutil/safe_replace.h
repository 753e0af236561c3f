// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace tavrix {

/// Writes the whole content of a new file into the descriptor it is given;
/// throws (as WriteAll does) when it cannot.
using ContentWriter = std::function<void(int fd)>;

/// Writes all of `bytes` to `fd`, retrying after EINTR. Throws
/// std::system_error with the system's error number, EIO for a write that
/// makes no progress.
void WriteAll(int fd, std::string_view bytes);

/// Replaces the entry `name` of the folder `folderFd` with a regular file of
/// what `writeContent` writes, via a flushed temporary file renamed over it:
/// an earlier file survives any failure, a link there is replaced, not
/// followed; the new file has the old one's mode, or the write fails. Throws
/// std::runtime_error for a folder or device there, else
/// std::system_error with the system's reason.
void ReplaceFileSafely(int folderFd, std::string_view name, const ContentWriter& writeContent);

/// Whether the entry `entry` is a name that ReplaceFileSafely gives the
/// temporary files of `target`: "." + the target's name (cut to fit) +
/// ".tavrix-partial." + 24 random letters of the base64url alphabet.
bool IsTemporaryNameOf(std::string_view entry, std::string_view target);

/// Writes `content` to `path` as a program's output (-o FILE): a regular file
/// or missing name, where any links at `path` lead, by ReplaceFileSafely; a
/// character device, FIFO or socket is written into, never replaced; a
/// folder or block device is an error. Throws as ReplaceFileSafely.
void WriteOutputFile(const std::string& path, std::string_view content);

/// WriteOutputFile of what `writeContent` writes into the descriptor it is
/// given, as it makes it: a replaced file is still replaced only once all is
/// written, and an exception from `writeContent` leaves an earlier file as it was.
void WriteOutputFile(const std::string& path, const ContentWriter& writeContent);

}  // namespace tavrix
