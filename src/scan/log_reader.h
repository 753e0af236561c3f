// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

// How a log is opened and read: the one loop that reads a span of it through
// its one descriptor, up to the size it had when it was opened, and hands its
// lines to the sink of a way of counting. Nothing here knows the run.

#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <sys/types.h>

#include "fsutil/file_descriptor.h"
#include "line/line_kernel.h"
#include "line/line_splitter.h"
#include "scan/read_block.h"
#include "scan/scan_error.h"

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

/// Reads `size` bytes of `fd` at `at` into `into`, again after EINTR; gives
/// fewer only at the file's end. Throws ScanFailure naming `path`.
ssize_t ReadLogAt(int fd, std::uint64_t at, char* into, std::size_t size, const std::string& path);

/// How the read of a span ended.
struct SpanRead {
    bool stopped = false;  ///< the sink asked to stop
    bool cut = false;      ///< the log ended before its size at opening: cut since (copytruncate)
    /// Where the last whole line handed over ends, its terminator included (a
    /// LF may still follow a CR there); a later read of the log goes on from here.
    std::uint64_t wholeLinesEnd = 0;
};

/// The read block and the line splitter of one thread of a scan.
class LogReader {
public:
    LogReader() : m_Block(kBlockSize), m_Splitter(CarryMode::EventOnly) {}

    /// Reads the lines that begin in [begin, end) of `log` (`begin` a line
    /// start; `end` a line start or log.size) block by block, from the start
    /// of a page, and hands them over in order:
    ///   onRead(bytes)                 a block is read, before its lines;
    ///   onLine(line, colon)           each line, `colon` as FeedWithColons
    ///                                 gives it; a line that HoldsLine denies
    ///                                 is a stand-in that lives only during
    ///                                 the call; false stops;
    ///   afterBlock(goOn) -> bool      its lines are handed over (goOn: none
    ///                                 stopped): count what points into the
    ///                                 block before it is overwritten; false stops.
    /// The last line of the log without terminator counts unless the log has
    /// gone on within it since; the line carried across a cut is never handed
    /// over. A log of no size is still read once, so that one that cannot be
    /// read says so. `kKernel` finds the line ends (LineKernel::Avx2 only
    /// where the processor has it). Throws ScanFailure (ReadLog, `path`) when
    /// a read fails.
    template <LineKernel kKernel = LineKernel::Sse2, class OnRead, class OnLine, class AfterBlock>
    [[gnu::always_inline]] inline SpanRead Read(const OpenedLog& log, std::uint64_t begin, std::uint64_t end,
                                                const std::string& path, OnRead&& onRead, OnLine&& onLine,
                                                AfterBlock&& afterBlock);

    /// Whether `line`, handed over by Read, lies in the block read last
    /// rather than being the stand-in of a line that spans blocks.
    bool HoldsLine(std::string_view line) const { return m_Last.Holds(line.data()); }

    /// The block, for a way of counting's own small reads between spans.
    ReadBlock& Block() { return m_Block; }

private:
    // The bytes of the block read last.
    struct BlockBytes {
        std::uintptr_t begin = 0;
        std::size_t length = 0;
        bool Holds(const char* byte) const { return reinterpret_cast<std::uintptr_t>(byte) - begin < length; }
    };

    struct Span {
        const OpenedLog& log;
        const std::string& path;
        std::uint64_t at;   // where the next block begins
        std::uint64_t end;
        SpanRead read;
    };

    // Reads the block at span.at into m_Last; false at span.end, or
    // when the log was cut (span.read.cut).
    bool ReadNextBlock(Span& span);
    // After m_Last's lines: where the last whole line ends, and span.at on.
    void NoteWholeLines(Span& span);

    ReadBlock m_Block;
    BlockBytes m_Last;  // the bytes of m_Block read last
    LineSplitter m_Splitter;
};

template <LineKernel kKernel, class OnRead, class OnLine, class AfterBlock>
SpanRead LogReader::Read(const OpenedLog& log, std::uint64_t begin, std::uint64_t end, const std::string& path,
                         OnRead&& onRead, OnLine&& onLine, AfterBlock&& afterBlock) {
    // What lives from block to block stays in memory, out of the registers
    // that the loop over a block's lines needs.
    Span span{log, path, begin, end, {}};
    span.read.wholeLinesEnd = begin;
    if (log.size == 0) {
        if (begin == 0) LastLineGoesOn(log.file.get(), 0, path);
        return span.read;
    }
    m_Splitter.Reset();
    while (ReadNextBlock(span)) {
        onRead(m_Last.length);
        const bool goOn = m_Splitter.FeedWithColons<kKernel>(
            std::string_view(reinterpret_cast<const char*>(m_Last.begin), m_Last.length), onLine);
        NoteWholeLines(span);
        if (!afterBlock(goOn)) {
            span.read.stopped = true;
            return span.read;
        }
    }
    // The last line of the log without terminator: a line that its writer
    // has since gone on with is not whole yet and is left for the next scan.
    if (!span.read.cut && m_Splitter.Carrying()) {
        if (span.end == log.size && LastLineGoesOn(log.file.get(), log.size, path)) {
            m_Splitter.Reset();
        } else {
            span.read.stopped = !m_Splitter.FinishWithColons(onLine);
            span.read.wholeLinesEnd = span.end;
        }
    }
    return span.read;
}

}  // namespace tavrix::detail
