// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

// Counting in pieces on several threads: the log files, and pieces of large
// ones cut at line ends, are read at the same time, each thread counting into
// sinks of its own; the sinks are then merged in listing and piece order, so
// that the table and the timeline are those of one file after the other.

#include <sched.h>
#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <new>
#include <mutex>
#include <limits>
#include <optional>
#include <stdexcept>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>


#include "line/event_line.h"
#include "line/event_search.h"
#include "line/line_splitter.h"
#include "scan/counting_strategies.h"
#include "scan/event_batch.h"
#include "scan/log_reader.h"
#include "scan/piece_budget.h"
#include "scan/scan_run.h"
#include "statistics/shared_tag_index.h"
#include "threads/run_parts.h"
#include "threads/worker_thread.h"

namespace tavrix {

namespace detail {

namespace {

constexpr std::uint64_t kPageSize = ReadBlock::kAlignment;
constexpr std::uint64_t kToTheEnd = ~std::uint64_t{0};
constexpr unsigned kPiecesPerThread = 8;
constexpr auto kYieldInterval = std::chrono::milliseconds(20);

// A run of a log file's bytes. Its reader moves both ends forward to the
// next line start, so that the pieces of a file share its lines out with no
// line cut and none read twice.
struct Piece {
    std::size_t file = 0;  // in the listing
    std::uint64_t begin = 0;
    std::uint64_t end = kToTheEnd;  // kToTheEnd: the file's end
};

struct PieceCounts {
    std::uint64_t lines = 0;
    std::uint64_t events = 0;
    std::uint64_t bytes = 0;
    bool regular = false;  // the piece that begins the file found a regular file
};

// Thrown inside a reader thread for anything that is not a plain success:
// the run then counts again one file after the other, which tells the
// failure exactly as the window meets it.
struct CountAgain {};

// The logs as their pieces share them: each is opened once, by the first
// reader that reaches one of its pieces, and every piece is read through
// that one descriptor up to the size the log had then; the last piece done
// closes it.
class SharedLogs {
public:
    SharedLogs(const CountContext& context, const std::vector<Piece>& pieces)
        : m_Context(context), m_Logs(context.listing.files.size()) {
        for (const Piece& piece : pieces) ++m_Logs[piece.file].piecesLeft;
    }

    // The log of `file`, opened on first use. Throws CountAgain when it
    // cannot be opened (the one-thread count then says why).
    const OpenedLog& Open(std::size_t file) {
        const std::lock_guard<std::mutex> lock(LockOf(file));
        Entry& entry = m_Logs[file];
        if (entry.failed) throw CountAgain{};
        if (!entry.log) {
            try {
                const std::string& name = m_Context.listing.files[file].name;
                entry.log.emplace(OpenLog(m_Context.folder.fd(), name, m_Context.folder.path() + name));
            } catch (...) {
                entry.failed = true;
                throw CountAgain{};
            }
        }
        return *entry.log;
    }

    // One piece of `file` is done with it.
    void Release(std::size_t file) {
        const std::lock_guard<std::mutex> lock(LockOf(file));
        Entry& entry = m_Logs[file];
        if (--entry.piecesLeft == 0) entry.log.reset();
    }

private:
    struct Entry {
        std::optional<OpenedLog> log;
        unsigned piecesLeft = 0;
        bool failed = false;
    };

    std::mutex& LockOf(std::size_t file) { return m_Locks[file % m_Locks.size()]; }

    const CountContext& m_Context;
    std::vector<Entry> m_Logs;
    std::array<std::mutex, 64> m_Locks;
};

// What the reader threads share: the work list, handed out in order, and
// the flags that stop them.
struct SharedWork {
    SharedWork(const CountContext& context, std::vector<Piece> cut)
        : pieces(std::move(cut)), counts(pieces.size()), logs(context, pieces) {}

