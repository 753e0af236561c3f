// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "statistics/tag_table.h"

namespace tavrix::report {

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

/// Adds the records of the result file content `text`, read from `path`, to
/// `table`, in file order (see TagTable::AddTagCounts): a tag already in the
/// table keeps its place, a new one is appended. The content must be exactly
/// what a scan writes: every line an apostrophe, the name, and three counts
/// separated by ";" and ended by CR LF; the counts are taken from the right,
/// so a name may hold ";" and "'". A count is decimal digits without sign or
/// leading zero, at most 2,147,483,647. An empty content holds no record.
/// Returns the number of lines read. Throws SourceFailure (BadLine),
/// naming `path`, the line number (from 1) and what is wrong with that line,
/// for the first line that breaks the form, and SourceFailure (AddCounts)
/// for the first whose counts would pass 2,147,483,647 when added; the lines
/// before it have been added by then.
std::uint64_t MergeResultText(std::string_view text, const std::string& path, TagTable& table);

/// Reads the file `path` (a regular file or a pipe; "-" is standard input) and merges it with
/// MergeResultText. Throws SourceFailure (ReadResult) naming the path and
/// the system's reason when it cannot be opened or read, or when it is a folder,
/// a device or a socket.
std::uint64_t MergeResultFile(const std::string& path, TagTable& table);

}  // namespace tavrix::report
