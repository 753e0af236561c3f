// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

// Counting one file after the other: the window's way, with the exact yield
// cadence, and the way every failure is found as the window meets it.

#include <new>
#include <stdexcept>
#include <utility>

#include "line/event_line.h"
#include "line/event_search.h"
#include "line/line_kernel.h"
#include "scan/counting_strategies.h"
#include "scan/event_batch.h"
#include "scan/log_reader.h"

namespace tavrix::detail {

namespace {

class Scanner {
public:
    explicit Scanner(CountContext& context) : m_Context(context) {}

    // Reads the log `name` as far as it reached when it was opened; `path`
    // names it in messages, `kKernel` finds its line ends. Returns false when
    // the front end asked to stop.
    template <bool kTimed, LineKernel kKernel>
    bool ScanLogFile(const std::string& name, const std::string& path) {
        const OpenedLog log = OpenLog(m_Context.folder.fd(), name, path);
        if (!log.regular) return true;
        ScanSummary& summary = m_Context.summary;
        ++summary.files;

        EventBatch<kTimed> batch;
        // The counters of the hot path live in locals rather than in members
        // or the summary: stores through the block's char pointers could
        // alias those, so the compiler would keep them in memory. The summary
        // is brought up to date before every yield and at the end of the file.
        int lineCounter = 0;
        const auto count = [&] { CountBatch(batch, path); };
        const auto onRead = [&](std::size_t bytes) { summary.bytes += bytes; };
        const auto onLine = [&](std::string_view line, const char* colon) {
            std::string_view rawTag;
            const EventKind kind = FindEventInline(line, rawTag, colon);
            if (kind != kNoEvent) {
                batch.Add(kind, rawTag, line);
                // A line that spans blocks (its stand-in, see CarryMode) lives
                // in the splitter only until this call returns, so its event
                // is counted at once. A full batch is counted across yields:
                // with many tags its lookups then wait for memory together.
                if (batch.full() || !m_Reader.HoldsLine(line)) count();
            }
            if (++lineCounter < kLinesPerYield) return true;
            lineCounter = 0;
            summary.lines += kLinesPerYield;
            return m_Context.frontEnd.YieldToEvents(summary);
        };
        const auto afterBlock = [&](bool goOn) {
            count();  // before the next read overwrites the block
            return goOn && m_Context.frontEnd.KeepResponsive(summary);
        };

        try {
            const SpanRead read = m_Reader.Read<kKernel>(log, 0, log.size, path, onRead, onLine, afterBlock);
            summary.lines += static_cast<std::uint64_t>(std::exchange(lineCounter, 0));
            count();
            return !read.stopped;
        } catch (...) {
            // A failed run still tells how far it got.
            summary.lines += static_cast<std::uint64_t>(lineCounter);
            throw;
        }
    }

private:
    template <bool kTimed>
    void CountBatch(EventBatch<kTimed>& batch, const std::string& path) {
        m_Context.summary.events += batch.size();
        try {
            batch.Count(m_Context.sinks.table, m_Context.sinks.timeline);
        } catch (const std::overflow_error& overflow) {
            throw ScanFailure(OtherError(ScanStep::CountEvents, path, overflow.what()));
        } catch (const TimelineOutOfMemory&) {
            throw ScanFailure(OtherError(ScanStep::CountEvents, path,
                                         "the timeline ran out of memory at " +
                                             std::to_string(m_Context.sinks.timeline->events.size()) + " timed events"));
        } catch (const std::bad_alloc&) {
            throw ScanFailure(OtherError(ScanStep::CountEvents, path,
                                         "the tag table ran out of memory at " +
                                             std::to_string(m_Context.sinks.table.size()) + " tags"));
        }
    }

    CountContext& m_Context;
    LogReader m_Reader;
};

// One log with LineKernel::Avx2: the whole loop compiled for AVX2, every call
// in it inlined (flatten), so that the kernel's search is inlined too.
template <bool kTimed>
#if defined(TAVRIX_AVX2_KERNEL)
TAVRIX_TARGET_AVX2 __attribute__((flatten))
#endif
bool ScanLogFileWithAvx2(Scanner& scanner, const std::string& name, const std::string& path) {
    return scanner.ScanLogFile<kTimed, LineKernel::Avx2>(name, path);
}

template <bool kTimed>
bool ScanLogFileWith(LineKernel kernel, Scanner& scanner, const std::string& name, const std::string& path) {
    return kernel == LineKernel::Avx2 ? ScanLogFileWithAvx2<kTimed>(scanner, name, path)
                                      : scanner.ScanLogFile<kTimed, LineKernel::Sse2>(name, path);
}

}  // namespace

Counted CountOneFileAfterTheOther(CountContext& context) {
    Scanner scanner(context);
    const bool timed = context.sinks.timeline != nullptr;
    const LineKernel kernel = ChosenLineKernel();
    std::uint64_t timedBefore = 0;  // the timeline's events before this file
    std::uint64_t untimedBefore = 0;
    for (std::size_t index = 0; index < context.listing.files.size(); ++index) {
        context.frontEnd.BeginLogFile(context.listing, index);
        const std::string& name = context.listing.files[index].name;
        const std::string path = context.folder.path() + name;
        bool goOn = true;
        try {
            goOn = timed ? ScanLogFileWith<true>(kernel, scanner, name, path)
                         : ScanLogFileWith<false>(kernel, scanner, name, path);
        } catch (const std::bad_alloc&) {
            // What the sinks need is reported by them; what else runs out is
            // the line being read (the tag of an event line: see CarryMode::EventOnly).
            throw ScanFailure(OtherError(ScanStep::ReadLog, path, "a line of it does not fit in memory"));
        }
        if (Timeline* const timeline = context.sinks.timeline) {
            timeline->files.push_back({name, timeline->events.size() - timedBefore, timeline->untimed - untimedBefore});
            timedBefore = timeline->events.size();
            untimedBefore = timeline->untimed;
        }
        if (!goOn || !context.frontEnd.KeepResponsive(context.summary)) return Counted::Stopped;
    }
    return Counted::All;
}

}  // namespace tavrix::detail
