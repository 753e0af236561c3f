// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#pragma once

#include <cstdint>

namespace tavrix {

/// What one log line reports.
using EventKind = std::int16_t;
inline constexpr EventKind kNoEvent = -1;
inline constexpr EventKind kInactive = 0;
inline constexpr EventKind kActive = 1;
inline constexpr EventKind kAcknowledged = 2;

/// Maps a-z to A-Z and leaves every other byte as it is.
inline char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

/// Maps A-Z to a-z and leaves every other byte as it is.
inline char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace tavrix
