// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

// The parallel scan of tavrix-scan against the sequential RunScan: the same
// Result.skv, summary and failure for every folder, thread count and piece
// size, and a front end that is only ever called from the caller's thread.

#include "scan/scan_run.h"

#include <algorithm>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "child_process.h"
#include "front_ends.h"
#include "scan/piece_budget.h"
#include "scan/result_store.h"
#include "line_model.h"
#include "log_text.h"
#include "test_folder.h"

namespace tavrix {
namespace {

using test::Event;
using test::kOldResult;
using test::RecordingFrontEnd;
using test::TestFolder;

// RecordingFrontEnd that also fails the test when it is called from any
// thread but the one that made it.
class OneThreadFrontEnd : public RecordingFrontEnd {
public:
    using RecordingFrontEnd::RecordingFrontEnd;
    void BeginScan() override { Check(), RecordingFrontEnd::BeginScan(); }
    bool YieldToEvents(const ScanSummary& progress) override {
        Check();
        return RecordingFrontEnd::YieldToEvents(progress);
    }
    void BeginLogFile(const LogListing& listing, std::size_t index) override {
        Check(), RecordingFrontEnd::BeginLogFile(listing, index);
    }
    void EndScan(const ScanSummary& summary) override { Check(), RecordingFrontEnd::EndScan(summary); }

