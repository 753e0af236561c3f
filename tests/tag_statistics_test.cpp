#include "statistics/tag_statistics.h"

#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "test_folder.h"

namespace tavrix {
namespace {

using test::TestFolder;
using namespace std::string_literals;

TEST(TagTable, CountsEachKindPerTagInOrderOfFirstAppearance) {
    TagTable table;
    table.RecordTagEvent(kAcknowledged, "B");
    table.RecordTagEvent(kInactive, "A");
    table.RecordTagEvent(kInactive, "B");
    table.RecordTagEvent(kAcknowledged, "B");
    table.RecordTagEvent(kActive, "a");  // case differs: another tag
    table.RecordTagEvent(kActive, "");   // an empty name is a tag like any other
    EXPECT_EQ(FormatResult(table),
              "'B;1;0;2\r\n"
              "'A;1;0;0\r\n"
              "'a;0;1;0\r\n"
              "';0;1;0\r\n");
}

TEST(TagTable, ClearStartsAfresh) {
    TagTable table;
    table.RecordTagEvent(kActive, "OLD");
    table.RecordTagEvent(kActive, "KEPT");
    table.ClearTagNames();
    EXPECT_TRUE(table.empty());
    table.RecordTagEvent(kInactive, "KEPT");
    table.RecordTagEvent(kInactive, "NEW");
    EXPECT_EQ(FormatResult(table), "'KEPT;1;0;0\r\n'NEW;1;0;0\r\n");
}

TEST(TagTable, ResultLineBytes) {
    TagTable table;
    for (int i = 0; i < 3; ++i) table.RecordTagEvent(kInactive, "T1");
    for (int i = 0; i < 12; ++i) table.RecordTagEvent(kAcknowledged, "T1");
    table.RecordTagEvent(kActive, "x;'y");  // written unchanged, no quoting
    table.RecordTagEvent(kActive, "\xe4\0\xff"s);
    EXPECT_EQ(FormatResult(table), "'T1;3;0;12\r\n'x;'y;0;1;0\r\n'\xe4\0\xff;0;1;0\r\n"s);
}

TEST(TagTable, CounterOverflowIsAnErrorAndCountsNothing) {
    TagTable table;
    table.RecordTagEvent(kActive, "T");
    table.Find("T")->m_ActiveEvents = std::numeric_limits<std::int32_t>::max();
    EXPECT_THROW(table.RecordTagEvent(kActive, "T"), std::overflow_error);
    EXPECT_EQ(table.Find("T")->m_ActiveEvents, std::numeric_limits<std::int32_t>::max());
    table.RecordTagEvent(kInactive, "T");  // the other counters go on
    EXPECT_EQ(FormatResult(table), "'T;1;2147483647;0\r\n");
}

TEST(TagTable, RejectsNoEvent) {
    TagTable table;
    EXPECT_THROW(table.RecordTagEvent(kNoEvent, "T"), std::invalid_argument);
    EXPECT_TRUE(table.empty());
}

TEST(WriteResultFile, EmptyTableReplacesLongerFileWithNothing) {
    const TestFolder folder;
    folder.Write("Result.skv", "'OLD;1;2;3\r\n'OLDER;4;5;6\r\n");
    WriteResultFile(TagTable{}, folder.Path() + "/");
    EXPECT_EQ(folder.Read("Result.skv"), "");
}

TEST(WriteResultFile, ReplacesEarlierContentExactly) {
    const TestFolder folder;
    folder.Write("Result.skv", std::string(1000, 'x'));
    TagTable table;
    table.RecordTagEvent(kActive, "T7");
    WriteResultFile(table, folder.Path() + "/");
    EXPECT_EQ(folder.Read("Result.skv"), "'T7;0;1;0\r\n");
}

TEST(WriteResultFile, FailureNamesThePathAndKeepsTheOldFile) {
    const TestFolder folder;
    TagTable table;
    table.RecordTagEvent(kActive, "T7");

    const std::string missing = folder.Path() + "/missing/";
    try {
        WriteResultFile(table, missing);
        FAIL() << "no error for a folder that does not exist";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find(missing + "Result.skv"), std::string::npos) << error.what();
    }

