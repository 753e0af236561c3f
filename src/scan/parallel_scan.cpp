// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#include "scan/parallel_scan.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "line/event_line.h"
#include "line/line_splitter.h"
#include "fsutil/file_descriptor.h"
#include "scan/log_folder.h"
#include "scan/read_block.h"

namespace tavrix {

unsigned AvailableProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0) return static_cast<unsigned>(count);
    }
    return std::max(1u, std::thread::hardware_concurrency());
}

namespace {

constexpr std::size_t kBlockSize = std::size_t{1} << 20;
constexpr std::uint64_t kPageSize = ReadBlock::kAlignment;
constexpr std::uint64_t kToTheEnd = ~std::uint64_t{0};
constexpr unsigned kPiecesPerThread = 8;
constexpr auto kYieldInterval = std::chrono::milliseconds(20);

// A run of a log file's bytes. Its reader moves both ends forward to the
// next line start, so that the pieces of a file share its lines out with no
// line cut and none read twice.
struct Piece {
    std::size_t file = 0;      // in the listing
    std::uint64_t begin = 0;
    std::uint64_t end = kToTheEnd;  // kToTheEnd: the file's end, whenever it comes
};

struct PieceCounts {
    std::uint64_t lines = 0;
    std::uint64_t events = 0;
    std::uint64_t bytes = 0;
    bool regular = false;
};

// Thrown inside a reader thread for anything that is not a plain success:
// the run then counts again one file after the other, which tells the
// failure exactly as the sequential scan meets it.
struct CountAgain {};

// What the reader threads share: the work list, handed out in order, and
// the flags that stop them.
struct SharedWork {
    std::string scanPath;
    int folderFd = -1;  // the scanned folder, open: logs are opened relative to it
    const LogListing* listing = nullptr;
    std::vector<Piece> pieces;
    std::vector<PieceCounts> counts;  // one a piece, each written by its reader only
    std::atomic<std::size_t> next{0};
    std::atomic<bool> stop{false};
    std::atomic<bool> countAgain{false};
    std::atomic<std::uint64_t> bytesRead{0};
};

// One reader thread: a read block, a splitter and a tag table of its own.
class PieceReader {
public:
    explicit PieceReader(SharedWork& work) : m_Work(work), m_Block(kBlockSize), m_Splitter(CarryMode::EventOnly) {}

    // Takes pieces in order until none is left or the run stops.
    void Run() {
        try {
            for (;;) {
                if (m_Work.stop.load(std::memory_order_relaxed)) return;
                const std::size_t index = m_Work.next.fetch_add(1);
                if (index >= m_Work.pieces.size()) return;
                segments.emplace_back(index, table.size());
                if (!Read(m_Work.pieces[index], m_Work.counts[index])) return;
            }
        } catch (...) {
            m_Work.countAgain = true;
            m_Work.stop = true;
        }
    }

    TagTable table;
    // (piece, records of `table` before it): the records that first appeared
    // in each piece this thread read, in the order they appeared.
    std::vector<std::pair<std::size_t, std::size_t>> segments;

private:
    static constexpr std::size_t kMostPending = 32;

    // Returns false when the run was stopped. The counts are kept here and
    // stored in `shared` at the end: the pieces' counts lie side by side, and
    // a line counted into them would bounce their cache line between threads.
    bool Read(const Piece& piece, PieceCounts& shared) {
        PieceCounts counts;
        const bool done = ReadInto(piece, counts);
        shared = counts;
        return done;
    }

