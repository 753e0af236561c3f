// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#include "line/event_line.h"

#include <string>

#include <gtest/gtest.h>

#include "log_text.h"

namespace tavrix {
namespace {

using namespace std::string_literals;

// Nineteen characters that the rule never reads; they hold colons on purpose.
using test::kStamp;

// One row of the table below. The name becomes the suffix of the generated test's name, so it has
// to be unique and made of letters and digits. The line is a std::string because one row holds a
// NUL byte, where a char pointer would end.
struct LineCase {
    const char* name;
    std::string line;  // the whole line
    EventKind kind;
    // Written as the rule gives it: letters a to z raised to upper case, outer spaces dropped,
    // tabs and inner spaces kept.
    std::string tag;   // checked only for events
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// LineCase. Without it a failing row would be shown as a dump of raw bytes.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class InterpretEventLineTest : public testing::TestWithParam<LineCase> {};

TEST_P(InterpretEventLineTest, GivesKindAndTag) {
    const LineCase& c = GetParam();
    // Filled beforehand so that a tag which is not overwritten shows up: the row NoTag expects an
    // empty string and would fail if the old text stayed or was appended to.
    std::string tag = "left over from an earlier line";
    const EventKind kind = InterpretEventLine(c.line, tag);
    EXPECT_EQ(kind, c.kind);
    if (c.kind != kNoEvent) {
        EXPECT_EQ(tag, c.tag);
    }
}

// The expected tags fit a time mark read as a colon, two bytes and a colon, with two more bytes
// skipped after it. In "12:00:07 t7" the mark is ":00:" and "07" is skipped, which leaves "T7". In
// "active:12:00:07 t7" the colon that ends the word already opens the mark ":12:", so "00" is
// skipped and ":07 T7" remains. The byte C9 in the row TopBitSetInAWordByte is the letter I (49)
// with the top bit set, so a compare that ignores that bit would wrongly find INACTIVE.
INSTANTIATE_TEST_SUITE_P(
    Lines, InterpretEventLineTest,
    testing::Values(
        LineCase{"Empty", "", kNoEvent, ""},
        LineCase{"OnlyTheStamp", kStamp, kNoEvent, ""},
        LineCase{"EventTextInsideTheStamp", "ab: Active 12:00:07", kNoEvent, ""},
        LineCase{"InactiveMixedCase", kStamp + " ab: InActive 01:02:03 t7", kInactive, "T7"},
        LineCase{"ActiveWithSpacedTag", kStamp + " ab: Active 12:00:07  T 3 ", kActive, "T 3"},
        LineCase{"AcknowledgedLowerCase", kStamp + " ab: acknowledged 12:00:07 t7", kAcknowledged, "T7"},
        LineCase{"StateWordInFirstField", kStamp + " ACTIVE: 12:00:07 t7", kNoEvent, ""},
        LineCase{"StateWordInFourthField", kStamp + " a:b:c: Active 12:00:07 t7", kNoEvent, ""},
        LineCase{"OnlyFirstWordCounts", kStamp + " ab: Active now 12:00:07 t7", kActive, "T7"},
        LineCase{"WordWithComma", kStamp + " ab: ACTIVE, 12:00:07 t7", kNoEvent, ""},
        LineCase{"WordRunIntoTime", kStamp + " ab: Active12:00:07 t7", kNoEvent, ""},
        LineCase{"TabDoesNotEndWord", kStamp + " ab: Active\t12:00:07 t7", kNoEvent, ""},
        LineCase{"InactiveIsNotActive", kStamp + " ab: INACTIVE 12:00:07 t7", kInactive, "T7"},
        LineCase{"UnknownWord", kStamp + " ab: ACTIVATED 12:00:07 t7", kNoEvent, ""},
        LineCase{"NoTimeMark", kStamp + " ab: ACTIVE", kNoEvent, ""},
        LineCase{"FirstTimeMarkCounts", kStamp + " ab: Acknowledged 1:02:03 t7 07:08:09 end  ", kAcknowledged,
                 "T7 07:08:09 END"},
        LineCase{"FieldColonIsACandidate", kStamp + " ab:active:12:00:07 t7", kActive, ":07 T7"},
        LineCase{"NoTag", kStamp + " ab: Active 12:00:07", kActive, ""},
        LineCase{"OnlySpacesAfterTime", kStamp + " ab: Active 12:00:07   ", kActive, ""},
        LineCase{"DigitsNotExamined", kStamp + " ab: Active 12:00:0", kActive, ""},
        LineCase{"TagRightAfterSeconds", kStamp + " ab: Active 12:00:07x", kActive, "X"},
        LineCase{"LeadingSpacesDoNotShift", kStamp + "     ab: Active 12:00:07     t7  x   ", kActive, "T7  X"},
        LineCase{"TabsAreNotTrimmed", kStamp + " ab: active 12:00:07 \tt7 x\t ", kActive, "\tT7 X\t"},
        LineCase{"StampIsCutBeforeAnySearch", "12:00:07 ab: Active 12:00:07 t7", kNoEvent, ""},
        LineCase{"EightBitBytesKept", kStamp + " ab: Active 12:00:07 v\xe4lve\xc3\xa9", kActive, "V\xe4LVE\xc3\xa9"},
        LineCase{"NulBytesAreCharacters", kStamp + " ab: Active 12:00:07 a\0b"s, kActive,
                 "A\0B"s},
        // The word is told by its length and one compare with the word of
        // that length: a wrong last byte, a byte that differs only in its top
        // bit, words of a state word's length or of another that begin with
        // one, sixteen bytes without an end, a word ended by a colon.
        LineCase{"LastByteOfActiveWrong", kStamp + " ab: ACTIVF 12:00:07 t7", kNoEvent, ""},
        LineCase{"LastByteOfAcknowledgedWrong", kStamp + " ab: ACKNOWLEDGEE 12:00:07 t7", kNoEvent, ""},
        LineCase{"TopBitSetInAWordByte", kStamp + " ab: INACT\xc9VE 12:00:07 t7", kNoEvent, ""},
        LineCase{"TwelveBytesNotAcknowledged", kStamp + " ab: ACTIVEACTIVE 12:00:07 t7", kNoEvent, ""},
        LineCase{"SevenBytesStartingWithActive", kStamp + " ab: ACTIVEE 12:00:07 t7", kNoEvent, ""},
        LineCase{"SixteenBytesWithoutAnEnd", kStamp + " ab: ACTIVEACTIVEACTI 12:00:07 t7", kNoEvent, ""},
        LineCase{"WordEndedByColon", kStamp + " ab: Inactive:12:00:07 t7", kInactive, ":07 T7"},
        LineCase{"WordAtTheLineEnd", kStamp + " ab: acknowledged", kNoEvent, ""}),
    [](const testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

TEST(InterpretEventLineLong, PositionsPastSixteenBitsWork) {
    std::string tag;
    // Event near the start, tag running far past position 32,767.
    const std::string longTag(1 << 20, 'q');
    EXPECT_EQ(InterpretEventLine(kStamp + " ab: Active 12:00:07 " + longTag, tag), kActive);
    EXPECT_EQ(tag, std::string(1 << 20, 'Q'));

    // Time mark and state word far into the line.
    const std::string spaces(100000, ' ');
    // With the 19-byte stamp the word starts at offset 200,022 and the time at 300,030, both past
    // 65,535, so an offset kept in sixteen bits, signed or not, would wrap.
    EXPECT_EQ(InterpretEventLine(kStamp + spaces + "ab:" + spaces + "inactive" + spaces + "12:00:07 t9", tag),
              kInactive);
    // The same string held 1,048,576 bytes after the first call, so this also shows that a short
    // tag fully replaces a long one.
    EXPECT_EQ(tag, "T9");

    // A long remainder without any colon is simply no event.
    EXPECT_EQ(InterpretEventLine(kStamp + std::string(70000, 'x'), tag), kNoEvent);
}

struct ItemCase {
    const char* name;
    std::string inString;
    int itemNo;
    // Empty asks Item to detect the delimiter from the text; otherwise it is used as given and may
    // be longer than one byte.
    std::string delimiter;
    std::string expected;
    std::string delimiterAfter;
};

void PrintTo(const ItemCase& c, std::ostream* os) { *os << c.name; }

class ItemTest : public testing::TestWithParam<ItemCase> {};

TEST_P(ItemTest, GivesFieldAndDetectedDelimiter) {
    const ItemCase& c = GetParam();
    // A copy, because Item writes a detected delimiter back into its argument and the parameter is
    // const.
    std::string delimiter = c.delimiter;
    EXPECT_EQ(Item(c.inString, c.itemNo, delimiter), c.expected);
    EXPECT_EQ(delimiter, c.delimiterAfter);
}

// An empty delimiter with nothing to detect gives an empty text even for field 0, while a given
// delimiter that does not occur makes the whole text field 0. In "a:::b" with "::" the first match
// covers offsets 1 and 2 and the search goes on at 3, where a single colon is left, so field 1 is
// ":b".
INSTANTIATE_TEST_SUITE_P(
    Fields, ItemTest,
    testing::Values(ItemCase{"DetectsSemicolon", "a;b;c", 1, "", "b", ";"},
                    ItemCase{"TabWinsOverSemicolon", "a\tb;c", 1, "", "b;c", "\t"},
                    ItemCase{"NothingDetectedField0", "abc", 0, "", "", ""},
                    ItemCase{"NothingDetectedField2", "abc", 2, "", "", ""},
                    ItemCase{"NoDelimiterWholeText", "abc", 0, ":", "abc", ":"},
                    ItemCase{"NoSuchField", "abc", 1, ":", "", ":"},
                    ItemCase{"EmptyText", "", 0, ":", "", ":"},
                    ItemCase{"LastField", "a:b:c", 2, ":", "c", ":"},
                    ItemCase{"PastLastField", "a:b:c", 3, ":", "", ":"},
                    ItemCase{"NegativeField", "a:b", -1, ":", "", ":"},
                    ItemCase{"EmptyFirstField", ":x", 0, ":", "", ":"},
                    ItemCase{"EmptyLastField", "a:", 1, ":", "", ":"},
                    ItemCase{"LongDelimiter", "a::b::c", 2, "::", "c", "::"},
                    ItemCase{"OccurrencesDoNotOverlap", "a:::b", 1, "::", ":b", "::"},
                    ItemCase{"DelimiterCaseMatters", "aXbxc", 1, "x", "c", "x"}),
    [](const testing::TestParamInfo<ItemCase>& info) { return std::string(info.param.name); });

TEST(ItemLong, NoSixteenBitLimit) {
    std::string colon = ":";
    const std::string text(40000, 'a');
    EXPECT_EQ(Item(text, 0, colon), text);
    EXPECT_EQ(Item(text + ":b", 1, colon), "b");
}

}  // namespace
}  // namespace tavrix
