// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#include "statistics/tag_table.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>


#include <gtest/gtest.h>

#include "colliding_names.h"
#include "formats/result_file.h"

namespace tavrix {
namespace {

using namespace std::string_literals;

constexpr std::int32_t kMost = std::numeric_limits<std::int32_t>::max();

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

TEST(TagTable, CounterOverflowIsAnErrorAndCountsNothing) {
    TagTable table;
    table.AddTagCounts("T", 0, kMost, 0);
    EXPECT_THROW(table.RecordTagEvent(kActive, "T"), std::overflow_error);
    EXPECT_EQ(table.Find("T")->m_ActiveEvents, kMost);
    table.RecordTagEvent(kInactive, "T");  // the other counters go on
    EXPECT_EQ(FormatResult(table), "'T;1;2147483647;0\r\n");
}

TEST(TagTable, RejectsNoEvent) {
    TagTable table;
    EXPECT_THROW(table.RecordTagEvent(kNoEvent, "T"), std::invalid_argument);
    EXPECT_TRUE(table.empty());
}

TEST(TagTable, AddTagCountsMergesInOrderOfFirstAppearance) {
    TagTable table;
    table.RecordTagEvent(kActive, "B");
    table.AddTagCounts("A", 1, 2, 3);
    table.AddTagCounts("B", 4, 5, 6);
    table.AddTagCounts("a", 0, 0, 0);  // exact names: another tag, kept though it counts nothing
    EXPECT_EQ(FormatResult(table), "'B;4;6;6\r\n'A;1;2;3\r\n'a;0;0;0\r\n");
    ASSERT_NE(table.Find("A"), nullptr);
    EXPECT_EQ(table.Find("A")->m_AckedEvents, 3);
    EXPECT_EQ(table.Find("b"), nullptr);
}

TEST(TagTable, AddTagCountsPastTheLimitChangesNothing) {
    TagTable table;
    table.AddTagCounts("T", 1, kMost - 1, 1);
    EXPECT_THROW(table.AddTagCounts("T", 5, 2, 5), std::overflow_error);
    EXPECT_EQ(FormatResult(table), "'T;1;2147483646;1\r\n");
    table.AddTagCounts("T", 0, 1, 0);  // exactly the limit is allowed
    EXPECT_EQ(table.Find("T")->m_ActiveEvents, kMost);
    EXPECT_THROW(table.AddTagCounts("NEW", -1, 0, 0), std::invalid_argument);
    EXPECT_EQ(table.Find("NEW"), nullptr);
}

// The parallel scan's merge: a range of another table's records, added as
// one AddTagCounts after the other would add them, across the growth of the
// index, and stopping at the record whose sum would pass the limit.
TEST(TagTable, AddRecordsOfIsAddTagCountsRecordByRecord) {
    TagTable source;
    for (int i = 0; i < 3000; ++i) {
        const std::string name = "t" + std::to_string((i * 7) % 1200) + (i % 5 == 0 ? "-with-a-longer-name" : "");
        source.RecordTagEvent(static_cast<EventKind>(i % 3), name);
    }
    TagTable byRange;
    TagTable oneByOne;
    for (TagTable* table : {&byRange, &oneByOne}) table->AddTagCounts("t35", 1, 1, 1);
    byRange.AddRecordsOf(source, 10, source.size());
    for (std::size_t i = 10; i < source.size(); ++i) {
        const cTagName& record = source.Records()[i];
        oneByOne.AddTagCounts(record.m_TagName, record.m_InactiveEvents, record.m_ActiveEvents, record.m_AckedEvents);
    }
    EXPECT_EQ(FormatResult(byRange), FormatResult(oneByOne));
    EXPECT_GT(byRange.size(), 1000u);

    TagTable full;
    full.AddTagCounts("t14", 0, 0, kMost);
    const std::size_t failing = static_cast<std::size_t>(
        std::find_if(source.Records().begin(), source.Records().end(),
                     [](const cTagName& record) { return record.m_TagName == "t14"; }) -
        source.Records().begin());
    ASSERT_GT(source.Records()[failing].m_AckedEvents, 0);
    EXPECT_THROW(full.AddRecordsOf(source, 0, source.size()), std::overflow_error);
    EXPECT_EQ(full.size(), failing + 1) << "the records before the failing one are added, none after it";
    EXPECT_EQ(full.Find("t14")->m_AckedEvents, kMost);
}

// The scan counts tags as they stand in the line and lets the table upper-case
// them; that must give exactly the records that upper-casing first gives. The
// names cover every length the hash and compare read differently (short, one
// word, two overlapping words, longer), letters next to a-z in the code
// table, and bytes above 127 that must stay as they are. Each case runs on a
// small index, which a batch probes event by event, and on one large enough
// that a batch fetches its lookups ahead.
class TagTableUpperCased : public testing::TestWithParam<bool> {
protected:
    // A fresh table, already holding many tags when the parameter says so.
    TagTable& Table(TagTable& table) {
        if (GetParam()) {
            for (int i = 0; i < 5000; ++i) table.RecordTagEvent(kInactive, "FILL" + std::to_string(i));
        }
        return table;
    }
};

TEST_P(TagTableUpperCased, SameRecordsAsUpperCasingFirst) {
    std::vector<std::string> names = {"", "a", "Ab", "`az{", "@AZ[", "t042", "T042", "tank.7", "pump_valve",
                                      "mixer-line-4-top", "mixer-line-4-tops", "\xe1\xfa\x80x\xc3\xa9", "a\0b"s,
                                      "fill17"};
    for (std::size_t length = 0; length <= 40; ++length) {
        std::string name;
        for (std::size_t i = 0; i < length; ++i) name += "aZ_{\xe1q`@z"[i % 9];
        names.push_back(name);
    }
    TagTable upperFirstTable;
    TagTable oneAtATimeTable;
    TagTable batchedTable;
    TagTable& upperFirst = Table(upperFirstTable);
    TagTable& oneAtATime = Table(oneAtATimeTable);
    TagTable& batched = Table(batchedTable);
    std::vector<TagTable::RawEvent> events;
    for (int round = 0; round < 3; ++round) {
        for (std::size_t i = 0; i < names.size(); ++i) {
            const EventKind kind = static_cast<EventKind>((i + round) % 3);
            std::string upper = names[i];
            for (char& c : upper) c = UpperAscii(c);
            upperFirst.RecordTagEvent(kind, upper);
            const TagTable::RawEvent event{kind, names[i]};
            oneAtATime.RecordUpperCasedTagEvents(&event, 1);
            events.push_back(event);
        }
    }
    std::vector<std::uint32_t> positions(events.size(), 0xFFFFFFFFu);
    batched.RecordUpperCasedTagEvents(events.data(), events.size(), positions.data());
    EXPECT_EQ(FormatResult(oneAtATime), FormatResult(upperFirst));
    // Each event's position is that of the record it was counted into.
    for (std::size_t i = 0; i < events.size(); ++i) {
        std::string upper(events[i].rawName);
        for (char& c : upper) c = UpperAscii(c);
        ASSERT_LT(positions[i], batched.size());
        EXPECT_EQ(batched.Records()[positions[i]].m_TagName, upper) << "event " << i;
        EXPECT_EQ(batched.PositionOf(upper), positions[i]) << "event " << i;
    }
    EXPECT_EQ(FormatResult(batched), FormatResult(upperFirst));
    // Upper-casing merged the names that differ only in a-z case.
    EXPECT_LT(upperFirst.size(), names.size() + (GetParam() ? 5000 : 0));
    if (GetParam()) {
        // "fill17" (at 13, so once of each kind) found the record of "FILL17".
        const cTagName* const filled = batched.Find("FILL17");
        ASSERT_NE(filled, nullptr);
        EXPECT_EQ(filled->m_InactiveEvents, 2);
        EXPECT_EQ(filled->m_ActiveEvents, 1);
        EXPECT_EQ(filled->m_AckedEvents, 1);
    }
}

// An overflow in the middle of a batch: the events before it are counted,
// the one that overflows and those after it are not.
TEST_P(TagTableUpperCased, OverflowInABatchStopsAtThatEvent) {
    TagTable tableOf;
    TagTable& table = Table(tableOf);
    table.AddTagCounts("T", 0, kMost, 0);
    const std::vector<TagTable::RawEvent> events = {{kInactive, "a"}, {kActive, "t"}, {kInactive, "b"}};
    std::uint32_t positions[3] = {7, 7, 7};
    EXPECT_THROW(table.RecordUpperCasedTagEvents(events.data(), events.size(), positions), std::overflow_error);
    EXPECT_EQ(table.Find("T")->m_ActiveEvents, kMost);
    ASSERT_NE(table.Find("A"), nullptr);
    EXPECT_EQ(table.Find("A")->m_InactiveEvents, 1);
    EXPECT_EQ(positions[0], table.size() - 1) << "the event before the overflow has its position";
    EXPECT_EQ(positions[1], 7u);
    EXPECT_EQ(table.Find("B"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Index, TagTableUpperCased, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Large" : "Small"; });

TEST(TagTableRawNames, RawNameFindsTheUpperCasedRecordOnly) {
    TagTable table;
    table.RecordTagEvent(kActive, "pump");  // an exact lower-case name is a tag of its own
    const TagTable::RawEvent raw{kInactive, "pUmP"};
    table.RecordUpperCasedTagEvents(&raw, 1);
    table.RecordTagEvent(kAcknowledged, "PUMP");
    EXPECT_EQ(FormatResult(table), "'pump;0;1;0\r\n'PUMP;1;0;1\r\n");
}

// Many tags make the index grow several times during one batch.
TEST(TagTableRawNames, BatchAcrossIndexGrowthKeepsOrder) {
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

TEST(TagTablePositions, PositionOfIsTheIndexInRecords) {
    TagTable table;
    EXPECT_EQ(table.PositionOf("A"), std::nullopt) << "an empty table";
    for (int i = 0; i < 3000; ++i) table.RecordTagEvent(kActive, "n" + std::to_string(i % 1500));
    for (std::size_t i = 0; i < table.size(); ++i) {
        ASSERT_EQ(table.PositionOf(table.Records()[i].m_TagName), i);
    }
    EXPECT_EQ(table.PositionOf("N1"), std::nullopt) << "names are exact";
    EXPECT_EQ(table.PositionOf("n1500"), std::nullopt);
}

// The hash is keyed, so names made to share one hash without the key spread
// like any others: a lookup probes a few slots, not one per name. Names
// alike but for a byte, and long names alike but for their first word, too.
TEST(TagTableSpread, NoNamesMakeLongProbes) {
    const std::vector<std::string> crafted = test::NamesOfOneFormerHash(20000, 7);
    for (const std::string& name : crafted) {
        ASSERT_EQ(test::FormerHashOf16(name), test::FormerHashOf16(crafted[0])) << "the set is what it claims";
    }
    std::vector<std::string> numbered;
    std::vector<std::string> longAlike;
    for (int i = 0; i < 20000; ++i) {
        numbered.push_back("TAG" + std::to_string(i));
        longAlike.push_back(std::to_string(i) + std::string(40, 'X'));
    }
    const std::vector<const std::vector<std::string>*> sets = {&crafted, &numbered, &longAlike};
    for (const std::vector<std::string>* names : sets) {
        TagTable exact;
        TagTable raw;
        std::vector<TagTable::RawEvent> events;
        for (const std::string& name : *names) {
            exact.RecordTagEvent(kActive, name);
            events.push_back({kInactive, name});
        }
        raw.RecordUpperCasedTagEvents(events.data(), events.size());
        EXPECT_GT(exact.size(), 19000u);
        EXPECT_LE(exact.LongestProbe(), 32u) << "set of " << names->front();
        EXPECT_LE(raw.LongestProbe(), 32u) << "set of " << names->front();
        EXPECT_EQ(exact.Find(names->back())->m_ActiveEvents, 1);
    }
}

}  // namespace
}  // namespace tavrix
