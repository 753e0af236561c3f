// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

// The one log reader of both ways of counting: which lines of a log it hands
// over, where it says the last whole line ends, and what it makes of a log
// that changed after it was opened.

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scan/log_reader.h"
#include "test_folder.h"

namespace tavrix {
namespace {

using detail::LogReader;
using detail::SpanRead;
using test::TestFolder;

struct ReaderCase {
    const char* name;
    std::string log;
    std::string afterOpening;  // appended once the log is open; "cut" truncates it
    std::vector<std::string> lines;
    std::uint64_t wholeLinesEnd;
    bool cut = false;
};

void PrintTo(const ReaderCase& c, std::ostream* os) { *os << c.name; }

class LogReaderTest : public testing::TestWithParam<ReaderCase> {};

TEST_P(LogReaderTest, HandsOverTheLinesAsTheLogWasWhenOpened) {
    const ReaderCase& c = GetParam();
    const TestFolder folder;
    folder.Write("a.log", c.log);
    const int folderFd = open(folder.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folderFd, 0);
    const detail::OpenedLog log = detail::OpenLog(folderFd, "a.log", folder / "a.log");
    close(folderFd);
    if (c.afterOpening == "cut") {
        ASSERT_EQ(truncate((folder / "a.log").c_str(), 0), 0);
    } else if (!c.afterOpening.empty()) {
        FILE* const file = std::fopen((folder / "a.log").c_str(), "ab");
        ASSERT_NE(file, nullptr);
        std::fputs(c.afterOpening.c_str(), file);
        std::fclose(file);
    }
    LogReader reader;
    std::vector<std::string> lines;
    std::uint64_t bytes = 0;
    const SpanRead read = reader.Read(
        log, 0, log.size, folder / "a.log", [&](std::size_t read) { bytes += read; },
        [&](std::string_view line, const char*) {
            // A line that the splitter kept (one that spans blocks, or the
            // last without end) comes as its stand-in, outside the block.
            lines.emplace_back(reader.HoldsLine(line) ? std::string(line) : "(kept)");
            return true;
        },
        [](bool goOn) { return goOn; });
    EXPECT_EQ(lines, c.lines);
    EXPECT_EQ(read.wholeLinesEnd, c.wholeLinesEnd);
    EXPECT_EQ(read.cut, c.cut);
    EXPECT_FALSE(read.stopped);
    EXPECT_EQ(bytes, c.cut ? 0 : c.log.size());
}

const std::string kLong(3 << 20, 'x');  // a line over three blocks

INSTANTIATE_TEST_SUITE_P(
    Cases, LogReaderTest,
    testing::Values(
        ReaderCase{"Empty", "", "", {}, 0},
        ReaderCase{"EveryLineEnded", "a\nb\r\nc\r", "", {"a", "b", "c"}, 7},
        ReaderCase{"LastLineWithoutEnd", "a\nbc", "", {"a", "(kept)"}, 4},
        ReaderCase{"LastLineEndedLater", "a\nbc", "\n", {"a", "(kept)"}, 4},
        ReaderCase{"LastLineGoesOnLater", "a\nbc", "d\n", {"a"}, 2},
        ReaderCase{"LongLastLineGoesOnLater", "a\r\n" + kLong, "y", {"a"}, 3},
        ReaderCase{"LongLineEnded", kLong + "\nb\n", "", {"(kept)", "b"}, kLong.size() + 3},
        ReaderCase{"CutBeforeTheFirstRead", "a\nb\n", "cut", {}, 0, true}),
    [](const testing::TestParamInfo<ReaderCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tavrix
