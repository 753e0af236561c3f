// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

// InterpretEventLine reads a line in one pass for speed. This test holds it
// against the plain model of the rule (tests/kit/line_model), on many generated
// lines built from the pieces that matter: colons, spaces, tabs, the state
// words in all cases and near misses of them, digits and 8-bit bytes.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "line/event_line.h"
#include "line/event_search.h"
#include "line/line_kernel.h"
#include "line/line_splitter.h"
#include "line_model.h"

namespace tavrix {
namespace {

const std::vector<std::string> kPieces = {
    " ", " ", "  ", ":", ":", "::", "\t", "x", "t7", "12", "0", "12:00:07", "1:2:3", ":00:", "a:b",
    "Active", "ACTIVE", "active", "Inactive", "INACTIVE", "inActive", "Acknowledged", "ACKNOWLEDGED",
    "acknowledged", "ActiveX", "Activ", "INACTIV", "ACKNOWLEDGEDX", "aCtIvE,", "\xe4", "\xc3\xa9", std::string(1, '\0'),
    std::string(20, ' '), std::string(17, 'q'), "active:12:00:07",
};

std::string RandomLine(std::mt19937& random) {
    std::string line;
    // Mostly a stamp of the usual length, sometimes shorter or longer, so
    // that words and colons also fall on either side of the cut.
    const int stamp = std::uniform_int_distribution<int>(0, 9)(random) < 7 ? 19 : std::uniform_int_distribution<int>(0, 25)(random);
    for (int i = 0; i < stamp; ++i) line += "2026-12-18 10:00:00 :"[std::uniform_int_distribution<int>(0, 20)(random)];
    const auto addPieces = [&](int most) {
        const int pieces = std::uniform_int_distribution<int>(0, most)(random);
        for (int i = 0; i < pieces; ++i) {
            line += kPieces[std::uniform_int_distribution<std::size_t>(0, kPieces.size() - 1)(random)];
        }
    };
    if (std::uniform_int_distribution<int>(0, 1)(random) == 0) {
        addPieces(14);
        return line;
    }
    // Shaped like an event, so that the later steps of the rule are reached.
    addPieces(2);
    line += ':';
    line.append(std::uniform_int_distribution<std::size_t>(0, 3)(random), ' ');
    line += kPieces[std::uniform_int_distribution<std::size_t>(15, 23)(random)];
    addPieces(2);
    if (std::uniform_int_distribution<int>(0, 2)(random) != 0) line += " 12:00:07";
    addPieces(6);
    return line;
}

TEST(InterpretEventLineDifferential, AgreesWithThePlainRule) {
    std::mt19937 random(20261218);
    int events = 0;
    for (int i = 0; i < 300000; ++i) {
        const std::string line = RandomLine(random);
        std::string expectedTag;
        std::string tag = "left over";
        const EventKind expected = static_cast<EventKind>(model::InterpretEventLine(line, expectedTag));
        const EventKind kind = InterpretEventLine(line, tag);
        ASSERT_EQ(kind, expected) << "line \"" << line << "\"";
        if (expected != kNoEvent) {
            ++events;
            ASSERT_EQ(tag, expectedTag) << "line \"" << line << "\"";
        }
    }
    // The pieces must make events often enough for the tags to be compared.
    EXPECT_GT(events, 10000);
}

// An event line with its event at every start and cut at every length up to
// well past the vector width, so that each place where a colon can meet a
// block boundary is tried.
std::vector<std::string> EveryOffsetAndLength() {
    const std::string body = "ab: acknowledged 12:00:07  t7 x ";
    std::vector<std::string> lines;
    for (std::size_t pad = 0; pad < 40; ++pad) {
        const std::string full = std::string(19, '9') + std::string(pad, ' ') + body + std::string(pad, 'y');
        for (std::size_t length = 0; length <= full.size(); ++length) lines.push_back(full.substr(0, length));
    }
    return lines;
}

TEST(InterpretEventLineDifferential, AgreesAtEveryOffsetAndLength) {
    for (const std::string& line : EveryOffsetAndLength()) {
        std::string expectedTag;
        std::string tag;
        const EventKind expected = static_cast<EventKind>(model::InterpretEventLine(line, expectedTag));
        ASSERT_EQ(InterpretEventLine(line, tag), expected) << "line \"" << line << "\"";
        if (expected != kNoEvent) {
            ASSERT_EQ(tag, expectedTag) << "line \"" << line << "\"";
        }
    }
}

// Every kernel the scan may run here: the baseline always, AVX2 where the
// processor has it (the scan's choice of the two is tested apart).
std::vector<LineKernel> KernelsHere() {
    if (ProcessorHasAvx2()) return {LineKernel::Sse2, LineKernel::Avx2};
    std::printf("AVX2 kernel not tested: this processor lacks AVX2\n");
    return {LineKernel::Sse2};
}

const char* NameOf(LineKernel kernel) { return kernel == LineKernel::Avx2 ? "AVX2" : "SSE2"; }

template <class OnLine>
bool FeedWithColons(LineSplitter& splitter, LineKernel kernel, std::string_view block, OnLine&& onLine) {
    return kernel == LineKernel::Avx2 ? splitter.FeedWithColons<LineKernel::Avx2>(block, onLine)
                                      : splitter.FeedWithColons<LineKernel::Sse2>(block, onLine);
}

// The scan's way, a line at a time as FeedWithColons hands it over with the
// colon it found, against the plain rule: one event line at every start and
// length, followed by a line of colons that must not count, in one block;
// with each kernel.
TEST(InterpretEventLineDifferential, TheScansWayAgreesAtEveryOffsetAndLength) {
    for (const LineKernel kernel : KernelsHere())
    for (const std::string& line : EveryOffsetAndLength()) {
        SCOPED_TRACE(NameOf(kernel));
        std::string expectedTag;
        const EventKind expected = static_cast<EventKind>(model::InterpretEventLine(line, expectedTag));
        LineSplitter splitter(CarryMode::EventOnly);
        int lines = 0;
        FeedWithColons(splitter, kernel, line + "\n" + std::string(40, ':') + "\n", [&](std::string_view got, const char* colon) {
            if (lines++ > 0) return true;
            std::string_view rawTag;
            EXPECT_EQ(FindEventInline(got, rawTag, colon), expected) << "line \"" << line << "\"";
            if (expected != kNoEvent) {
                std::string tag(rawTag);
                for (char& c : tag) c = UpperAscii(c);
                EXPECT_EQ(tag, expectedTag) << "line \"" << line << "\"";
            }
            return true;
        });
        ASSERT_EQ(lines, 2);
        ASSERT_FALSE(testing::Test::HasFailure()) << "line \"" << line << "\"";
    }
}

// The same for a stream of generated lines, cut into blocks of random sizes:
// lines inside a block and lines that span blocks alike; each kernel on
// the same stream.
TEST(InterpretEventLineDifferential, TheScansWayAgreesWithThePlainRule) {
    std::mt19937 random(20261220);
    int events = 0;
    const std::vector<LineKernel> kernels = KernelsHere();
    for (int round = 0; round < 100; ++round) {
        std::vector<std::string> lines;
        std::string stream;
        const char* const ends[] = {"\r\n", "\n", "\r"};
        for (int i = 0; i < 1000; ++i) {
            lines.push_back(RandomLine(random));
            // An empty line ended by LF after a CR would make a CR LF.
            stream += lines.back() + (lines.back().empty() ? "\r\n" : ends[std::uniform_int_distribution<int>(0, 2)(random)]);
        }
        const LineKernel kernel = kernels[static_cast<std::size_t>(round) % kernels.size()];
        LineSplitter splitter(CarryMode::EventOnly);
        std::size_t index = 0;
        const auto check = [&](std::string_view got, const char* colon) {
            std::string expectedTag;
            const EventKind expected = static_cast<EventKind>(model::InterpretEventLine(lines.at(index), expectedTag));
            std::string_view rawTag;
            const EventKind kind = FindEventInline(got, rawTag, colon);
            EXPECT_EQ(kind, expected) << "line \"" << lines[index] << "\" got \"" << got << "\"";
            if (expected != kNoEvent) {
                ++events;
                std::string tag(rawTag);
                for (char& c : tag) c = UpperAscii(c);
                EXPECT_EQ(tag, expectedTag) << "line \"" << lines[index] << "\"";
            }
            ++index;
            return !testing::Test::HasFailure();
        };
        const std::size_t most = std::uniform_int_distribution<std::size_t>(1, 5000)(random);
        bool goOn = true;
        for (std::size_t at = 0; goOn && at < stream.size();) {
            const std::size_t size = std::min(std::uniform_int_distribution<std::size_t>(1, most)(random), stream.size() - at);
            goOn = FeedWithColons(splitter, kernel, std::string_view(stream).substr(at, size), check);
            at += size;
        }
        if (goOn) splitter.FinishWithColons(check);
        ASSERT_FALSE(testing::Test::HasFailure()) << "round " << round << ", " << NameOf(kernel);
        ASSERT_EQ(index, lines.size());
    }
    EXPECT_GT(events, 10000);
}

// The scan's choice: AVX2 where the processor has it, the baseline where it
// lacks it or where TAVRIX_LINE_KERNEL=sse2 asks for it (as the suite's second
// run of the scan's tests does), the same at every call.
TEST(LineKernelChoice, FollowsTheProcessorAndTheEnvironment) {
    const char* const wanted = std::getenv("TAVRIX_LINE_KERNEL");
    const bool baseline = !ProcessorHasAvx2() || (wanted != nullptr && std::string_view(wanted) == "sse2");
    EXPECT_EQ(ChosenLineKernel(), baseline ? LineKernel::Sse2 : LineKernel::Avx2);
    EXPECT_EQ(ChosenLineKernel(), ChosenLineKernel());
    std::printf("the scan runs the %s kernel here\n", NameOf(ChosenLineKernel()));
}

// The scan keeps of a line that spans read blocks only what the rule needs
// (CarryMode::EventOnly). Lines with long runs of the bytes that it drops
// (spaces, bytes before the first colon, bytes between the word and the time
// mark), cut into blocks of random sizes, must stand for the same event and
// tag and the same first 19 bytes as the whole line.
TEST(InterpretEventLineDifferential, CondensedLinesAgreeWithThePlainRule) {
    std::mt19937 random(20261219);
    const auto run = [&](char c) {
        return std::string(std::uniform_int_distribution<std::size_t>(1, 3000)(random), c);
    };
    for (int round = 0; round < 300; ++round) {
        std::vector<std::string> lines;
        std::string stream;
        const char* const ends[] = {"\r\n", "\n", "\r"};
        for (int i = 0; i < 40; ++i) {
            std::string line = RandomLine(random);
            // Long runs at random places of the line.
            for (int k = std::uniform_int_distribution<int>(0, 3)(random); k > 0; --k) {
                const std::size_t at = std::uniform_int_distribution<std::size_t>(0, line.size())(random);
                const char* const runBytes = "  x:\0";
                line.insert(at, run(runBytes[std::uniform_int_distribution<int>(0, 4)(random)]));
            }
            lines.push_back(line);
            stream += line + ends[std::uniform_int_distribution<int>(0, 2)(random)];
        }
        LineSplitter splitter(CarryMode::EventOnly);
        std::size_t index = 0;
        bool agreed = true;
        const auto check = [&](std::string_view got) {
            std::string expectedTag;
            std::string tag;
            const EventKind expected = static_cast<EventKind>(model::InterpretEventLine(lines.at(index), expectedTag));
            const EventKind kind = InterpretEventLine(got, tag);
            EXPECT_EQ(kind, expected) << "line \"" << lines[index] << "\" got \"" << got << "\"";
            const bool sameStamp = got.substr(0, 19) == std::string_view(lines[index]).substr(0, 19);
            if (expected != kNoEvent) {
                EXPECT_EQ(tag, expectedTag) << "line \"" << lines[index] << "\"";
                EXPECT_TRUE(sameStamp) << "line \"" << lines[index] << "\"";
            }
            agreed = agreed && kind == expected && (expected == kNoEvent || (tag == expectedTag && sameStamp));
            ++index;
            return agreed;
        };
        const std::size_t most = std::uniform_int_distribution<std::size_t>(1, 400)(random);
        for (std::size_t at = 0; agreed && at < stream.size();) {
            const std::size_t size = std::min(std::uniform_int_distribution<std::size_t>(1, most)(random), stream.size() - at);
            splitter.Feed(std::string_view(stream).substr(at, size), check);
            at += size;
        }
        if (agreed) splitter.Finish(check);
        ASSERT_TRUE(agreed) << "round " << round;
        ASSERT_EQ(index, lines.size());
    }
}

}  // namespace
}  // namespace tavrix
