// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#include "line/line_splitter.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tavrix {
namespace {

using namespace std::string_literals;

std::vector<std::string> SplitInBlocks(std::string_view stream, std::size_t blockSize) {
    std::vector<std::string> lines;
    const auto collect = [&](std::string_view line) {
        lines.emplace_back(line);
        return true;
    };
    LineSplitter splitter;
    for (std::size_t at = 0; at < stream.size(); at += blockSize) {
        EXPECT_TRUE(splitter.Feed(stream.substr(at, blockSize), collect));
    }
    EXPECT_TRUE(splitter.Finish(collect));
    return lines;
}

struct StreamCase {
    const char* name;
    std::string stream;
    std::vector<std::string> lines;
};

void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.name; }

class LineSplitterTest : public testing::TestWithParam<StreamCase> {};

// Every block size must give the same lines: a CR at the end of one block and
// an LF at the start of the next are still one terminator.
TEST_P(LineSplitterTest, SameLinesForEveryBlockSize) {
    const StreamCase& c = GetParam();
    for (const std::size_t blockSize : {1, 2, 3, 7, 16, 17, 1 << 20}) {
        EXPECT_EQ(SplitInBlocks(c.stream, blockSize), c.lines) << "block size " << blockSize;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Streams, LineSplitterTest,
    testing::Values(StreamCase{"Empty", "", {}},
                    StreamCase{"NoTerminator", "abc", {"abc"}},
                    StreamCase{"CrLf", "a\r\nb\r\n", {"a", "b"}},
                    StreamCase{"CrAlone", "a\rb\r", {"a", "b"}},
                    StreamCase{"LfAlone", "a\nb\n", {"a", "b"}},
                    StreamCase{"MixedAndLastUnterminated", "a\r\nb\nc\rd", {"a", "b", "c", "d"}},
                    StreamCase{"EmptyLines", "\r\n\n\r\r\n", {"", "", "", ""}},
                    StreamCase{"LfCrIsTwoTerminators", "a\n\rb", {"a", "", "b"}},
                    StreamCase{"CrCrLf", "a\r\r\nb", {"a", "", "b"}},
                    StreamCase{"NulAndHighBytes", "x\0y\xff\r\n\x80"s, {"x\0y\xff"s, "\x80"}},
                    StreamCase{"LongerThanSixteenBytes", "0123456789abcdefghij\r\n0123456789abcdefghijk",
                               {"0123456789abcdefghij", "0123456789abcdefghijk"}}),
    [](const testing::TestParamInfo<StreamCase>& info) { return std::string(info.param.name); });

TEST(LineSplitter, StopsWhenTheHandlerSaysSo) {
    LineSplitter splitter;
    std::vector<std::string> lines;
    const auto takeTwo = [&](std::string_view line) {
        lines.emplace_back(line);
        return lines.size() < 2;
    };
    EXPECT_FALSE(splitter.Feed("a\nb\nc\n", takeTwo));
    EXPECT_EQ(lines, (std::vector<std::string>{"a", "b"}));
}

TEST(LineSplitter, LineSpanningManyBlocksIsWhole) {
    const std::string longLine(3 << 20, 'z');
    const auto lines = SplitInBlocks(longLine + "\r\nend", 1 << 20);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], longLine);
    EXPECT_EQ(lines[1], "end");
}

}  // namespace
}  // namespace tavrix