    std::vector<Piece> pieces;
    std::vector<PieceCounts> counts;  // one a piece, each written by its reader only
    SharedLogs logs;
    SharedTagIndex tags;  // the tags' ids, the same for every reader
    std::atomic<std::size_t> next{0};
    std::atomic<bool> stop{false};
    std::atomic<bool> countAgain{false};
    std::atomic<std::uint64_t> bytesRead{0};
    unsigned readers = 0;  // set before any starts
    std::uint64_t folderBytes = 0;
    // Set when the tags outgrew the readers: how many to count again on (1: one thread).
    std::atomic<unsigned> fewerReaders{0};
};

// Timed events kept in chunks that never move: collecting millions of them
// copies none as they grow. Each chunk is mapped on its own, so that one
// given back leaves the process: from the heap (where glibc puts blocks of
// this size once it has freed a few mapped ones) the chunks already copied
// into the timeline would stay resident beside it. Where the caller asks
// (KeepEventChunksForTheNextRun), up to kKeptChunks given back are kept for
// the next scan (a report scans folder after folder): one taken from them is
// not mapped and its pages made again.
class EventChunks {
public:
    void push_back(const TimedEvent& event) {
        if ((m_Size & kMask) == 0) m_Chunks.push_back(MapChunk());
        m_Chunks.back()[m_Size & kMask] = event;
        ++m_Size;
    }
    std::size_t size() const { return m_Size; }
    const TimedEvent& operator[](std::size_t i) const { return m_Chunks[i >> kShift][i & kMask]; }
    void clear() {
        m_Chunks.clear();
        m_Size = 0;
        m_Released = 0;
    }
    // Gives back the chunks that hold only events before `end`; those events
    // are not to be read again.
    void ReleaseBefore(std::size_t end) {
        for (; m_Released < (end >> kShift); ++m_Released) m_Chunks[m_Released].reset();
    }

private:
    static constexpr std::size_t kShift = 16;  // 65,536 events, 1 MiB, a chunk
    static constexpr std::size_t kMask = (std::size_t{1} << kShift) - 1;
    static constexpr std::size_t kChunkBytes = (kMask + 1) * sizeof(TimedEvent);
    static constexpr std::size_t kKeptChunks = 32;  // 32 MiB
    struct Kept {
        std::mutex lock;
        bool keep = false;
        std::vector<TimedEvent*> chunks;
    };

public:
    static Kept& KeptChunks() {
        static Kept kept;  // never destroyed before the scans end: chunks are given back to it
        return kept;
    }
    static void KeepForTheNextRun(bool keep) {
        Kept& kept = KeptChunks();
        const std::lock_guard<std::mutex> hold(kept.lock);
        kept.keep = keep;
        if (keep) return;
        for (TimedEvent* const chunk : kept.chunks) munmap(chunk, kChunkBytes);
        kept.chunks.clear();
    }

private:
    struct GiveBack {
        void operator()(TimedEvent* chunk) const {
            Kept& kept = KeptChunks();
            {
                const std::lock_guard<std::mutex> hold(kept.lock);
                if (kept.keep && kept.chunks.size() < kKeptChunks && kept.chunks.size() < kept.chunks.capacity()) {
                    kept.chunks.push_back(chunk);
                    return;
                }
            }
            munmap(chunk, kChunkBytes);
        }
    };
    using Chunk = std::unique_ptr<TimedEvent[], GiveBack>;
    static Chunk MapChunk() {
        Kept& kept = KeptChunks();
        {
            const std::lock_guard<std::mutex> hold(kept.lock);
            if (kept.chunks.capacity() < kKeptChunks) kept.chunks.reserve(kKeptChunks);
            if (!kept.chunks.empty()) {
                TimedEvent* const chunk = kept.chunks.back();
                kept.chunks.pop_back();
                return Chunk(chunk);
            }
        }
        return Chunk(static_cast<TimedEvent*>(threads::MapFreshPages(kChunkBytes)));
    }
    std::vector<Chunk> m_Chunks;
    std::size_t m_Size = 0;
    std::size_t m_Released = 0;  // chunks given back, from the first
};

// One reader thread: a read block, a splitter, and counts of its own for the
// tags' shared ids.
class PieceReader {
public:
    PieceReader(SharedWork& work, bool timed, bool keepUntimed)
        : m_Work(work), m_Timed(timed), m_KeepUntimed(keepUntimed) {}

