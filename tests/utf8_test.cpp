// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#include "line/utf8.h"

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

namespace tavrix {
namespace {

// Feeds one table of byte strings to both the length check and the decoder, which must agree on
// every row, then checks validation of whole texts.
TEST(Utf8, SequencesAreTakenOnlyWhenValid) {
    struct Case {
        std::string text;
        std::size_t length;
        char32_t point = 0;  // what DecodeUtf8 reads, 0 where nothing is valid
    };
    // Valid rows sit at the edges of each length: E0 A0 80 gives 0x20 << 6 = 0x800, the smallest
    // three-byte value. Rejected rows include overlong forms (C0 80), the surrogate D800 (ED A0
    // 80) and 0x110000 (F4 90 80 80), one past the last code point.
    for (const Case& c : {Case{"A", 1, U'A'}, Case{std::string(1, '\0'), 1, 0}, Case{"\x7F", 1, 0x7F},
                          Case{"\xC2\x80", 2, 0x80}, Case{"\xC3\xA4", 2, 0xE4}, Case{"\xDF\xBF", 2, 0x7FF},
                          Case{"\xE0\xA0\x80", 3, 0x800}, Case{"\xE2\x82\xAC" "X", 3, 0x20AC}, Case{"\xEF\xBF\xBF", 3, 0xFFFF},
                          Case{"\xF0\x90\x80\x80", 4, 0x10000}, Case{"\xF0\x9F\x98\x80", 4, 0x1F600},
                          Case{"\xF4\x8F\xBF\xBF", 4, 0x10FFFF}, Case{"\x80", 0}, Case{"\xC3", 0},
                          Case{"\xC0\x80", 0}, Case{"\xC1\xBF", 0}, Case{"\xE0\x80\xAF", 0}, Case{"\xED\xA0\x80", 0},
                          Case{"\xF0\x80\x80\x80", 0}, Case{"\xF4\x90\x80\x80", 0}, Case{"\xF5\x80\x80\x80", 0},
                          Case{"\xE2\x82", 0}, Case{"\xE2\x28\xA1", 0}, Case{"\xFF", 0}, Case{"", 0}}) {
        EXPECT_EQ(Utf8SequenceLength(c.text), c.length) << testing::PrintToString(c.text);
        const Utf8CodePoint decoded = DecodeUtf8(c.text);
        // Only the length tells a real NUL (1) from invalid input (0), since both decode to value
        // 0.
        EXPECT_EQ(decoded.length, c.length) << testing::PrintToString(c.text);
        EXPECT_EQ(static_cast<std::uint32_t>(decoded.value), static_cast<std::uint32_t>(c.point))
            << testing::PrintToString(c.text);
    }
}

TEST(Utf8, TextIsValidOnlyWhenEverySequenceIs) {
    EXPECT_TRUE(IsValidUtf8(""));
    EXPECT_TRUE(IsValidUtf8("caf\xC3\xA9 \xE2\x82\xAC"));
    // E9 opens a three-byte sequence, but no continuation bytes follow.
    EXPECT_FALSE(IsValidUtf8("caf\xE9"));
    EXPECT_FALSE(IsValidUtf8("ok\xE2\x82"));  // cut short at the end
}

}  // namespace
}  // namespace tavrix
