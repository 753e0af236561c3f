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

/// Replaces the entry `name` (a bare name) of the folder open as `folderFd`
/// with a new regular file of what `writeContent` writes, through a locked
/// temporary file beside it that is flushed and renamed over it: an earlier
/// file survives any failure. A link at `name` is replaced, never followed;
/// a folder, FIFO, socket or device there is an error (std::runtime_error),
/// as is a regular file that may not be written; other failures throw
/// std::system_error. Removes what killed writers left beside `name`.
void ReplaceFileSafely(int folderFd, std::string_view name, const ContentWriter& writeContent);

/// Whether the entry `entry` is a name that ReplaceFileSafely gives the
/// temporary files of `target`: "." + the target's name (cut to fit) +
/// ".tavrix-partial." + 24 random letters of the base64url alphabet.
bool IsTemporaryNameOf(std::string_view entry, std::string_view target);

/// Writes `content` to `path` as a program's output file (-o FILE). A
/// regular file or a missing name is replaced through ReplaceFileSafely,
/// where a link (or chain of links) at `path` leads, the links kept; a
/// character device, FIFO or socket is written into (a FIFO waits for its
/// reader); a folder or block device is an error. Throws as ReplaceFileSafely.
void WriteOutputFile(const std::string& path, std::string_view content);

}  // namespace tavrix
