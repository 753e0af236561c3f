// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#include "line/line_splitter.h"

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "line/event_line.h"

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

// A carried line reaches the rule as a condensed stand-in. Whatever block
// boundaries cut the stream, even inside the first 19 bytes, the stand-in of
// an event line has the line's kind, its tag and its own first 19 bytes (the
// event's time); a line that is no event stays none.
TEST(LineSplitter, CondensedLineKeepsTheEventAndTheFirstNineteenBytes) {
    const std::vector<std::string> lines = {
        "2026-12-18 10:00:07 unit7: ACTIVE 10:00:07 PUMP.1",
        "2026-12-18T23:59:59:x:inactive 23:59:59   tag with spaces  ",
        "19 bytes, colons::: : Acknowledged  12:34:56",  // a tag that is empty
        "::::::::::::::::::::ACTIVE 1:2:3:4:5:6 t",      // colons in the first 19 bytes
        "short: ACTIVE 10:00:07 T",                     // its first colon among the 19: none
        "2026-12-18 10:00:07 no colon at all",
        "2026-12-18 10:00:07 x: ACTIVEX 10:00:07 T",
        "2026-12-18 10:00:07",
        "",
    };
    std::string stream;
    for (const std::string& line : lines) stream += line + "\r\n";
    for (std::size_t blockSize = 1; blockSize <= 23; ++blockSize) {
        for (std::size_t shift = 0; shift < blockSize; ++shift) {
            // A first line of `shift` bytes moves every cut by that much.
            const std::string shifted = std::string(shift, 'p') + "\n" + stream;
            std::vector<std::string> got;
            LineSplitter splitter(CarryMode::EventOnly);
            const auto collect = [&](std::string_view line) {
                got.emplace_back(line);
                return true;
            };
            for (std::size_t at = 0; at < shifted.size(); at += blockSize) {
                splitter.Feed(std::string_view(shifted).substr(at, blockSize), collect);
            }
            splitter.Finish(collect);
            ASSERT_EQ(got.size(), lines.size() + 1) << "block size " << blockSize << ", shift " << shift;
            for (std::size_t i = 0; i < lines.size(); ++i) {
                std::string_view tag;
                std::string_view expectedTag;
                const EventKind expected = FindEvent(lines[i], expectedTag);
                ASSERT_EQ(FindEvent(got[i + 1], tag), expected) << lines[i] << "; block size " << blockSize;
                if (expected == kNoEvent) continue;
                EXPECT_EQ(tag, expectedTag) << lines[i] << "; block size " << blockSize;
                EXPECT_EQ(std::string_view(got[i + 1]).substr(0, 19), std::string_view(lines[i]).substr(0, 19))
                    << "block size " << blockSize << ", shift " << shift;
            }
        }
    }
}

}  // namespace
}  // namespace tavrix
