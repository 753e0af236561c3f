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

/// Whether the whole of `text` is valid UTF-8.
bool IsValidUtf8(std::string_view text);

}  // namespace tavrix
