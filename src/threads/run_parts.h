// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

// Work shared out on threads, the one way for every library: on WorkerThreads
// (stacks of their own, given back when joined), and on one thread alone
// below one amount of work.

#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <vector>

#include "threads/worker_thread.h"

namespace tavrix::threads {

/// Below this many units of work (events, bytes) one thread does it all:
/// starting and joining threads would cost more than they save.
inline constexpr std::uint64_t kWorkForThreads = std::uint64_t{1} << 20;

/// The threads to run `work` units on: 1 below kWorkForThreads, else
/// `threads` (0 counts as 1), and never more than `most`.
inline unsigned ThreadsFor(std::uint64_t work, unsigned threads, unsigned most) {
    if (work < kWorkForThreads) return 1;
    return std::max(1u, std::min(threads, most));
}

/// Runs `work(part)` for every part in [0, parts): part 0 on this thread, each
/// other on a WorkerThread of its own, or here when no thread can be started
/// for it (no memory, no process slot). Returns once all are done; rethrows
/// the first exception that a part threw.
template <class Work>
void RunParts(std::size_t parts, const Work& work) {
    std::exception_ptr failure;
    std::mutex failureLock;
    const auto guarded = [&](std::size_t part) {
        try {
            work(part);
        } catch (...) {
            const std::lock_guard<std::mutex> lock(failureLock);
            if (!failure) failure = std::current_exception();
        }
    };
    std::vector<WorkerThread> helpers;
    try {
        helpers.reserve(parts > 0 ? parts - 1 : 0);
    } catch (...) {  // no memory for the list: every part runs here
    }
    for (std::size_t part = 1; part < parts; ++part) {
        if (helpers.size() < helpers.capacity()) {
            try {
                helpers.emplace_back([&guarded, part] { guarded(part); });
                continue;
            } catch (...) {  // no thread to be had
            }
        }
        guarded(part);
    }
    if (parts > 0) guarded(0);
    for (WorkerThread& helper : helpers) helper.Join();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace tavrix::threads
