// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#include "statistics/shared_tag_index.h"

#include "line/event_kind.h"

#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace tavrix {
namespace {

// Names of every length class the index reads differently (under 4, 4 to 7,
// 8 to 16, longer), raw in mixed case.
std::string NameOf(int i) {
    static const char* const kShapes[] = {"t", "pump_", "Valve-Station-", "a long tag name of a plant unit no. "};
    return std::string(kShapes[i % 4]) + std::to_string(i / 4) + (i % 3 == 0 ? "x" : "X");
}

// Threads that add and look up the same names at once all get one id a
// name, the ids run from 0 without a gap, and each id names its name
// upper-cased, byte for byte.
TEST(SharedTagIndex, GivesEachNameOneIdWhateverThreadAddsIt) {
    constexpr int kNames = 20011;  // a prime: every thread's order below visits each name
    SharedTagIndex index;
    std::vector<std::vector<std::uint32_t>> seen(8, std::vector<std::uint32_t>(kNames));
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kNames; ++i) {
                const int name = (i * (2 * t + 1) + t * 977) % kNames;  // each thread in another order
                if (i % 2 == 0) {
                    seen[t][name] = index.IdOf(NameOf(name));
                } else {
                    const std::string raw = NameOf(name);
                    const std::string_view view = raw;
                    index.IdsOf(&view, 1, &seen[t][name]);
                }
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    const std::vector<std::string_view> names = index.Names();
    ASSERT_EQ(names.size(), static_cast<std::size_t>(kNames));
    std::set<std::uint32_t> ids;
    for (int name = 0; name < kNames; ++name) {
        for (int t = 1; t < 8; ++t) ASSERT_EQ(seen[t][name], seen[0][name]) << NameOf(name);
        ids.insert(seen[0][name]);
        std::string upper = NameOf(name);
        for (char& c : upper) c = UpperAscii(c);
        ASSERT_EQ(names[seen[0][name]], upper);
    }
    EXPECT_EQ(ids.size(), static_cast<std::size_t>(kNames));
    EXPECT_EQ(*ids.rbegin(), static_cast<std::uint32_t>(kNames - 1));
}

// Names equal but for a-z case are one name; every other byte tells them apart.
TEST(SharedTagIndex, FoldsOnlyLettersAToZ) {
    SharedTagIndex index;
    const std::vector<std::string> names = {"", "a", "A", "\xe4", "\xc4", "pump_12", "PUMP_12", "PUMP_12 ",
                                            "valve station 4711", "VALVE STATION 4711", "VALVE STATION 4712"};
    std::vector<std::uint32_t> ids;
    for (const std::string& name : names) ids.push_back(index.IdOf(name));
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{0, 1, 1, 2, 3, 4, 4, 5, 6, 6, 7}));
    std::vector<std::string_view> batch(names.begin(), names.end());
    std::vector<std::uint32_t> again(names.size());
    index.IdsOf(batch.data(), batch.size(), again.data());
    EXPECT_EQ(again, ids);
}

// Names longer than the arena's first chunks, among short ones before and
// after, each kept whole.
TEST(SharedTagIndex, KeepsNamesOfEveryLengthWhole) {
    SharedTagIndex index;
    std::vector<std::string> names;
    for (const std::size_t length : {3, 4000, 4096, 10240, 16000, 16384, 20000, 70000, 5}) {
        names.push_back(std::string(length, static_cast<char>('A' + names.size())));
    }
    for (const std::string& name : names) index.IdOf(name);
    const std::vector<std::string_view> kept = index.Names();
    ASSERT_EQ(kept.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(kept[i], names[i]) << names[i].size();
}

}  // namespace
}  // namespace tavrix