    // Takes pieces in order until none is left or the run stops.
    void Run() {
        try {
            for (;;) {
                if (m_Work.stop.load(std::memory_order_relaxed)) return;
                const std::size_t index = m_Work.next.fetch_add(1);
                if (index >= m_Work.pieces.size()) return;
                segments.push_back(Segment{index, firstSeen.size(), events.size(), untimed});
                const bool done = m_Timed ? Read<true>(index) : Read<false>(index);
                if (!done) return;
            }
        } catch (...) {
            m_Work.countAgain = true;
            m_Work.stop = true;
        }
    }

    // Where each piece this thread read begins in `firstSeen` and `events`.
    struct Segment {
        std::size_t piece;
        std::size_t firstTag;
        std::size_t firstEvent;
        std::uint64_t untimedBefore;
    };

    // By tag id: the events this thread counted, per kind.
    std::vector<std::array<std::uint32_t, 3>> counts;
    // The ids of the tags in the order this thread first met them.
    std::vector<std::uint32_t> firstSeen;
    // Its timed events, tagged by id, and how many events had no time.
    EventChunks events;
    std::uint64_t untimed = 0;
    // With Timeline::keepUntimed, those events too: `before` counts this thread's timed events.
    std::vector<Timeline::Untimed> untimedEvents;
    std::vector<Segment> segments;

private:
    // Returns false when the run was stopped. The counts are kept here and
    // stored in the work list at the end: the pieces' counts lie side by
    // side, and a line counted into them would bounce their cache line
    // between threads.
    template <bool kTimed>
    bool Read(std::size_t index) {
        const Piece& piece = m_Work.pieces[index];
        PieceCounts counts;
        const OpenedLog& log = m_Work.logs.Open(piece.file);
        struct Release {
            SharedLogs& logs;
            std::size_t file;
            ~Release() { logs.Release(file); }
        } release{m_Work.logs, piece.file};
        const bool done = ReadInto<kTimed>(piece, log, counts);
        m_Work.counts[index] = counts;
        return done;
    }

    template <bool kTimed>
    bool ReadInto(const Piece& piece, const OpenedLog& log, PieceCounts& counts) {
        if (!log.regular) return true;
        const int fd = log.file.get();
        const std::uint64_t size = log.size;
        if (piece.begin == 0) {
            counts.regular = true;
            // A log of no size is still read once, as one file after the
            // other reads it, so that one that cannot be read says so.
            if (size == 0) {
                LastLineGoesOn(fd, 0, {});
                return true;
            }
        }
        // A piece holds the lines that begin in it: none when its first line
        // start lies at or past its nominal end, inside a line that began in
        // an earlier piece (that piece reads all of it). The search for that
        // start stops there, so that a long line is read twice at most, not
        // once by every piece it spans.
        const std::uint64_t nominalEnd = std::min(piece.end, size);
        const std::uint64_t begin = piece.begin == 0 ? 0 : LineStartFrom(fd, piece.begin, nominalEnd, size);
        if (begin >= nominalEnd) return true;
        const std::uint64_t end = nominalEnd == size ? size : LineStartFrom(fd, nominalEnd, size, size);
        if (m_Work.stop.load(std::memory_order_relaxed)) return false;
        EventBatch<kTimed> batch;
        const auto count = [&] { CountBatch(batch, counts); };
        // Lines are counted in a local: stores through the block's char
        // pointers could alias `counts`, which would keep it in memory.
        std::uint64_t lines = 0;
        const auto onRead = [&](std::size_t bytes) {
            counts.bytes += bytes;
            m_Work.bytesRead.fetch_add(bytes, std::memory_order_relaxed);
        };
        const auto onLine = [&](std::string_view line, const char* colon) {
            ++lines;
            std::string_view rawTag;
            const EventKind kind = FindEventInline(line, rawTag, colon);
            if (kind == kNoEvent) return true;
            batch.Add(kind, rawTag, line);
            // A carried line lives in the splitter only until this call returns.
            if (batch.full() || !m_Reader.HoldsLine(line)) count();
            return true;
        };
        const auto afterBlock = [&](bool) {
            count();  // before the next read overwrites the block
            return !m_Work.stop.load(std::memory_order_relaxed);
        };
        // No path: a failed read makes the run count again, which names it.
        const SpanRead read = m_Reader.Read(log, begin, end, {}, onRead, onLine, afterBlock);
        count();
        counts.lines += lines;
        return !read.stopped;
    }

