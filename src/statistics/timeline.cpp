// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#include "statistics/timeline.h"

#include <cstdint>

#include <sys/mman.h>
#include <unistd.h>

namespace tavrix {

void AdviseHugePages(void* begin, std::size_t bytes) noexcept {
    // Below a few huge pages the faults saved are too few to matter.
    constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
    if (bytes < 4 * kHugePage) return;
    const auto from = (reinterpret_cast<std::uintptr_t>(begin) + kHugePage - 1) & ~(kHugePage - 1);
    const auto to = (reinterpret_cast<std::uintptr_t>(begin) + bytes) & ~(kHugePage - 1);
    if (to <= from) return;
    // A kernel without transparent huge pages says EINVAL: the memory is
    // then used as it is.
    madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}

void GiveBackPages(void* begin, std::size_t bytes) noexcept {
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto from = (reinterpret_cast<std::uintptr_t>(begin) + page - 1) & ~(page - 1);
    const auto to = (reinterpret_cast<std::uintptr_t>(begin) + bytes) & ~(page - 1);
    if (to <= from) return;
    madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
}

}  // namespace tavrix