    bool ReadInto(const Piece& piece, PieceCounts& counts) {
        // As RunScan opens it: relative to the folder, links followed, and
        // without waiting should the name have turned into a FIFO.
        const std::string& name = m_Work.listing->files[piece.file].name;
        const FileDescriptor file(openat(m_Work.folderFd, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (file.get() < 0) throw CountAgain{};
        struct stat info {};
        if (fstat(file.get(), &info) != 0) throw CountAgain{};
        if (!S_ISREG(info.st_mode)) return true;
        counts.regular = true;
        posix_fadvise(file.get(), 0, 0, POSIX_FADV_SEQUENTIAL);

        // A piece holds the lines that begin in it: none when its first line
        // start lies at or past its nominal end, inside a line that began in
        // an earlier piece (that piece reads all of it). The search for that
        // start stops there, so that a long line is read twice at most, not
        // once by every piece it spans.
        const std::uint64_t begin = piece.begin == 0 ? 0 : LineStartFrom(file.get(), piece.begin, piece.end);
        if (begin >= piece.end) return true;
        const std::uint64_t end = piece.end == kToTheEnd ? kToTheEnd : LineStartFrom(file.get(), piece.end, kToTheEnd);
        m_Splitter.Reset();
        std::size_t pending = 0;
        const char* blockBegin = nullptr;
        const char* blockEnd = nullptr;
        const auto onLine = [&](std::string_view line) {
            ++counts.lines;
            std::string_view rawTag;
            const EventKind kind = FindEvent(line, rawTag);
            if (kind == kNoEvent) return true;
            m_Pending[pending++] = TagTable::RawEvent{kind, rawTag};
            // A carried line lives in the splitter only until this call returns.
            if (pending == kMostPending || line.data() < blockBegin || line.data() >= blockEnd) {
                CountPending(pending, counts);
            }
            return true;
        };
        for (std::uint64_t at = begin; at < end;) {
            if (m_Work.stop.load(std::memory_order_relaxed)) return false;
            // Read from the start of a page, so that the kernel copies page
            // onto page.
            const std::uint64_t from = at - at % kPageSize;
            std::size_t want = m_Block.size();
            if (end != kToTheEnd) want = static_cast<std::size_t>(std::min<std::uint64_t>(want, end - from));
            const ssize_t got = ReadAt(file.get(), from, want);
            const std::size_t skip = static_cast<std::size_t>(at - from);
            if (got <= static_cast<ssize_t>(skip)) break;  // the file ends here
            const std::size_t size = static_cast<std::size_t>(got) - skip;
            blockBegin = m_Block.data() + skip;
            blockEnd = blockBegin + size;
            counts.bytes += size;
            m_Work.bytesRead.fetch_add(size, std::memory_order_relaxed);
            m_Splitter.Feed(std::string_view(blockBegin, size), onLine);
            CountPending(pending, counts);  // before the next read overwrites the block
            at += size;
            // A regular file reads short only at its end.
            if (static_cast<std::size_t>(got) < want) break;
        }
        m_Splitter.Finish(onLine);
        CountPending(pending, counts);
        return true;
    }

    ssize_t ReadAt(int fd, std::uint64_t at, std::size_t size) {
        for (;;) {
            const ssize_t got = pread(fd, m_Block.data(), size, static_cast<off_t>(at));
            if (got >= 0) return got;
            if (errno != EINTR) throw CountAgain{};
        }
    }

    // The first line start at or after `at` (> 0): `at` itself when the byte
    // before it ends a line, unless that byte is the CR of a CR LF; else the
    // place after the next line end; or the file's end. Both pieces that
    // meet at a nominal end find the same place. Gives up, returning a place
    // at or past `limit`, once the search has got there.
    std::uint64_t LineStartFrom(int fd, std::uint64_t at, std::uint64_t limit) {
        std::uint64_t from = at - 1;
        bool afterCr = false;
        // A line end is usually a few dozen bytes on: a page is read first,
        // more only for a long line.
        std::size_t want = static_cast<std::size_t>(kPageSize);
        for (;;) {
            if (from >= limit) return from;
            const ssize_t got = ReadAt(fd, from, want);
            want = m_Block.size();
            if (got <= 0) return from;
            const char* const bytes = m_Block.data();
            const char* const end = bytes + got;
            const char* p = bytes;
            if (afterCr) return from + (*p == '\n' ? 1 : 0);
            if (from == at - 1) {
                // The byte before `at`.
                if (*p == '\n') return at;
                afterCr = *p == '\r';
                ++p;
                if (afterCr && p != end) return at + (*p == '\n' ? 1 : 0);
            }
            if (!afterCr) {
                const char* const stop = FindLineEnd(p, end);
                if (stop != end) {
                    const std::uint64_t next = from + static_cast<std::uint64_t>(stop - bytes) + 1;
                    if (*stop == '\n') return next;
                    if (stop + 1 != end) return next + (stop[1] == '\n' ? 1 : 0);
                    afterCr = true;
                }
            }
            from += static_cast<std::uint64_t>(got);
        }
    }

    void CountPending(std::size_t& pending, PieceCounts& counts) {
        const std::size_t count = pending;
        pending = 0;
        counts.events += count;
        try {
            table.RecordUpperCasedTagEvents(m_Pending, count);
        } catch (const std::overflow_error&) {
            // This thread's own counter is full: the merged one would pass
            // the limit too, and the sequential count says where.
            throw CountAgain{};
        }
    }

    SharedWork& m_Work;
    ReadBlock m_Block;
    LineSplitter m_Splitter;
    TagTable::RawEvent m_Pending[kMostPending];
};

// The work list: each file one piece, or several of `chunkBytes` where it
// is larger.
std::vector<Piece> CutIntoPieces(const LogListing& listing, std::uint64_t chunkBytes) {
    std::vector<Piece> pieces;
    for (std::size_t file = 0; file < listing.files.size(); ++file) {
        const std::uint64_t size = listing.files[file].size;
        std::uint64_t begin = 0;
        for (; size - begin > chunkBytes; begin += chunkBytes) pieces.push_back(Piece{file, begin, begin + chunkBytes});
        pieces.push_back(Piece{file, begin, kToTheEnd});
    }
    return pieces;
}

std::uint64_t PickChunkBytes(const LogListing& listing, unsigned threads) {
    constexpr std::uint64_t kStep = kBlockSize;
    const std::uint64_t share = listing.totalBytes / (std::uint64_t{threads} * kPiecesPerThread);
    return std::max(kStep, (share + kStep - 1) / kStep * kStep);
}

// The records of the readers' tables in the order in which their tags first
// appeared in the listing: pieces in order, and within a piece the order of
// its reader's table. A tag seen first in an earlier piece by another reader
// is already there and only has its counts added.
void MergeTables(const std::vector<std::unique_ptr<PieceReader>>& readers, TagTable& tagNames) {
    std::vector<std::tuple<std::size_t, std::size_t, std::size_t>> order;  // piece, reader, first record
    for (std::size_t r = 0; r < readers.size(); ++r) {
        for (const auto& [piece, first] : readers[r]->segments) order.emplace_back(piece, r, first);
    }
    std::sort(order.begin(), order.end());
    for (const auto& [piece, r, first] : order) {
        const auto& records = readers[r]->table.Records();
        // The records up to the reader's next segment first appeared in this piece.
        const auto& segments = readers[r]->segments;
        const auto next = std::upper_bound(segments.begin(), segments.end(), std::make_pair(piece, ~std::size_t{0}));
        const std::size_t last = next == segments.end() ? records.size() : next->second;
        tagNames.AddRecordsOf(readers[r]->table, first, last);
    }
}

// RunScan's front end, for the run that counts again after a failure: the
// run has begun already, and the folder text is the one read first.
class CountAgainFrontEnd : public ScanFrontEnd {
public:
    CountAgainFrontEnd(ScanFrontEnd& frontEnd, std::string folderText)
        : m_FrontEnd(frontEnd), m_FolderText(std::move(folderText)) {}
    void BeginScan() override {}
    bool YieldToEvents(const ScanSummary& progress) override { return m_FrontEnd.YieldToEvents(progress); }
    bool KeepResponsive(const ScanSummary& progress) override { return m_FrontEnd.KeepResponsive(progress); }
    std::string ReadFolderText() override { return m_FolderText; }
    void BeginLogFile(const LogListing& listing, std::size_t index) override { m_FrontEnd.BeginLogFile(listing, index); }
    void EndScan(const ScanSummary& summary) override { m_FrontEnd.EndScan(summary); }

private:
    ScanFrontEnd& m_FrontEnd;
    std::string m_FolderText;
};

}  // namespace

ScanSummary RunParallelScan(ScanFrontEnd& frontEnd, TagTable& tagNames, const ParallelScanOptions& options,
                            const ResultWriter& writeResult) {
    const unsigned threads = options.threads == 0 ? AvailableProcessors() : options.threads;
    if (threads == 1) return RunScan(frontEnd, tagNames, writeResult);

    ScanSummary summary;
    const auto end = [&](ScanOutcome outcome) {
        summary.outcome = outcome;
        frontEnd.EndScan(summary);
        return summary;
    };
    frontEnd.BeginScan();
    if (!frontEnd.YieldToEvents(summary) || !frontEnd.YieldToEvents(summary)) return end(ScanOutcome::Stopped);

    tagNames.ClearTagNames();
    const std::string folderText = frontEnd.ReadFolderText();
    const auto countAgain = [&] {
        CountAgainFrontEnd again(frontEnd, folderText);
        return RunScan(again, tagNames, writeResult);
    };

    SharedWork work;
    std::unique_ptr<ScanFolder> folder;
    LogListing listing;
    try {
        work.scanPath = MakeScanPath(folderText);
        if (work.scanPath.find('\0') != std::string::npos) return countAgain();
        folder = std::make_unique<ScanFolder>(work.scanPath);
        work.folderFd = folder->fd();
        bool stopped = false;
        listing = ListLogFiles(
            *folder, [&] { return frontEnd.KeepResponsive(summary); }, &stopped);
        if (stopped) return end(ScanOutcome::Stopped);
        work.listing = &listing;
        work.pieces = CutIntoPieces(listing, options.chunkBytes != 0 ? options.chunkBytes : PickChunkBytes(listing, threads));
        work.counts.resize(work.pieces.size());
    } catch (...) {
        return countAgain();
    }

    // The readers; this thread waits for them, yields to the front end and
    // tells it where the reading has got.
    std::vector<std::unique_ptr<PieceReader>> readers;
    std::vector<std::thread> running;
    std::mutex mutex;
    std::condition_variable finished;
    unsigned done = 0;
    std::size_t announced = 0;  // files whose reading the front end was told of
    const auto announce = [&](std::size_t upTo) {
        for (; announced < upTo; ++announced) frontEnd.BeginLogFile(listing, announced);
    };
    const unsigned count = static_cast<unsigned>(std::min<std::size_t>(threads, work.pieces.size()));
    try {
        for (unsigned i = 0; i < count; ++i) readers.push_back(std::make_unique<PieceReader>(work));
        for (unsigned i = 0; i < count; ++i) {
            running.emplace_back([&, reader = readers[i].get()] {
                reader->Run();
                const std::lock_guard<std::mutex> lock(mutex);
                ++done;
                finished.notify_one();
            });
        }
    } catch (...) {
        // No memory or no thread to be had: the sequential count needs neither.
        work.stop = true;
        work.countAgain = true;
    }
    bool stopAsked = false;
    {
        std::unique_lock<std::mutex> lock(mutex);
        while (done < running.size()) {
            finished.wait_for(lock, kYieldInterval, [&] { return done == running.size(); });
            lock.unlock();
            const std::size_t started = std::min(work.next.load(), work.pieces.size());
            if (started != 0) announce(work.pieces[started - 1].file + 1);
            summary.bytes = work.bytesRead.load(std::memory_order_relaxed);
            if (!stopAsked && (!frontEnd.YieldToEvents(summary) || !frontEnd.KeepResponsive(summary))) {
                stopAsked = true;
                work.stop = true;
            }
            lock.lock();
        }
    }
    for (std::thread& thread : running) thread.join();
    if (stopAsked) return end(ScanOutcome::Stopped);
    if (work.countAgain) {
        readers.clear();
        tagNames.ClearTagNames();
        return countAgain();
    }

    try {
        MergeTables(readers, tagNames);
    } catch (...) {
        // A sum that would pass 2,147,483,647, or no memory for the merge.
        readers.clear();
        tagNames.ClearTagNames();
        return countAgain();
    }
    readers.clear();
    announce(listing.files.size());
    summary.lines = summary.events = summary.bytes = summary.files = 0;
    for (std::size_t i = 0; i < work.pieces.size(); ++i) {
        const PieceCounts& counts = work.counts[i];
        summary.lines += counts.lines;
        summary.events += counts.events;
        summary.bytes += counts.bytes;
        if (work.pieces[i].begin == 0 && counts.regular) ++summary.files;
    }
    try {
        if (writeResult) {
            writeResult(tagNames, work.scanPath);
        } else {
            WriteResultFile(tagNames, folder->fd());
        }
    } catch (...) {
        summary.error = ResultWriteError(work.scanPath);
        return end(ScanOutcome::Failed);
    }
    return end(ScanOutcome::Finished);
}

}  // namespace tavrix
