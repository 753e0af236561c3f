// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#include "report/number_text.h"

#include <cstddef>
#include <cstdio>

namespace tavrix::report {

std::string GroupedNumber(std::uint64_t value) {
    std::string digits = std::to_string(value);
    for (std::ptrdiff_t i = static_cast<std::ptrdiff_t>(digits.size()) - 3; i > 0; i -= 3) {
        digits.insert(static_cast<std::size_t>(i), 1, ',');
    }
    return digits;
}

std::string PercentText(double share) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f\u00A0%%", share * 100.0);
    return text;
}

std::string CountOf(std::uint64_t count, std::string_view one, std::string_view many) {
    return GroupedNumber(count) + " " + std::string(count == 1 ? one : many);
}

}  // namespace tavrix::report