    // Counts the events waiting in `batch` under their tags' shared ids, and
    // empties it.
    template <bool kTimed>
    void CountBatch(EventBatch<kTimed>& batch, PieceCounts& pieceCounts) {
        const std::size_t size = batch.size();
        if (size == 0) return;
        pieceCounts.events += size;
        std::string_view names[EventBatch<kTimed>::kCapacity];
        std::uint32_t ids[EventBatch<kTimed>::kCapacity];
        for (std::size_t i = 0; i < size; ++i) names[i] = batch[i].rawName;
        m_Work.tags.IdsOf(names, size, ids);
        for (std::size_t i = 0; i < size; ++i) {
            // Grown by a quarter: with many tags every thread holds counts of
            // nearly all of them, so a doubling would waste much.
            if (ids[i] >= counts.size()) counts.resize(std::max<std::size_t>(ids[i] + 1, counts.size() * 5 / 4 + 64));
            __builtin_prefetch(&counts[ids[i]]);
        }
        for (std::size_t i = 0; i < size; ++i) {
            const EventKind kind = batch[i].kind;
            std::array<std::uint32_t, 3>& tag = counts[ids[i]];
            if ((tag[0] | tag[1] | tag[2]) == 0) {
                firstSeen.push_back(ids[i]);
                // Every id is new to some reader, which asks whether there are
                // so many tags that fewer readers, or one thread, count better.
                const std::uint64_t tags = std::uint64_t{ids[i]} + 1;
                if (OneThreadCountsBetter(tags, m_Work.readers, m_Work.folderBytes)) {
                    m_Work.fewerReaders = ReadersWithinBudget(tags, m_Work.readers, m_Work.folderBytes);
                    throw CountAgain{};
                }
            }
            // This thread's own counter is full: the merged one would pass
            // the limit too, and one file after the other says where.
            if (tag[kind] == static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())) throw CountAgain{};
            ++tag[kind];
            if constexpr (kTimed) {
                if (const std::optional<EventTime>& time = batch.TimeOf(i)) {
                    events.push_back(TimedEvent{*time, ids[i], kind});
                } else {
                    ++untimed;
                    if (m_KeepUntimed) untimedEvents.push_back({events.size(), ids[i], kind});
                }
            }
        }
        batch.Clear();
    }

    ssize_t ReadAt(int fd, std::uint64_t at, std::size_t size) {
        return ReadLogAt(fd, at, m_Reader.Block().data(), size, {});
    }

