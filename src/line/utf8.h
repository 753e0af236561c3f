// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#pragma once

#include <cstddef>
#include <string_view>

namespace tavrix {

/// The length of the valid UTF-8 sequence at the start of `text` (1 to 4; an
/// ASCII byte, NUL included, is one), or 0 when `text` is empty or does not
/// start with one: a stray continuation byte, a lead byte without its
/// continuations, an overlong form, a surrogate or a code point past U+10FFFF.
std::size_t Utf8SequenceLength(std::string_view text);

/// A code point read from UTF-8 text, with the length of its sequence.
struct Utf8CodePoint {
    char32_t value = 0;
    std::size_t length = 0;  ///< 0 when there was no valid sequence
};

/// The code point of the valid UTF-8 sequence at the start of `text` (see
/// Utf8SequenceLength), or a length of 0 and the value 0 when there is none.
Utf8CodePoint DecodeUtf8(std::string_view text);

/// Whether the whole of `text` is valid UTF-8.
bool IsValidUtf8(std::string_view text);

}  // namespace tavrix
