// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#pragma once

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace tavrix::test {

/// The tag table's former hash of a 16-byte name: two multiplies of its words
/// and a final mix, with no secret. Kept here to make the flooding input.
inline std::uint64_t FormerHashOf16(const std::string& name) {
    std::uint64_t a;
    std::uint64_t b;
    std::memcpy(&a, name.data(), 8);
    std::memcpy(&b, name.data() + 8, 8);
    std::uint64_t hash = (a * 0x9E3779B97F4A7C15ull) ^ (b + 16) * 0xC2B2AE3D27D4EB4Full;
    hash ^= hash >> 29;
    return hash * 0xFF51AFD7ED558CCDull;
}

/// `count` distinct 16-byte names with one FormerHashOf16, each as a scan
/// would count it: no a-z, NUL, CR or LF, no space at either end. The first
/// word is drawn at random, the second solved for (the multiplies invert).
inline std::vector<std::string> NamesOfOneFormerHash(std::size_t count, std::uint32_t seed) {
    constexpr std::uint64_t k1 = 0x9E3779B97F4A7C15ull;
    constexpr std::uint64_t k2 = 0xC2B2AE3D27D4EB4Full;
    std::uint64_t k2Inverse = k2;  // Newton's step doubles the correct low bits
    for (int i = 0; i < 6; ++i) k2Inverse *= 2 - k2 * k2Inverse;
    const std::uint64_t target = 0x0123456789ABCDEFull;  // before the final mix, which is one-to-one
    const char* const alphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::mt19937_64 random(seed);
    std::vector<std::string> names;
    while (names.size() < count) {
        std::string name(16, '\0');
        for (int i = 0; i < 8; ++i) name[i] = alphabet[random() % 36];
        std::uint64_t a;
        std::memcpy(&a, name.data(), 8);
        const std::uint64_t b = ((target ^ (a * k1)) * k2Inverse) - 16;
        std::memcpy(name.data() + 8, &b, 8);
        bool usable = name.back() != ' ';
        for (const char c : name) usable = usable && !(c >= 'a' && c <= 'z') && c != '\0' && c != '\r' && c != '\n';
        if (usable) names.push_back(name);
    }
    return names;
}

}  // namespace tavrix::test
