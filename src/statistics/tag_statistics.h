#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>

#include "scan/event_line.h"

namespace tavrix {

/// The statistics record of one tag: its name as first seen and the number of
/// inactive, active and acknowledged events counted for it.
struct cTagName {
    std::string m_TagName;
    std::int32_t m_InactiveEvents = 0;
    std::int32_t m_ActiveEvents = 0;
    std::int32_t m_AckedEvents = 0;
};

/// The tag table of one scan: records in the order in which their tags first
/// appeared, found by exact (byte-wise, case-sensitive) name through a hash
/// index. Records never move once added, so the index can key on their names.
class TagTable {
public:
    TagTable() = default;
    TagTable(const TagTable&) = delete;
    TagTable& operator=(const TagTable&) = delete;

    /// Removes every record.
    void ClearTagNames();

    /// Counts one event of `kind` (kInactive, kActive or kAcknowledged) for the
    /// tag `name`, appending a record when the name is new.
    /// Throws std::overflow_error, counting nothing, when that counter already
    /// holds 2,147,483,647; throws std::invalid_argument for any other kind.
    void RecordTagEvent(EventKind kind, std::string_view name);

    /// The record named exactly `name`, or nullptr. Its counters may be
    /// changed; its name must not be.
    cTagName* Find(std::string_view name);

    /// The records in order of first appearance.
    const std::deque<cTagName>& Records() const { return m_Records; }
    std::size_t size() const { return m_Records.size(); }
    bool empty() const { return m_Records.empty(); }

private:
    std::deque<cTagName> m_Records;
    std::unordered_map<std::string_view, cTagName*> m_Index;
};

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
/// Throws std::runtime_error naming the path and the system's reason when the
/// file cannot be created, written (a full disk) or put in place, or when
/// something other than a regular file (a folder, FIFO, socket or device,
/// possibly reached through a link) stands at its place, or when the path is
/// not valid UTF-8 (Qt could not name it).
void WriteResultFile(const TagTable& table, const std::string& folder);

}  // namespace tavrix
