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

/// UpperAscii for each byte of `word` (an unsigned integer) at once.
template <class Word>
inline Word UpperAsciiWord(Word word) {
    constexpr Word kOnes = static_cast<Word>(~Word{0}) / 0xFF;
    const Word low = word & (kOnes * 0x7F);              // each byte without its top bit
    const Word atLeastA = low + kOnes * (0x80 - 'a');    // top bit set where low >= 'a'
    const Word aboveZ = low + kOnes * (0x80 - 'z' - 1);  // top bit set where low > 'z'
    const Word lower = atLeastA & ~aboveZ & ~word & (kOnes * 0x80);
    return word ^ (lower >> 2);  // 0x80 >> 2 is the case bit 0x20
}

/// Maps A-Z to a-z and leaves every other byte as it is.
inline char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace tavrix
