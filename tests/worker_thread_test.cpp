// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

// The stacks of joined threads: kept for the next thread, and given back
// when asked or when an allocation would otherwise fail.

#include <cstddef>
#include <new>

#include <gtest/gtest.h>

#include "child_process.h"
#include "threads/worker_thread.h"

namespace tavrix {
namespace {

// Starts a thread and joins it.
void JoinAThread() {
    threads::WorkerThread thread([] {});
    thread.Join();
}

TEST(WorkerThread, AJoinedThreadsStackIsKeptUntilGivenBack) {
    threads::GiveBackKeptStacks();
    JoinAThread();
    JoinAThread();
    EXPECT_TRUE(threads::GiveBackKeptStacks());
    EXPECT_FALSE(threads::GiveBackKeptStacks()) << "nothing kept once given back";
}

TEST(WorkerThread, AFailingNewGivesBackTheKeptStacksFirst) {
    if (test::BuiltWithAddressSanitizer()) GTEST_SKIP() << "AddressSanitizer's allocator ends the program on so large a request";
    const std::new_handler before = std::get_new_handler();
    threads::GiveBackKeptStacksBeforeNewFails();
    JoinAThread();
    // Far more than any machine has: the handler gives the stack back, and
    // new, still without memory, then fails.
    const std::size_t huge = std::size_t{1} << 62;
    EXPECT_THROW(static_cast<void>(::operator new(huge)), std::bad_alloc);
    std::set_new_handler(before);
    EXPECT_FALSE(threads::GiveBackKeptStacks()) << "the handler gave the kept stack back";
}

}  // namespace
}  // namespace tavrix
