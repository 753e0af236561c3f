// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#pragma once

#include <cstdint>

namespace tavrix::detail {

/// The upper and lower halves of the 128-bit product of `x` and `y`, folded:
/// every input bit reaches the top bits. The step of the tables' keyed hashes.
inline std::uint64_t Mix(std::uint64_t x, std::uint64_t y) {
    __extension__ using Product = unsigned __int128;  // one mul instruction on x86-64 and arm64
    const Product product = static_cast<Product>(x) * y;
    return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
}

/// The key of the name tables' hashes: three words drawn once a process, so
/// that without it no choice of names can aim at one run of slots.
struct NameHashKey {
    std::uint64_t words[3];
};
const NameHashKey& ProcessNameHashKey();

}  // namespace tavrix::detail
