// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#include "report/invisible_characters.h"

#include <algorithm>
#include <iterator>

namespace tavrix::report {

namespace {

struct Range {
    char32_t first;
    char32_t last;
};

// Sorted, disjoint, generated from the Unicode Character Database; a test
// regenerates it from the installed files and compares.
constexpr Range kInvisible[] = {
#include "report/invisible_character_ranges.inc"
};

}  // namespace

bool IsInvisibleCharacter(char32_t c) {
    const auto after = std::upper_bound(std::begin(kInvisible), std::end(kInvisible), c,
                                        [](char32_t point, const Range& range) { return point < range.first; });
    return after != std::begin(kInvisible) && c <= std::prev(after)->last;
}

}  // namespace tavrix::report