    // The calls without the yields, whose number depends on timing.
    std::vector<std::string> CallsBesidesYields() const {
        std::vector<std::string> kept;
        for (const std::string& call : calls) {
            if (call != "yield") kept.push_back(call);
        }
        return kept;
    }

private:
    void Check() const { EXPECT_EQ(std::this_thread::get_id(), m_Thread) << "a front-end call from a reader thread"; }
    std::thread::id m_Thread = std::this_thread::get_id();
};

// Log text whose tags recur across files and pieces, in random order, with
// every kind of line end, also at the places where tiny pieces are cut, and
// the model's junk between.
std::string RandomLog(std::mt19937& random) {
    static const char* const kStates[] = {"Active", "INACTIVE", "acknowledged", "Running"};
    static const char* const kEnds[] = {"\r\n", "\n", "\r", "\r\r\n", "\n\r"};
    // Times out of order, equal ones, and heads that are no time at all.
    static const char* const kHeads[] = {"2026-12-18 10:00:00", "2026-12-18T09:59:59", "18.12.2026 10:00:01",
                                         "2026-02-30 10:00:00", "no time here at all"};
    std::string text;
    const int lines = std::uniform_int_distribution<int>(0, 60)(random);
    for (int i = 0; i < lines; ++i) {
        if (random() % 5 == 0) {
            text += model::RandomLogText(random, random() % 12);
        } else {
            text += std::string(kHeads[random() % 5]) + " ab: " + kStates[random() % 4] + " 12:00:07 t" +
                    std::to_string(random() % 12) + std::string(random() % 3, 'x');
        }
        text += kEnds[random() % 5];
    }
    if (random() % 3 == 0) text += Event("Active", "last");  // no line end
    return text;
}

struct ScanRecord {
    ScanSummary summary;
    std::vector<std::string> calls;
    std::string result;
    // The timeline, each event as "time tag kind", and the untimed events.
    std::vector<std::string> timeline;
    std::uint64_t untimed = 0;
    std::vector<std::string> files;  // each log's name, timed and untimed events
};

ScanRecord Scan(const TestFolder& folder, const CountingStrategy& counting) {
    OneThreadFrontEnd window(folder.Path());
    TagTable table;
    Timeline timeline;
    ScanRecord run{RunScan(window, window.folderText, counting, {table, &timeline}, StoreResultFile),
                   window.CallsBesidesYields(), {}, {}, timeline.untimed, {}};
    if (folder.Exists("Result.skv")) run.result = folder.Read("Result.skv");
    std::uint64_t timed = 0;
    std::uint64_t untimed = 0;
    for (const Timeline::File& file : timeline.files) {
        run.files.push_back(file.name + " " + std::to_string(file.timed) + " " + std::to_string(file.untimed));
        timed += file.timed;
        untimed += file.untimed;
    }
    if (run.summary.outcome == ScanOutcome::Finished) {
        EXPECT_EQ(timed, timeline.events.size());
        EXPECT_EQ(untimed, timeline.untimed);
    }
    for (const TimedEvent& event : timeline.events) {
        EXPECT_LT(event.tag, table.size());
        run.timeline.push_back(std::to_string(event.time) + " " + table.Records()[event.tag].m_TagName + " " +
                               std::to_string(event.kind));
    }
    return run;
}

ScanRecord Sequential(const TestFolder& folder) { return Scan(folder, CountingStrategy::OneFileAfterTheOther()); }

ScanRecord Parallel(const TestFolder& folder, unsigned threads, std::uint64_t chunkBytes) {
    return Scan(folder, CountingStrategy::InPieces(threads, chunkBytes));
}

// A failed parallel run counts again from the first file, and tells the
// front end of each file once more: with `recounted`, its calls must end in
// those of the sequential run after the two yields of its start.
void ExpectSameRun(const ScanRecord& parallel, const ScanRecord& sequential, bool recounted = false) {
    EXPECT_EQ(parallel.result, sequential.result);
    if (recounted) {
        ASSERT_GE(sequential.calls.size(), 2u);
        ASSERT_GE(parallel.calls.size(), sequential.calls.size());
        const std::vector<std::string> tail(parallel.calls.end() - static_cast<std::ptrdiff_t>(sequential.calls.size() - 2),
                                            parallel.calls.end());
        EXPECT_EQ(tail, std::vector<std::string>(sequential.calls.begin() + 2, sequential.calls.end()));
    } else {
        EXPECT_EQ(parallel.calls, sequential.calls);
    }
    EXPECT_EQ(parallel.summary.outcome, sequential.summary.outcome);
    EXPECT_EQ(parallel.summary.files, sequential.summary.files);
    EXPECT_EQ(parallel.summary.lines, sequential.summary.lines);
    EXPECT_EQ(parallel.summary.events, sequential.summary.events);
    EXPECT_EQ(parallel.summary.bytes, sequential.summary.bytes);
    if (sequential.summary.outcome == ScanOutcome::Finished) {
        EXPECT_EQ(parallel.timeline, sequential.timeline);
        EXPECT_EQ(parallel.untimed, sequential.untimed);
        EXPECT_EQ(parallel.files, sequential.files);
    }
    ASSERT_EQ(parallel.summary.error.has_value(), sequential.summary.error.has_value());
    if (sequential.summary.error) {
        EXPECT_EQ(DescribeScanError(*parallel.summary.error), DescribeScanError(*sequential.summary.error));
        EXPECT_EQ(parallel.summary.error->step, sequential.summary.error->step);
        EXPECT_EQ(parallel.summary.error->systemError, sequential.summary.error->systemError);
    }
}

TEST(ParallelScan, WritesTheSequentialResultForEveryFolderThreadCountAndPieceSize) {
    std::mt19937 random(20261218);
    int withEvents = 0;
    int withBothKinds = 0;
    for (int folderNumber = 0; folderNumber < 40; ++folderNumber) {
        const TestFolder folder;
        std::vector<std::string> contents;
        const int files = std::uniform_int_distribution<int>(0, 6)(random);
        for (int f = 0; f < files; ++f) {
            contents.push_back(RandomLog(random));
            folder.Write("f" + std::to_string(f) + (f % 2 ? ".LOG" : ".log"), contents.back());
        }
        const ScanRecord sequential = Sequential(folder);
        ASSERT_EQ(sequential.result, model::ResultOf(contents));
        ASSERT_EQ(sequential.timeline.size() + sequential.untimed, sequential.summary.events);
        if (!sequential.result.empty()) ++withEvents;
        if (sequential.untimed != 0 && !sequential.timeline.empty()) ++withBothKinds;
        for (const unsigned threads : {1u, 2u, 3u, 8u}) {
            for (const std::uint64_t chunk : {1u, 2u, 3u, 7u, 64u, 1000u, 0u}) {
                SCOPED_TRACE("folder " + std::to_string(folderNumber) + ", " + std::to_string(threads) +
                             " threads, pieces of " + std::to_string(chunk) + " bytes");
                ExpectSameRun(Parallel(folder, threads, chunk), sequential);
                if (HasFailure()) return;
            }
        }
    }
    EXPECT_GT(withEvents, 30) << "too few folders hold events to test the merge";
    EXPECT_GT(withBothKinds, 20) << "too few folders hold timed and untimed events";
}

// One, a thousand and a hundred thousand tags, each met first somewhere in
// the middle of the files: the merge of the threads' counts under the shared
// ids gives the sequential table and timeline whatever the share-out.
TEST(ParallelScan, MergesAnyNumberOfTagsAsTheSequentialScanCounts) {
    std::mt19937 random(4711);
    for (const int tags : {1, 1000, 100000}) {
        SCOPED_TRACE(std::to_string(tags) + " tags");
        const TestFolder folder;
        // Four lines a tag: with fewer, 100,000 tags would bring a new tag
        // every few lines, and the count in pieces would give way to one
        // thread (see CountsOnOneThreadWhereTheLinesBringNewTags).
        const int lines = std::max(2000, tags * 4);
        for (int f = 0; f < 4; ++f) {
            std::string text;
            for (int i = 0; i < lines / 4; ++i) {
                const int tag = static_cast<int>(random() % static_cast<unsigned>(tags));
                text += (i % 7 == 0 ? std::string("no time at all here") : test::kStamp) + " ab: " +
                        (i % 3 == 0 ? "Active" : "inactive") + " 12:00:07 t" + std::to_string(tag) + "\n";
            }
            folder.Write("f" + std::to_string(f) + ".log", text);
        }
        const ScanRecord sequential = Sequential(folder);
        for (const unsigned threads : {2u, 7u}) {
            for (const std::uint64_t chunk : {4096u, 0u}) ExpectSameRun(Parallel(folder, threads, chunk), sequential);
        }
    }
}

// Where nearly every line brings a new tag, the threads' counts by id would
// take readers x tags and the merge redo what one thread does: the count in
// pieces gives way to one thread, and the run is the sequential one.
TEST(ParallelScan, CountsOnOneThreadWhereTheLinesBringNewTags) {
    struct Case {
        std::uint64_t tags;
        unsigned readers;
        std::uint64_t folderBytes;
        bool oneThread;
    };
    constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;
    const Case cases[] = {
        {100000, 15, kGiB, false},      // 100,000 tags keep all their threads
        {1000, 15, 100000, false},      // a small folder of few tags too
        {65535, 15, 65535, false},      // a tag a byte, but few tags in all
        {250000, 4, kGiB, false},       // many tags, few threads
        {250000, 15, kGiB, true},       // the threads' counts pass the memory bound
        {10000000, 2, 509000000, true}, // a tag a line: memory and speed alike
        {80000, 15, 12000000, true},    // a tag every 150 bytes: the merge costs more
    };
    for (const Case& c : cases) {
        EXPECT_EQ(detail::OneThreadCountsBetter(c.tags, c.readers, c.folderBytes), c.oneThread)
            << c.tags << " tags, " << c.readers << " readers, " << c.folderBytes << " bytes";
    }
    // Where memory alone bars them, fewer readers count again, room left for
    // twice the tags; where the tags come a line each, one thread.
    EXPECT_EQ(detail::ReadersWithinBudget(190000, 15, kGiB), 6u);
    EXPECT_FALSE(detail::OneThreadCountsBetter(250000, 6, kGiB));
    EXPECT_EQ(detail::ReadersWithinBudget(700000, 2, 509000000), 1u);
    EXPECT_EQ(detail::ReadersWithinBudget(80000, 15, 12000000), 1u);

    // A tag of its own on each line, some lines no event: far past the
    // point where the pieces give way, on any number of threads.
    const TestFolder folder;
    for (int f = 0; f < 3; ++f) {
        std::string text;
        for (int i = 0; i < 60000; ++i) {
            text += i % 9 == 0 ? std::string("no event here, ") + std::to_string(i) + "\r\n"
                               : Event(i % 2 ? "Active" : "ACKNOWLEDGED", "n" + std::to_string(f) + "_" + std::to_string(i)) +
                                     (i % 3 ? "\n" : "\r\n");
        }
        folder.Write("f" + std::to_string(f) + ".log", text);
    }
    const ScanRecord sequential = Sequential(folder);
    ASSERT_GT(sequential.summary.events, 150000u);
    for (const unsigned threads : {2u, 4u, 15u}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        const ScanRecord parallel = Parallel(folder, threads, 0);
        ExpectSameRun(parallel, sequential, true);
        // The files the pieces had begun were announced before the recount.
        EXPECT_GT(parallel.calls.size(), sequential.calls.size()) << "the count in pieces did not give way";
    }
}

// 200,000 tags of four events each, in random order: too many for the
// counts of 15 readers, not for those of 6, which count again in pieces
// with the same run as one thread.
TEST(ParallelScan, CountsAgainOnFewerThreadsWhereTheTagsOutgrowTheirMemory) {
    if (test::BuiltWithAddressSanitizer()) GTEST_SKIP() << "800,000 lines on 15 threads: too slow under the sanitizers";
    std::mt19937 random(28);
    std::vector<int> order;
    for (int i = 0; i < 800000; ++i) order.push_back(i % 200000);
    std::shuffle(order.begin(), order.end(), random);
    const TestFolder folder;
    for (int f = 0; f < 4; ++f) {
        std::string text;
        for (int i = f * 200000; i < (f + 1) * 200000; ++i) {
            text += Event(i % 3 ? "Active" : "inactive", "tag_" + std::to_string(order[i])) + "\n";
        }
        folder.Write("f" + std::to_string(f) + ".log", text);
    }
    const std::uint64_t bytes = 4 * 200000 * Event("inactive", "tag_199999").size();
    ASSERT_TRUE(detail::OneThreadCountsBetter(200000, 15, bytes));
    ASSERT_GE(detail::ReadersWithinBudget(200000, 15, bytes), 2u);
    const ScanRecord sequential = Sequential(folder);
    ASSERT_EQ(sequential.summary.events, 800000u);
    const ScanRecord parallel = Parallel(folder, 15, 0);
    ExpectSameRun(parallel, sequential, true);
    EXPECT_GT(parallel.calls.size(), sequential.calls.size()) << "the count in pieces did not count again";
}

// A tag seen first late in a file by one thread and early by another stands
// where it first appeared in the listing: pieces of one line each, read by
// eight threads, put every tag's first appearance in another piece.
TEST(ParallelScan, KeepsTheOrderOfFirstAppearanceAcrossPieces) {
    const TestFolder folder;
    std::string text;
    for (int i = 0; i < 400; ++i) text += Event("Active", "t" + std::to_string((i * 7919) % 97)) + "\n";
    folder.Write("a.log", text);
    folder.Write("b.log", Event("Inactive", "first_in_b") + "\r\n" + Event("Active", "t5"));
    const ScanRecord sequential = Sequential(folder);
    for (const std::uint64_t chunk : {1u, 50u, 4096u}) ExpectSameRun(Parallel(folder, 8, chunk), sequential);
}

// The failure that the sequential scan meets first: the first failing file
// in listing order, though later ones fail too and may fail sooner.
TEST(ParallelScan, ReportsTheFailureTheSequentialScanMeetsFirst) {
    const TestFolder folder;
    folder.Write("Result.skv", kOldResult);
    std::string big;
    for (int i = 0; i < 2000; ++i) big += Event("Active", "t" + std::to_string(i % 10)) + "\n";
    folder.Write("a.log", big);
    // Regular files whose reading fails with an I/O error, for root as well.
    ASSERT_EQ(symlink("/proc/self/mem", (folder / "b.log").c_str()), 0);
    folder.Write("c.log", big);
    ASSERT_EQ(symlink("/proc/self/mem", (folder / "d.log").c_str()), 0);
    const ScanRecord sequential = Sequential(folder);
    ASSERT_EQ(sequential.summary.outcome, ScanOutcome::Failed);
    ASSERT_EQ(sequential.summary.error->path, folder / "b.log");
    for (const unsigned threads : {2u, 8u}) {
        for (const std::uint64_t chunk : {100u, 0u}) ExpectSameRun(Parallel(folder, threads, chunk), sequential, true);
    }
    EXPECT_EQ(folder.Read("Result.skv"), kOldResult);
}

TEST(ParallelScan, FailsLikeTheSequentialScanWithoutLogs) {
    const TestFolder folder;
    folder.MakeFolder("Result.skv");
    folder.Write("a.log", Event("Active", "t") + "\n");
    ExpectSameRun(Parallel(folder, 4, 0), Sequential(folder));  // the result cannot be written
    const TestFolder empty;
    ExpectSameRun(Parallel(empty, 4, 0), Sequential(empty));
    RecordingFrontEnd missing(folder / "no such folder");
    TagTable table;
    EXPECT_EQ(test::ScanAndStoreInPieces(missing, table, 4, 0).outcome, ScanOutcome::Failed);
    ASSERT_TRUE(missing.error.has_value());
    EXPECT_EQ(missing.error->step, ScanStep::ListFolder);
}

// A yield that says stop ends every thread; nothing is written.
TEST(ParallelScan, StopAskedAtAYieldEndsTheRunAndWritesNothing) {
    const TestFolder folder;
    folder.Write("Result.skv", kOldResult);
    // Enough to read that the readers are still at work at the first yield.
    std::string big;
    for (int i = 0; i < 20000; ++i) big += Event("Active", "t" + std::to_string(i % 10)) + "\n";
    for (int f = 0; f < 8; ++f) folder.Write("f" + std::to_string(f) + ".log", big);
    OneThreadFrontEnd window(folder.Path());
    int yields = 0;
    window.onYield = [&] { return ++yields < 3; };
    TagTable table;
    const ScanSummary summary = test::ScanAndStoreInPieces(window, table, 4, 4096);
    EXPECT_EQ(summary.outcome, ScanOutcome::Stopped);
    EXPECT_EQ(window.Last(), "stopped");
    EXPECT_EQ(yields, 3);
    EXPECT_EQ(folder.Read("Result.skv"), kOldResult);
}

TEST(ParallelScan, AvailableProcessorsFollowTheAffinityMask) {
    cpu_set_t saved;
    ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
    EXPECT_EQ(AvailableProcessors(), static_cast<unsigned>(CPU_COUNT(&saved)));
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &saved)) {
            CPU_SET(cpu, &one);
            break;
        }
    }
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    EXPECT_EQ(AvailableProcessors(), 1u);
    ASSERT_EQ(sched_setaffinity(0, sizeof saved, &saved), 0);
}

}  // namespace
}  // namespace tavrix
