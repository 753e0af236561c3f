// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#include "statistics/name_hash.h"

#include <chrono>

#include <sys/random.h>
#include <unistd.h>

namespace tavrix::detail {

namespace {

// Should the kernel have no random source, the clock and the addresses the
// loader chose are the next best thing.
NameHashKey DrawKey() {
    NameHashKey key{};
    if (getrandom(key.words, sizeof key.words, 0) != static_cast<ssize_t>(sizeof key.words)) {
        const auto now = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        key.words[0] = Mix(now ^ 0x9E3779B97F4A7C15ull, reinterpret_cast<std::uintptr_t>(&key) | 1);
        key.words[1] = Mix(key.words[0] ^ static_cast<std::uint64_t>(getpid()), 0xC2B2AE3D27D4EB4Full);
        key.words[2] = Mix(key.words[1], reinterpret_cast<std::uintptr_t>(&DrawKey) | 1);
    }
    return key;
}

}  // namespace

const NameHashKey& ProcessNameHashKey() {
    static const NameHashKey key = DrawKey();
    return key;
}

}  // namespace tavrix::detail
