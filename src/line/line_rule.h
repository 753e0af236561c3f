// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#pragma once

#include <cstddef>

namespace tavrix {

/// The places the event line rule reads, shared by FindEvent and CondensedLine.
/// A line's first 19 bytes hold the logger's own timestamp and are never read.
inline constexpr std::size_t kIgnoredPrefix = 19;

/// From the hour colon of hh:mm:ss, the colon after the minutes lies three
/// places on and the tag begins six places on.
inline constexpr std::size_t kSecondColonOffset = 3;
inline constexpr std::size_t kTagOffset = 6;

/// The length of the longest state word, ACKNOWLEDGED.
inline constexpr std::size_t kLongestStateWord = 12;

}  // namespace tavrix