    // The first line start at or after `at` (> 0): `at` itself when the byte
    // before it ends a line, unless that byte is the CR of a CR LF; else the
    // place after the next line end; or `fileEnd`, beyond which nothing is
    // read. Both pieces that meet at a nominal end find the same place. Gives
    // up, returning a place at or past `limit`, once the search has got there.
    std::uint64_t LineStartFrom(int fd, std::uint64_t at, std::uint64_t limit, std::uint64_t fileEnd) {
        if (at >= fileEnd) return fileEnd;
        std::uint64_t from = at - 1;
        bool afterCr = false;
        // A line end is usually a few dozen bytes on: a page is read first,
        // more only for a long line.
        std::size_t want = static_cast<std::size_t>(kPageSize);
        for (;;) {
            if (from >= limit || from >= fileEnd) return std::min(from, fileEnd);
            const ssize_t got = ReadAt(fd, from, static_cast<std::size_t>(std::min<std::uint64_t>(want, fileEnd - from)));
            want = m_Reader.Block().size();
            if (got <= 0) return from;
            const char* const bytes = m_Reader.Block().data();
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

    SharedWork& m_Work;
    bool m_Timed;
    bool m_KeepUntimed;
    LogReader m_Reader;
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

// Whole blocks, and no less than the work below which one thread does it all.
static_assert(threads::kWorkForThreads % kBlockSize == 0);
std::uint64_t PickChunkBytes(const LogListing& listing, unsigned threads) {
    constexpr std::uint64_t kStep = kBlockSize;
    const std::uint64_t share = listing.totalBytes / (std::uint64_t{threads} * kPiecesPerThread);
    return std::max(threads::kWorkForThreads, (share + kStep - 1) / kStep * kStep);
}

// The readers' segments in the order in which their tags first appeared in
// the listing: pieces in order, and within a piece the order of its reader.
std::vector<std::tuple<std::size_t, std::size_t, std::size_t>> SegmentOrder(
    const std::vector<std::unique_ptr<PieceReader>>& readers) {
    std::vector<std::tuple<std::size_t, std::size_t, std::size_t>> order;  // piece, reader, segment
    for (std::size_t r = 0; r < readers.size(); ++r) {
        const auto& segments = readers[r]->segments;
        for (std::size_t s = 0; s < segments.size(); ++s) order.emplace_back(segments[s].piece, r, s);
    }
    std::sort(order.begin(), order.end());
    return order;
}

// The tags' ids in the order in which the tags first appeared in the
// listing: pieces in order, and within a piece the order its reader met them.
std::vector<std::uint32_t> TagOrder(const std::vector<std::unique_ptr<PieceReader>>& readers,
                                    const std::vector<std::tuple<std::size_t, std::size_t, std::size_t>>& order,
                                    std::size_t tags) {
    std::vector<bool> placed(tags);
    std::vector<std::uint32_t> ids;
    ids.reserve(tags);
    for (const auto& [piece, r, s] : order) {
        const PieceReader& reader = *readers[r];
        const std::size_t last = s + 1 < reader.segments.size() ? reader.segments[s + 1].firstTag : reader.firstSeen.size();
        for (std::size_t i = reader.segments[s].firstTag; i < last; ++i) {
            const std::uint32_t id = reader.firstSeen[i];
            if (!placed[id]) {
                placed[id] = true;
                ids.push_back(id);
            }
        }
    }
    return ids;
}

// Appends a record to `table` for each tag of `ids`, in that order, with the
// sums of the readers' counts. Throws std::overflow_error for a sum that would
// pass 2,147,483,647.
void MergeCounts(const std::vector<std::unique_ptr<PieceReader>>& readers, const std::vector<std::uint32_t>& ids,
                 const std::vector<std::string_view>& names, TagTable& table) {
    // Each reader's counts go as soon as they are added, so that the table
    // grows where they were.
    std::vector<std::array<std::uint64_t, 3>> sums(names.size());
    for (const auto& reader : readers) {
        // A reader's counts may reach past the last id: grown ahead, they hold 0 there.
        const std::size_t counted = std::min(reader->counts.size(), sums.size());
        for (std::size_t id = 0; id < counted; ++id) {
            for (int kind = 0; kind < 3; ++kind) sums[id][kind] += reader->counts[id][kind];
        }
        std::vector<std::array<std::uint32_t, 3>>().swap(reader->counts);
        std::vector<std::uint32_t>().swap(reader->firstSeen);
    }
    constexpr std::uint64_t kMost = std::numeric_limits<std::int32_t>::max();
    for (const std::uint32_t id : ids) {
        const std::array<std::uint64_t, 3>& sum = sums[id];
        if (sum[0] > kMost || sum[1] > kMost || sum[2] > kMost) throw std::overflow_error("a count would pass its limit");
        table.AddTagCounts(names[id], static_cast<std::int32_t>(sum[0]), static_cast<std::int32_t>(sum[1]),
                           static_cast<std::int32_t>(sum[2]));
    }
}

// Appends the readers' timed events to `timeline` segment by segment, each
// tag's id turned into the position of its record. The segments' places are
// known beforehand, so each reader's events are copied on a thread of their
// own, in the order the reader collected them, and each chunk is given back
// once copied: the events are not held twice over.
void MergeTimelines(const std::vector<std::unique_ptr<PieceReader>>& readers,
                    const std::vector<std::tuple<std::size_t, std::size_t, std::size_t>>& order,
                    const std::vector<std::uint32_t>& ids, const LogListing& listing,
                    const std::vector<Piece>& pieces, Timeline& timeline) {
    std::vector<std::uint32_t> positions(ids.size());
    for (std::size_t position = 0; position < ids.size(); ++position) {
        positions[ids[position]] = static_cast<std::uint32_t>(position);
    }
    // Each segment's events, [first, last) of its reader, and where they go;
    // a reader's segments in the order it read them.
    struct Span {
        std::size_t first;
        std::size_t last;
        std::size_t to;
    };
    std::vector<std::vector<Span>> spans(readers.size());
    std::size_t events = timeline.events.size();
    for (const auto& [piece, r, s] : order) {
        const PieceReader& reader = *readers[r];
        const std::size_t first = reader.segments[s].firstEvent;
        const std::size_t last = s + 1 < reader.segments.size() ? reader.segments[s + 1].firstEvent : reader.events.size();
        spans[r].push_back(Span{first, last, events});
        events += last - first;
    }
    for (const auto& reader : readers) timeline.untimed += reader->untimed;
    // What each file gave: the sums of its pieces'.
    timeline.files.resize(listing.files.size());
    for (std::size_t file = 0; file < listing.files.size(); ++file) timeline.files[file].name = listing.files[file].name;
    for (const auto& [piece, r, s] : order) {
        const PieceReader& reader = *readers[r];
        const bool lastSegment = s + 1 == reader.segments.size();
        const std::size_t first = reader.segments[s].firstEvent;
        const std::size_t last = lastSegment ? reader.events.size() : reader.segments[s + 1].firstEvent;
        const std::uint64_t untimedAfter = lastSegment ? reader.untimed : reader.segments[s + 1].untimedBefore;
        Timeline::File& file = timeline.files[pieces[piece].file];
        file.timed += last - first;
        file.untimed += untimedAfter - reader.segments[s].untimedBefore;
    }
    if (timeline.keepUntimed) {
        std::size_t to = timeline.events.size();
        for (const auto& [piece, r, s] : order) {
            const PieceReader& reader = *readers[r];
            const bool lastSegment = s + 1 == reader.segments.size();
            const std::size_t first = reader.segments[s].firstEvent;
            const std::size_t last = lastSegment ? reader.events.size() : reader.segments[s + 1].firstEvent;
            const std::uint64_t untimedAfter = lastSegment ? reader.untimed : reader.segments[s + 1].untimedBefore;
            for (std::uint64_t u = reader.segments[s].untimedBefore; u < untimedAfter; ++u) {
                const Timeline::Untimed& event = reader.untimedEvents[u];
                timeline.untimedEvents.push_back({to + (event.before - first), positions[event.tag], event.kind});
            }
            to += last - first;
        }
    }
    timeline.events.resize(events);
    TimedEvent* const out = timeline.events.data();
    const auto copy = [&](std::size_t r) {
        EventChunks& from = readers[r]->events;
        for (const Span& span : spans[r]) {
            for (std::size_t e = span.first; e < span.last; ++e) {
                TimedEvent event = from[e];
                event.tag = positions[event.tag];
                out[span.to + e - span.first] = event;
            }
            from.ReleaseBefore(span.last);
        }
    };
    // This thread copies the first reader's, and any that no thread could be
    // started for.
    threads::RunParts(readers.size(), copy);
}

}  // namespace

namespace {

// One attempt of CountInPieces; `fewer` is set when its tags outgrew its
// readers (see ReadersWithinBudget), which gives Counted::CountAgain.
Counted CountInPiecesOn(CountContext& context, unsigned threads, std::uint64_t chunkBytes, unsigned& fewer) {
    const LogListing& listing = context.listing;
    ScanFrontEnd& frontEnd = context.frontEnd;
    ScanSummary& summary = context.summary;
    std::optional<SharedWork> work;
    try {
        work.emplace(context, CutIntoPieces(listing, chunkBytes != 0 ? chunkBytes : PickChunkBytes(listing, threads)));
    } catch (const std::bad_alloc&) {
        return Counted::CountAgain;
    }

    // The readers; this thread waits for them, yields to the front end and
    // tells it where the reading has got.
    std::vector<std::unique_ptr<PieceReader>> readers;
    std::vector<threads::WorkerThread> running;
    std::mutex mutex;
    std::condition_variable finished;
    unsigned done = 0;
    std::size_t announced = 0;  // files whose reading the front end was told of
    const auto announce = [&](std::size_t upTo) {
        for (; announced < upTo; ++announced) frontEnd.BeginLogFile(listing, announced);
    };
    const unsigned count = static_cast<unsigned>(std::min<std::size_t>(threads, work->pieces.size()));
    const bool timed = context.sinks.timeline != nullptr;
    work->readers = count;
    work->folderBytes = listing.totalBytes;
    try {
        for (unsigned i = 0; i < count; ++i) readers.push_back(
            std::make_unique<PieceReader>(*work, timed, timed && context.sinks.timeline->keepUntimed));
        for (unsigned i = 0; i < count; ++i) {
            running.emplace_back([&, reader = readers[i].get()] {
                reader->Run();
                const std::lock_guard<std::mutex> lock(mutex);
                ++done;
                finished.notify_one();
            });
        }
    } catch (...) {
        // No memory or no thread to be had: one file after the other needs neither.
        work->stop = true;
        work->countAgain = true;
    }
    bool stopAsked = false;
    {
        std::unique_lock<std::mutex> lock(mutex);
        while (done < running.size()) {
            finished.wait_for(lock, kYieldInterval, [&] { return done == running.size(); });
            lock.unlock();
            const std::size_t started = std::min(work->next.load(), work->pieces.size());
            if (started != 0) announce(work->pieces[started - 1].file + 1);
            summary.bytes = work->bytesRead.load(std::memory_order_relaxed);
            if (!stopAsked && (!frontEnd.YieldToEvents(summary) || !frontEnd.KeepResponsive(summary))) {
                stopAsked = true;
                work->stop = true;
            }
            lock.lock();
        }
    }
    for (threads::WorkerThread& thread : running) thread.Join();
    if (stopAsked) return Counted::Stopped;
    fewer = work->fewerReaders.load();
    if (work->countAgain) return Counted::CountAgain;

    try {
        const auto order = SegmentOrder(readers);
        const std::vector<std::string_view> names = work->tags.Names();
        const std::vector<std::uint32_t> ids = TagOrder(readers, order, names.size());
        MergeCounts(readers, ids, names, context.sinks.table);
        if (timed) MergeTimelines(readers, order, ids, listing, work->pieces, *context.sinks.timeline);
    } catch (...) {
        // A sum that would pass 2,147,483,647, or no memory for the merge.
        return Counted::CountAgain;
    }
    // Millions of timed events make much memory to give back: each reader's
    // is given back on a thread of its own.
    threads::RunParts(readers.size(), [&readers](std::size_t r) { readers[r].reset(); });
    readers.clear();
    announce(listing.files.size());
    summary.lines = summary.events = summary.bytes = summary.files = 0;
    for (std::size_t i = 0; i < work->pieces.size(); ++i) {
        const PieceCounts& counts = work->counts[i];
        summary.lines += counts.lines;
        summary.events += counts.events;
        summary.bytes += counts.bytes;
        if (counts.regular) ++summary.files;
    }
    return Counted::All;
}

}  // namespace

Counted CountInPieces(CountContext& context, unsigned threads, std::uint64_t chunkBytes) {
    for (;;) {
        unsigned fewer = 0;
        const Counted counted = CountInPiecesOn(context, threads, chunkBytes, fewer);
        // A recount after a failed attempt has all the memory that the
        // attempt had, its threads' stacks too.
        if (counted == Counted::CountAgain) threads::GiveBackKeptStacks();
        if (counted != Counted::CountAgain || fewer < 2 || fewer >= threads) return counted;
        // The tags outgrew the memory of `threads` readers but fit that of
        // fewer: counted again on as many, the attempt's memory given back
        // and the sinks untouched.
        context.summary.bytes = 0;
        threads = fewer;
    }
}

}  // namespace detail

void KeepEventChunksForTheNextRun(bool keep) { detail::EventChunks::KeepForTheNextRun(keep); }

}  // namespace tavrix
