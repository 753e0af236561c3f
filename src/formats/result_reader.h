// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "statistics/tag_table.h"

namespace tavrix::formats {

/// A source of a report that failed: what failed, the path and the reason.
/// what() gives the sentence, `Cannot read the result file "/x/Result.skv":
/// line 3 does not end in CR LF`.
class SourceFailure : public std::runtime_error {
public:
    enum class Step {
        OpenSource,  ///< a source that is neither a folder nor a file: it cannot be found at all
        ReadResult,  ///< reading a result file
        BadLine,     ///< a line of a result file that is not as a scan writes it
        AddCounts,   ///< adding a source's counts to the merged table would pass 2,147,483,647
    };
    SourceFailure(Step step, std::string path, std::string reason);
    Step step() const { return m_Step; }
    const std::string& path() const { return m_Path; }
    const std::string& reason() const { return m_Reason; }

private:
    Step m_Step;
    std::string m_Path;
    std::string m_Reason;
};

/// Adds the records of the result file content `text` (named `path` in
/// errors) to `table` in file order (TagTable::AddTagCounts). Each line must
/// be as a scan writes it, counts read from the right; returns the lines read.
/// Throws SourceFailure for the first bad line (BadLine) or overflow (AddCounts).
std::uint64_t MergeResultText(std::string_view text, const std::string& path, TagTable& table);

/// Reads the file `path` (a regular file or a pipe; "-" is standard input) a block at a time and
/// merges its lines as MergeResultText does; a line of any length is read, and
/// held only while it can still be one as a scan writes it. Throws SourceFailure
/// (ReadResult) naming the path and the system's reason when it cannot be
/// opened or read, or when it is a folder, a device or a socket, or a closed
/// standard input (which a front end reopens write-only on /dev/null).
std::uint64_t MergeResultFile(const std::string& path, TagTable& table);

}  // namespace tavrix::formats
