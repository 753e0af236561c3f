// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#include "scan/scan_run.h"

#include <cerrno>
#include <memory>
#include <new>
#include <stdexcept>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "line/event_line.h"
#include "line/line_splitter.h"
#include "fsutil/file_descriptor.h"
#include "scan/log_folder.h"
#include "scan/read_block.h"

namespace tavrix {

namespace {

// Large enough that reading costs little per byte, small enough to stay in cache.
constexpr std::size_t kBlockSize = std::size_t{1} << 20;

[[noreturn]] void ThrowFileError(ScanStep step, const std::string& path, int error) {
    throw ScanFailure(SystemError(step, path, error));
}

// The working state of one run, shared by its log files.
class Scanner {
public:
    Scanner(ScanFrontEnd& frontEnd, TagTable& tagNames, ScanSummary& summary)
        : m_FrontEnd(frontEnd), m_TagNames(tagNames), m_Summary(summary), m_Block(kBlockSize),
          m_Splitter(CarryMode::EventOnly) {}

    // Reads the log file `name` of the folder open as `folderFd`; `path`
    // names it in messages. Returns false when the front end asked to stop.
    bool ScanLogFile(int folderFd, const std::string& name, const std::string& path) {
        // Relative to the folder, so that neither the length of its path nor
        // a folder renamed since it was opened matters. Links are followed,
        // as a link to a regular file counts as a log. O_NONBLOCK: should
        // the name have turned into a FIFO since it was listed, opening it
        // must not wait for a writer.
        const FileDescriptor file(openat(folderFd, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (file.get() < 0) ThrowFileError(ScanStep::OpenLog, path, errno);
        struct stat info {};
        if (fstat(file.get(), &info) != 0) ThrowFileError(ScanStep::ReadLog, path, errno);
        if (!S_ISREG(info.st_mode)) return true;
        posix_fadvise(file.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
        ++m_Summary.files;

        m_Splitter.Reset();
        // The counters of the hot path live in locals rather than in members
        // or the summary: stores through the block's char pointers could
        // alias those, so the compiler would keep them in memory. The summary
        // is brought up to date before every yield and at the end of the file.
        int lineCounter = 0;
        std::size_t pending = 0;
        const char* const blockBegin = m_Block.data();
        std::size_t blockSize = 0;
        const auto onLine = [&](std::string_view line) {
            std::string_view rawTag;
            const EventKind kind = FindEvent(line, rawTag);
            if (kind != kNoEvent) {
                m_Pending[pending++] = TagTable::RawEvent{kind, rawTag};
                // A line that spans blocks (its stand-in, see CarryMode) lives
                // in the splitter only until this call returns, so its event
                // is counted at once. The batch never fills: a yield empties
                // it every ten lines.
                if (static_cast<std::size_t>(line.data() - blockBegin) >= blockSize) {
                    CountPending(pending, path);
                }
            }
            if (++lineCounter < kLinesPerYield) return true;
            lineCounter = 0;
            m_Summary.lines += kLinesPerYield;
            CountPending(pending, path);
            return m_FrontEnd.YieldToEvents(m_Summary);
        };

        try {
            for (;;) {
                const ssize_t got = read(file.get(), m_Block.data(), m_Block.size());
                if (got < 0) {
                    if (errno == EINTR) continue;
                    ThrowFileError(ScanStep::ReadLog, path, errno);
                }
                if (got == 0) break;
                m_Summary.bytes += static_cast<std::uint64_t>(got);
                blockSize = static_cast<std::size_t>(got);
                const bool goOn = m_Splitter.Feed(std::string_view(m_Block.data(), blockSize), onLine);
                CountPending(pending, path);  // before the next read overwrites the block
                if (!goOn || !m_FrontEnd.KeepResponsive(m_Summary)) return false;
            }
            const bool goOn = m_Splitter.Finish(onLine);
            m_Summary.lines += static_cast<std::uint64_t>(std::exchange(lineCounter, 0));
            CountPending(pending, path);
            return goOn;
        } catch (...) {
            // A failed run still tells how far it got.
            m_Summary.lines += static_cast<std::uint64_t>(lineCounter);
            throw;
        }
    }

private:
    // Events wait here, as views into the block, so that the tag table can
    // fetch the memory of several lookups at once.
    static constexpr std::size_t kMostPending = 16;
    static_assert(kMostPending >= kLinesPerYield, "the events between two yields must fit in the batch");

    // Counts the `pending` events waiting in m_Pending, and empties it.
    void CountPending(std::size_t& pending, const std::string& path) {
        const std::size_t count = pending;
        pending = 0;
        m_Summary.events += count;
        try {
            m_TagNames.RecordUpperCasedTagEvents(m_Pending, count);
        } catch (const std::overflow_error& overflow) {
            throw ScanFailure(OtherError(ScanStep::CountEvents, path, overflow.what()));
        } catch (const std::bad_alloc&) {
            throw ScanFailure(OtherError(ScanStep::CountEvents, path,
                                         "the tag table ran out of memory at " + std::to_string(m_TagNames.size()) +
                                             " tags"));
        }
    }

    ScanFrontEnd& m_FrontEnd;
    TagTable& m_TagNames;
    ScanSummary& m_Summary;
    ReadBlock m_Block;
    LineSplitter m_Splitter;
    TagTable::RawEvent m_Pending[kMostPending];
};

}  // namespace

ScanError ResultWriteError(const std::string& scanPath) {
    const std::string path = scanPath + std::string(kResultFileName);
    try {
        throw;
    } catch (const ScanFailure& failure) {
        return failure.error();
    } catch (const std::bad_alloc&) {
        return OtherError(ScanStep::WriteResult, path, "the result of the folder does not fit in memory");
    } catch (const std::system_error& error) {
        return SystemError(ScanStep::WriteResult, path, error.code().value());
    } catch (const std::exception& error) {
        return OtherError(ScanStep::WriteResult, path, error.what());
    }
}

ScanSummary RunScan(ScanFrontEnd& frontEnd, TagTable& tagNames, const ResultWriter& writeResult) {
    ScanSummary summary;
    const auto end = [&](ScanOutcome outcome) {
        summary.outcome = outcome;
        frontEnd.EndScan(summary);
        return summary;
    };

    frontEnd.BeginScan();
    if (!frontEnd.YieldToEvents(summary) || !frontEnd.YieldToEvents(summary)) return end(ScanOutcome::Stopped);

    tagNames.ClearTagNames();
    std::string scanPath;
    try {
        scanPath = MakeScanPath(frontEnd.ReadFolderText());
        if (scanPath.find('\0') != std::string::npos) {
            throw ScanFailure(OtherError(ScanStep::ListFolder, scanPath, "its name holds a NUL character"));
        }
        ScanFolder folder(scanPath);
        bool stopped = false;
        const LogListing listing = ListLogFiles(
            folder, [&] { return frontEnd.KeepResponsive(summary); }, &stopped);
        if (stopped) return end(ScanOutcome::Stopped);
        Scanner scanner(frontEnd, tagNames, summary);
        for (std::size_t index = 0; index < listing.files.size(); ++index) {
            frontEnd.BeginLogFile(listing, index);
            const std::string& name = listing.files[index].name;
            const std::string path = scanPath + name;
            bool goOn = true;
            try {
                goOn = scanner.ScanLogFile(folder.fd(), name, path);
            } catch (const std::bad_alloc&) {
                // What the tag table needs is reported by the table; what
                // else runs out is the line being read (the tag of an event
                // line: see CarryMode::EventOnly).
                throw ScanFailure(OtherError(ScanStep::ReadLog, path, "a line of it does not fit in memory"));
            }
            if (!goOn || !frontEnd.KeepResponsive(summary)) return end(ScanOutcome::Stopped);
        }
        try {
            if (writeResult) {
                writeResult(tagNames, scanPath);
            } else {
                WriteResultFile(tagNames, folder.fd());
            }
        } catch (...) {
            throw ScanFailure(ResultWriteError(scanPath));
        }
    } catch (const ScanFailure& failure) {
        summary.error = failure.error();
        return end(ScanOutcome::Failed);
    } catch (const std::bad_alloc&) {
        // Anything else that runs out (the folder's path, the run's own
        // buffers) still ends the run as a failure that the front end shows.
        summary.error = OtherError(ScanStep::ListFolder, scanPath, "out of memory");
        return end(ScanOutcome::Failed);
    }
    return end(ScanOutcome::Finished);
}

}  // namespace tavrix
