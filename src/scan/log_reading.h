// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

// What both ways of counting share: how a log is opened and how far it is
// read, and the batch through which its events reach the sinks.

#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "line/event_kind.h"
#include "line/event_time.h"
#include "scan/scan_error.h"
#include "scan/scan_run.h"
#include "fsutil/file_descriptor.h"
#include "statistics/tag_table.h"
#include "statistics/timeline.h"

namespace tavrix::detail {

/// Large enough that reading costs little per byte, small enough to stay in cache.
inline constexpr std::size_t kBlockSize = std::size_t{1} << 20;

/// A log opened for a scan, with the size it had then: the scan reads no
/// further, so that a log still being written is counted as it was.
struct OpenedLog {
    FileDescriptor file;
    std::uint64_t size = 0;
    bool regular = false;  ///< false: the name no longer leads to a regular file; it is passed over
};

/// Opens the log `name` of the folder open as `folderFd`, links followed and
/// without waiting on a FIFO. Throws ScanFailure naming `path`.
OpenedLog OpenLog(int folderFd, const std::string& name, const std::string& path);

/// After the first `size` bytes of the log were read and its last line had no
/// terminator: whether the log has gone on since within that line, so that the
/// line was cut by its writer and is no line yet. Throws ScanFailure naming `path`.
bool LastLineGoesOn(int fd, std::uint64_t size, const std::string& path);

/// Every read of a log fails the same way: a ScanFailure of ScanStep::ReadLog.
[[noreturn]] void ThrowReadError(const std::string& path, int error);

/// Events of a block wait here, as views into the block, so that the tag table
/// can fetch the memory of several lookups at once; with kTimed, each keeps its
/// line's time too, for the timeline.
template <bool kTimed>
class EventBatch {
public:
    static constexpr std::size_t kCapacity = 16;

    /// Adds the event of `line`; Count must follow before the batch is full
    /// and before the block under the views is overwritten.
    void Add(EventKind kind, std::string_view rawTag, std::string_view line) {
        m_Events[m_Size] = TagTable::RawEvent{kind, rawTag};
        if constexpr (kTimed) m_Times[m_Size] = ParseEventTime(line.substr(0, kTimeBytes));
        ++m_Size;
    }
    std::size_t size() const { return m_Size; }
    bool full() const { return m_Size == kCapacity; }
    const TagTable::RawEvent& operator[](std::size_t i) const { return m_Events[i]; }
    /// The time of event i's line, with kTimed.
    const std::optional<EventTime>& TimeOf(std::size_t i) const { return m_Times[kTimed ? i : 0]; }
    void Clear() { m_Size = 0; }

    /// Counts the waiting events into the sinks and empties the batch. Throws
    /// what TagTable::RecordUpperCasedTagEvents throws, counting nothing of the
    /// event that failed and nothing after it.
    void Count(TagTable& table, Timeline* timeline) {
        const std::size_t count = m_Size;
        m_Size = 0;
        if constexpr (!kTimed) {
            table.RecordUpperCasedTagEvents(m_Events, count);
        } else {
            std::uint32_t positions[kCapacity];
            table.RecordUpperCasedTagEvents(m_Events, count, positions);
            for (std::size_t i = 0; i < count; ++i) {
                if (m_Times[i]) {
                    timeline->events.push_back(TimedEvent{*m_Times[i], positions[i], m_Events[i].kind});
                } else {
                    ++timeline->untimed;
                }
            }
        }
    }

private:
    static constexpr std::size_t kTimeBytes = 19;

    TagTable::RawEvent m_Events[kCapacity];
    std::optional<EventTime> m_Times[kTimed ? kCapacity : 1];
    std::size_t m_Size = 0;
};

/// The ways of counting, for RunScan. Each counts the logs of `listing` into
/// the sinks, tells the front end of each file and keeps `summary` up to date;
/// throws ScanFailure for a failure of the folder's logs.
struct CountContext {
    ScanFrontEnd& frontEnd;
    const ScanFolder& folder;
    const LogListing& listing;
    EventSinks sinks;
    ScanSummary& summary;
};

enum class Counted {
    All,         ///< every log was counted
    Stopped,     ///< the front end asked to stop
    CountAgain,  ///< (in pieces only) something failed: count again one file after the other
};

/// One file after the other, with the exact yield cadence.
Counted CountOneFileAfterTheOther(CountContext& context);

/// In pieces on `threads` threads (2 or more), merged in listing and piece
/// order; gives Counted::CountAgain, having released all it held, on any failure.
Counted CountInPieces(CountContext& context, unsigned threads, std::uint64_t chunkBytes);

}  // namespace tavrix::detail
