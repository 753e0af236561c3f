// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#include "line/utf8.h"

#include <string>

#include <gtest/gtest.h>

namespace tavrix {
namespace {


TEST(Utf8, SequencesAreTakenOnlyWhenValid) {
    struct Case {
        std::string text;
        std::size_t length;
    };
    for (const Case& c : {Case{"A", 1}, Case{std::string(1, '\0'), 1}, Case{"\xC3\xA4", 2}, Case{"\xE2\x82\xAC", 3},
                          Case{"\xF0\x9F\x98\x80", 4}, Case{"\xF4\x8F\xBF\xBF", 4}, Case{"\x80", 0}, Case{"\xC3", 0},
                          Case{"\xC0\x80", 0}, Case{"\xC1\xBF", 0}, Case{"\xE0\x80\xAF", 0}, Case{"\xED\xA0\x80", 0},
                          Case{"\xF0\x80\x80\x80", 0}, Case{"\xF4\x90\x80\x80", 0}, Case{"\xF5\x80\x80\x80", 0},
                          Case{"\xE2\x82", 0}, Case{"\xE2\x28\xA1", 0}, Case{"\xFF", 0}, Case{"", 0}}) {
        EXPECT_EQ(Utf8SequenceLength(c.text), c.length) << testing::PrintToString(c.text);
    }
}

TEST(Utf8, TextIsValidOnlyWhenEverySequenceIs) {
    EXPECT_TRUE(IsValidUtf8(""));
    EXPECT_TRUE(IsValidUtf8("caf\xC3\xA9 \xE2\x82\xAC"));
    EXPECT_FALSE(IsValidUtf8("caf\xE9"));
    EXPECT_FALSE(IsValidUtf8("ok\xE2\x82"));  // cut short at the end
}

}  // namespace
}  // namespace tavrix
