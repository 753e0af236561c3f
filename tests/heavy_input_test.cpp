// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

// Logs that no logger should write but some will: binary junk, NUL bytes, a
// line of 256 MB and a folder of 100,000 small files. The counts must follow
// the rule exactly, and the scan must give back its memory and descriptors.
// Memory is measured in a forked child, whose figures nothing else disturbs.

#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <iterator>
#include <map>
#include <random>
#include <regex>
#include <sstream>

#include <gtest/gtest.h>

#include "log_text.h"

#include "child_process.h"
#include "line/event_kind.h"
#include "line_model.h"
#include "front_ends.h"
#include "scan/scan_run.h"
#include "scan/scan_run.h"
#include "test_folder.h"

namespace tavrix {
namespace {

using test::kOldResult;
using test::OpenDescriptorCount;
using test::ProcessStatusKb;
using test::RunInChild;
using test::TestFolder;
using namespace std::string_literals;

using test::kStamp;

// Writes `path` from pieces without holding the whole content in memory.
class FileWriter {
public:
    explicit FileWriter(const std::string& path) : m_Fd(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644)) {
        if (m_Fd < 0) throw std::runtime_error("cannot create " + path);
    }
    ~FileWriter() { close(m_Fd); }
    void Put(std::string_view bytes) {
        if (write(m_Fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
            throw std::runtime_error("short write");
        }
    }

private:
    int m_Fd;
};

TEST(BinaryLogs, AreCountedByTheRule) {
    for (const unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        const TestFolder folder;
        std::vector<std::string> contents;
        for (int i = 0; i < 4; ++i) contents.push_back(model::RandomLogText(random, 5000));
        std::string noise(1 << 16, '\0');
        for (char& c : noise) c = static_cast<char>(random());
        contents.push_back(noise);
        contents.push_back(std::string(4096, '\0'));
        // Events whose tags hold NUL bytes, between runs of NUL bytes.
        contents.push_back(std::string(100, '\0') + "\n" + kStamp + " ab: Active 12:00:07 a\0b"s + "\r" +
                           std::string(3, '\0') + kStamp.substr(3) + " ab: Inactive 12:00:07 \0\r\n"s);
        for (std::size_t i = 0; i < contents.size(); ++i) folder.Write("f" + std::to_string(i) + ".log", contents[i]);

        test::RecordingFrontEnd window(folder.Path());
        TagTable table;
        const int descriptors = OpenDescriptorCount();
        test::ScanAndStore(window, table);

        EXPECT_EQ(window.Last(), "finished");
        EXPECT_EQ(OpenDescriptorCount(), descriptors);
        const std::string expected = model::ResultOf(contents);
        EXPECT_NE(expected, "") << "the random logs hold no event, so they test little";
        EXPECT_EQ(folder.Read("Result.skv"), expected);
    }
}

// Figures from a child, as "name value" pairs.
std::map<std::string, long> ParseFigures(const std::string& text) {
    std::map<std::string, long> figures;
    std::istringstream in(text);
    std::string name;
    long value = 0;
    while (in >> name >> value) figures[name] = value;
    return figures;
}

TEST(HugeLine, IsCountedAndItsMemoryIsGivenBack) {
    const TestFolder folder;
    constexpr std::size_t kLineBytes = std::size_t{256} << 20;
    {
        FileWriter log(folder / "huge.log");
        // The state word starts the line and the time mark ends it, so that
        // the rule has to walk all of it.
        log.Put(kStamp + " ab: Active ");
        const std::string chunk(1 << 20, 'x');
        for (std::size_t done = 0; done < kLineBytes; done += chunk.size()) log.Put(chunk);
        log.Put(" 12:00:07 t9\r\n" + kStamp + " ab: Inactive 12:00:07 next\r\n");
    }
    const test::ChildResult child = RunInChild(
        [&] {
            test::NullFrontEnd window(folder.Path());
            TagTable table;
            const long before = ProcessStatusKb("VmRSS");
            const int descriptors = OpenDescriptorCount();
            const ScanSummary summary = test::ScanAndStore(window, table);
            std::ostringstream out;
            out << "outcome " << static_cast<int>(summary.outcome) << " before " << before << " peak "
                << ProcessStatusKb("VmHWM") << " after " << ProcessStatusKb("VmRSS") << " descriptorsLeft "
                << OpenDescriptorCount() - descriptors;
            return out.str();
        },
        std::chrono::seconds(100));
    ASSERT_TRUE(child.exited) << child.Describe();
    auto figures = ParseFigures(child.output);
    EXPECT_EQ(figures["outcome"], static_cast<int>(ScanOutcome::Finished));
    EXPECT_EQ(figures["descriptorsLeft"], 0);
    EXPECT_EQ(folder.Read("Result.skv"), "'T9;0;1;0\r\n'NEXT;1;0;0\r\n");

    const double lineKb = kLineBytes / 1024.0;
    const double peakPerLine = (figures["peak"] - figures["before"]) / lineKb;
    const double keptPerLine = (figures["after"] - figures["before"]) / lineKb;
    std::cout << "256 MB line: peak growth " << peakPerLine << " x the line, kept after the scan " << keptPerLine
              << " x the line\n";
    if (test::BuiltWithAddressSanitizer()) GTEST_SKIP() << "resident sizes mean nothing under AddressSanitizer";
    // Not even once need the line be held: its tag is two bytes.
    EXPECT_LT(peakPerLine, 0.05);
    EXPECT_LT(keptPerLine, 0.05);
}

// Under a memory limit that leaves room for the program and its read block
// but for no long line: runs a scan of `folder` in a child, on `threads`
// threads as tavrix-scan -j does, and returns its outcome and error, as
// "<outcome> <error>".
test::ChildResult ScanUnderMemoryLimit(const TestFolder& folder, long roomKb, unsigned threads = 1) {
    return RunInChild(
        [&] {
            const rlimit space{static_cast<rlim_t>(ProcessStatusKb("VmSize") + roomKb) * 1024, RLIM_INFINITY};
            if (setrlimit(RLIMIT_AS, &space) != 0) throw std::runtime_error("setrlimit failed");
            test::NullFrontEnd window(folder.Path());
            TagTable table;
            const ScanSummary summary =
                threads == 1 ? test::ScanAndStore(window, table) : test::ScanAndStoreInPieces(window, table, threads, 0);
            return std::to_string(static_cast<int>(summary.outcome)) + " " +
                   (window.error ? DescribeScanError(*window.error) : std::string());
        },
        std::chrono::seconds(100));
}

// A file without line ends (a disk image named *.log, a sparse file) holds no
// event unless its one line is shaped like one: only an event line's tag is
// kept, so such a file costs no more memory than the read block, however
// large. Here 3 GiB of zero bytes, and a 1 GiB line that is an event, its
// time mark after the hole, under a limit of 96 MB.
TEST(HugeLine, WithoutLineEndsCostsNoMoreThanTheReadBlock) {
    if (test::BuiltWithAddressSanitizer()) GTEST_SKIP() << "AddressSanitizer cannot run under an address-space limit";
    const TestFolder folder;
    folder.Write("Result.skv", "'OLD;1;2;3\r\n");
    {
        FileWriter image(folder / "image.log");
        FileWriter event(folder / "sparse_event.log");
        event.Put(kStamp + " ab: Active ");
    }
    ASSERT_EQ(truncate((folder / "image.log").c_str(), off_t{3} << 30), 0);
    ASSERT_EQ(truncate((folder / "sparse_event.log").c_str(), off_t{1} << 30), 0);
    {
        const int fd = open((folder / "sparse_event.log").c_str(), O_WRONLY | O_APPEND);
        ASSERT_GE(fd, 0);
        const std::string end = " 12:00:07 t1\nnext line\n";
        ASSERT_EQ(write(fd, end.data(), end.size()), static_cast<ssize_t>(end.size()));
        close(fd);
    }
    // Four threads each hold a block and a carried line of their own; the
    // pieces inside the long lines find no line of their own to read.
    for (const unsigned threads : {1u, 4u}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        folder.Write("Result.skv", "'OLD;1;2;3\r\n");
        const test::ChildResult child = ScanUnderMemoryLimit(folder, 96 * 1024, threads);
        ASSERT_TRUE(child.exited) << child.Describe();
        EXPECT_EQ(child.output, std::to_string(static_cast<int>(ScanOutcome::Finished)) + " ");
        EXPECT_EQ(folder.Read("Result.skv"), "'T1;0;1;0\r\n");
    }
}

// A tag that runs on across many read blocks is kept whole and reaches the
// result byte for byte: upper-cased a-z, every other byte as it stands, the
// spaces inside it kept and those around it trimmed.
TEST(HugeLine, LongTagIsCountedByteForByte) {
    const TestFolder folder;
    std::string tag;
    std::mt19937 random(7);
    const std::string pieces[] = {"ab", "Z", " ", "  ", ":", "::", "12:00:07", "\t", "\xe4", std::string(1, '\0'), "x"};
    while (tag.size() < (std::size_t{3} << 20) + 17) tag += pieces[random() % std::size(pieces)];
    tag = "q" + tag + "q";
    const std::string content = kStamp + " ab:   Acknowledged   12:00:07    " + tag + "   \r\n" + kStamp +
                                " ab: inactive 12:00:07 " + tag + "\n";
    folder.Write("long_tag.log", content);
    test::NullFrontEnd window(folder.Path());
    TagTable table;
    EXPECT_EQ(test::ScanAndStore(window, table).outcome, ScanOutcome::Finished);
    EXPECT_EQ(folder.Read("Result.skv"), model::ResultOf({content}));
    std::string upper = tag;
    for (char& c : upper) c = UpperAscii(c);
    EXPECT_EQ(folder.Read("Result.skv"), "'" + upper + ";1;0;1\r\n");
}

// An event line whose tag is longer than the memory the process may take
// must end the scan with an error that names the file, not with the
// allocator's bare "std::bad_alloc".
TEST(HugeLine, TagThatDoesNotFitInMemoryIsAClearError) {
    if (test::BuiltWithAddressSanitizer()) GTEST_SKIP() << "AddressSanitizer cannot run under an address-space limit";
    const TestFolder folder;
    folder.Write("Result.skv", kOldResult);
    {
        FileWriter log(folder / "image.log");
        log.Put(kStamp + " ab: Active 12:00:07 t");
    }
    // A tag of 256 MB of zero bytes.
    ASSERT_EQ(truncate((folder / "image.log").c_str(), off_t{256} << 20), 0);
    const test::ChildResult child = ScanUnderMemoryLimit(folder, 96 * 1024);
    ASSERT_TRUE(child.exited) << child.Describe();
    EXPECT_EQ(child.output.substr(0, 2), std::to_string(static_cast<int>(ScanOutcome::Failed)) + " ");
    EXPECT_NE(child.output.find("\"" + folder / "image.log" + "\""), std::string::npos) << child.output;
    EXPECT_EQ(folder.Read("Result.skv"), kOldResult);
}

// More tags than memory holds: the error says that the tag table ran out, at
// how many tags, and in which log, rather than blaming a line (every line
// here is 48 bytes) or giving the allocator's bare "std::bad_alloc".
TEST(ManyTags, ThatDoNotFitInMemorySayWhatRanOut) {
    if (test::BuiltWithAddressSanitizer()) GTEST_SKIP() << "AddressSanitizer cannot run under an address-space limit";
    const TestFolder folder;
    folder.Write("Result.skv", "'OLD;1;2;3\r\n");
    {
        FileWriter log(folder / "tags.log");
        std::string block;
        char tag[16];
        for (int i = 0; i < 2000000; ++i) {
            std::snprintf(tag, sizeof tag, "T%07d", i);
            block += kStamp + " ab: Active 12:00:07 " + tag + "\r\n";  // 48 bytes
            if (block.size() > (1 << 20)) {
                log.Put(block);
                block.clear();
            }
        }
        log.Put(block);
    }
    const test::ChildResult child = RunInChild([&] {
        // Room for the program, its read block and some hundred thousand tags.
        const rlimit space{static_cast<rlim_t>(ProcessStatusKb("VmSize") + 64 * 1024) * 1024, RLIM_INFINITY};
        if (setrlimit(RLIMIT_AS, &space) != 0) throw std::runtime_error("setrlimit failed");
        test::NullFrontEnd window(folder.Path());
        TagTable table;
        const ScanSummary summary = test::ScanAndStore(window, table);
        return std::to_string(static_cast<int>(summary.outcome)) + " " +
               (window.error ? DescribeScanError(*window.error) : std::string());
    });
    ASSERT_TRUE(child.exited) << child.Describe();
    EXPECT_EQ(child.output.substr(0, 2), std::to_string(static_cast<int>(ScanOutcome::Failed)) + " ");
    std::smatch match;
    const std::regex expected("Cannot count the events of the log file \"(.*)\": the tag table ran out of memory at "
                              "([0-9]+) tags");
    ASSERT_TRUE(std::regex_search(child.output, match, expected)) << child.output;
    std::cout << child.output.substr(2) << "\n";
    EXPECT_EQ(match[1].str(), folder / "tags.log");
    EXPECT_GT(std::stol(match[2].str()), 10000);
    EXPECT_LT(std::stol(match[2].str()), 2000000);
    EXPECT_EQ(folder.Read("Result.skv"), "'OLD;1;2;3\r\n");
}

TEST(ManySmallLogs, AreCountedWithFlatMemoryAndNoDescriptorLeak) {
    const TestFolder folder;
    constexpr int kFiles = 100000;
    constexpr int kTags = 100;
    for (int i = 0; i < kFiles; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "f%06d.log", i);
        FileWriter log(folder / name);
        log.Put(kStamp + " ab: Active 12:00:07 t" + std::to_string(i % kTags) + "\n" + kStamp + " no event\n");
    }
    const test::ChildResult child = RunInChild(
        [&] {
            std::ostringstream out;
            const long before = ProcessStatusKb("VmRSS");
            const int descriptors = OpenDescriptorCount();
            // The same folder twice: whatever the first run leaves behind
            // shows as growth in the second.
            // Figures go into fixed slots first: text written in between
            // would itself show on the heap.
            int outcomes[2] = {};
            std::uint64_t files[2] = {};
            std::size_t heapInUse[2] = {};
            for (int run = 0; run < 2; ++run) {
                {
                    test::NullFrontEnd window(folder.Path());
                    TagTable table;
                    const ScanSummary summary = test::ScanAndStore(window, table);
                    outcomes[run] = static_cast<int>(summary.outcome);
                    files[run] = summary.files;
                }
                heapInUse[run] = mallinfo2().uordblks;
            }
            out << "firstOutcome " << outcomes[0] << " secondOutcome " << outcomes[1] << " firstFiles " << files[0]
                << " secondFiles " << files[1] << " firstHeapInUse " << heapInUse[0] << " secondHeapInUse "
                << heapInUse[1] << ' ';
            out << "before " << before << " peak " << ProcessStatusKb("VmHWM") << " descriptorsLeft "
                << OpenDescriptorCount() - descriptors;
            return out.str();
        },
        std::chrono::seconds(100));
    ASSERT_TRUE(child.exited) << child.Describe();
    auto figures = ParseFigures(child.output);
    EXPECT_EQ(figures["firstOutcome"], static_cast<int>(ScanOutcome::Finished));
    EXPECT_EQ(figures["secondOutcome"], static_cast<int>(ScanOutcome::Finished));
    EXPECT_EQ(figures["firstFiles"], kFiles);
    EXPECT_EQ(figures["secondFiles"], kFiles);
    EXPECT_EQ(figures["descriptorsLeft"], 0);
    std::string expected;
    for (int t = 0; t < kTags; ++t) expected += "'T" + std::to_string(t) + ";0;" + std::to_string(kFiles / kTags) + ";0\r\n";
    EXPECT_EQ(folder.Read("Result.skv"), expected);

    // The names of 100,000 files take some megabytes while the scan runs;
    // once a run is over, the heap must hold what it held after the first.
    const long peakKb = figures["peak"] - figures["before"];
    const long heldBytes = figures["secondHeapInUse"] - figures["firstHeapInUse"];
    std::cout << "100,000 logs: peak growth " << peakKb << " kB (" << peakKb * 1024.0 / kFiles
              << " bytes a file); the second run left " << heldBytes << " more bytes on the heap than the first\n";
    if (test::BuiltWithAddressSanitizer()) GTEST_SKIP() << "memory figures mean nothing under AddressSanitizer";
    EXPECT_LT(peakKb, 64 * 1024);
    // Allocator caches may keep a few hundred bytes; one leaked allocation a
    // file would be megabytes.
    EXPECT_LT(heldBytes, 16 * 1024);
}

}  // namespace
}  // namespace tavrix