    folder.MakeFolder("blocked/Result.skv");  // a folder stands where the file would go
    folder.Write("blocked/Result.skv/keep", "kept");
    EXPECT_THROW(WriteResultFile(table, folder.Path() + "/blocked/"), std::runtime_error);
    EXPECT_EQ(folder.Read("blocked/Result.skv/keep"), "kept");
}

TEST(WriteResultFile, UnwritableFolderKeepsTheOldFile) {
    if (geteuid() == 0) GTEST_SKIP() << "root writes anywhere";
    const TestFolder folder;
    folder.MakeFolder("ro");
    folder.Write("ro/Result.skv", "'OLD;1;2;3\r\n");
    ASSERT_EQ(chmod((folder / "ro").c_str(), 0555), 0);
    TagTable table;
    table.RecordTagEvent(kActive, "T7");
    EXPECT_THROW(WriteResultFile(table, folder.Path() + "/ro/"), std::runtime_error);
    EXPECT_EQ(folder.Read("ro/Result.skv"), "'OLD;1;2;3\r\n");
}

}  // namespace
}  // namespace tavrix

namespace tavrix {
namespace {

// The scan counts tags as they stand in the line and lets the table upper-case
// them; that must give exactly the records that upper-casing first gives.
// The names cover every length the hash and compare read differently (short,
// one word, two overlapping words, longer), letters next to a-z in the code
// table, and bytes above 127 that must stay as they are.
TEST(TagTableUpperCased, SameRecordsAsUpperCasingFirst) {
    std::vector<std::string> names = {"", "a", "Ab", "`az{", "@AZ[", "t042", "T042", "tank.7", "pump_valve",
                                      "mixer-line-4-top", "mixer-line-4-tops", "\xe1\xfa\x80x\xc3\xa9", "a\0b"s};
    for (std::size_t length = 0; length <= 40; ++length) {
        std::string name;
        for (std::size_t i = 0; i < length; ++i) name += "aZ_{\xe1q`@z"[i % 9];
        names.push_back(name);
    }
    TagTable upperFirst;
    TagTable raw;
    TagTable batched;
    std::vector<TagTable::RawEvent> events;
    for (int round = 0; round < 3; ++round) {
        for (std::size_t i = 0; i < names.size(); ++i) {
            const EventKind kind = static_cast<EventKind>((i + round) % 3);
            std::string upper = names[i];
            for (char& c : upper) c = UpperAscii(c);
            upperFirst.RecordTagEvent(kind, upper);
            raw.RecordUpperCasedTagEvent(kind, names[i]);
            events.push_back({kind, names[i]});
        }
    }
    batched.RecordUpperCasedTagEvents(events.data(), events.size());
    EXPECT_EQ(FormatResult(raw), FormatResult(upperFirst));
    EXPECT_EQ(FormatResult(batched), FormatResult(upperFirst));
    // Upper-casing merged the names that differ only in a-z case.
    EXPECT_LT(upperFirst.size(), names.size());
}

TEST(TagTableUpperCased, RawNameFindsTheUpperCasedRecordOnly) {
    TagTable table;
    table.RecordTagEvent(kActive, "pump");  // an exact lower-case name is a tag of its own
    table.RecordUpperCasedTagEvent(kInactive, "pUmP");
    table.RecordTagEvent(kAcknowledged, "PUMP");
    EXPECT_EQ(FormatResult(table), "'pump;0;1;0\r\n'PUMP;1;0;1\r\n");
}

// Many tags make the index grow several times during one batch.
TEST(TagTableUpperCased, BatchAcrossIndexGrowthKeepsOrder) {
    std::vector<std::string> names;
    for (int i = 0; i < 5000; ++i) names.push_back("t" + std::to_string(i));
    std::vector<TagTable::RawEvent> events;
    for (const std::string& name : names) events.push_back({kActive, name});
    TagTable table;
    table.RecordUpperCasedTagEvents(events.data(), events.size());
    table.RecordUpperCasedTagEvents(events.data(), events.size());
    ASSERT_EQ(table.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(table.Records()[i].m_TagName, "T" + std::to_string(i));
        EXPECT_EQ(table.Records()[i].m_ActiveEvents, 2);
    }
}

// An overflow in the middle of a batch: the events before it are counted,
// the one that overflows and those after it are not.
TEST(TagTableUpperCased, OverflowInABatchStopsAtThatEvent) {
    TagTable table;
    table.RecordTagEvent(kActive, "T");
    table.Find("T")->m_ActiveEvents = std::numeric_limits<std::int32_t>::max();
    const std::vector<TagTable::RawEvent> events = {{kInactive, "a"}, {kActive, "t"}, {kInactive, "b"}};
    EXPECT_THROW(table.RecordUpperCasedTagEvents(events.data(), events.size()), std::overflow_error);
    EXPECT_EQ(FormatResult(table), "'T;0;2147483647;0\r\n'A;1;0;0\r\n");
}

// A table with an index large enough that a batch is fetched ahead rather
// than counted event by event.
void FillWithManyTags(TagTable& table) {
    for (int i = 0; i < 5000; ++i) table.RecordTagEvent(kInactive, "FILL" + std::to_string(i));
}

TEST(TagTableUpperCased, BatchIntoLargeIndexSameRecordsAsOneAtATime) {
    std::vector<std::string> names = {"", "a", "Ab", "`az{", "@AZ[", "t042", "T042", "tank.7", "pump_valve",
                                      "mixer-line-4-top", "mixer-line-4-tops", "\xe1\xfa\x80x\xc3\xa9", "fill17"};
    for (std::size_t length = 0; length <= 40; ++length) names.push_back(std::string(length, "aZ_{q`@z"[length % 8]));
    TagTable oneAtATime;
    TagTable batched;
    FillWithManyTags(oneAtATime);
    FillWithManyTags(batched);
    std::vector<TagTable::RawEvent> events;
    for (int round = 0; round < 3; ++round) {
        for (std::size_t i = 0; i < names.size(); ++i) {
            const EventKind kind = static_cast<EventKind>((i + round) % 3);
            oneAtATime.RecordUpperCasedTagEvent(kind, names[i]);
            events.push_back({kind, names[i]});
        }
    }
    batched.RecordUpperCasedTagEvents(events.data(), events.size());
    EXPECT_EQ(FormatResult(batched), FormatResult(oneAtATime));
    // "fill17" (at 12, so once of each kind) found the record of "FILL17".
    const cTagName* const filled = batched.Find("FILL17");
    ASSERT_NE(filled, nullptr);
    EXPECT_EQ(filled->m_InactiveEvents, 2);
    EXPECT_EQ(filled->m_ActiveEvents, 1);
    EXPECT_EQ(filled->m_AckedEvents, 1);
}

TEST(TagTableUpperCased, OverflowInABatchIntoLargeIndexStopsAtThatEvent) {
    TagTable table;
    FillWithManyTags(table);
    table.RecordTagEvent(kActive, "T");
    table.Find("T")->m_ActiveEvents = std::numeric_limits<std::int32_t>::max();
    const std::vector<TagTable::RawEvent> events = {{kInactive, "a"}, {kActive, "t"}, {kInactive, "b"}};
    EXPECT_THROW(table.RecordUpperCasedTagEvents(events.data(), events.size()), std::overflow_error);
    EXPECT_EQ(table.Find("T")->m_ActiveEvents, std::numeric_limits<std::int32_t>::max());
    ASSERT_NE(table.Find("A"), nullptr);
    EXPECT_EQ(table.Find("A")->m_InactiveEvents, 1);
    EXPECT_EQ(table.Find("B"), nullptr);
}

}  // namespace
}  // namespace tavrix
