// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#pragma once

#include <cstddef>
#include <functional>
#include <memory>

namespace tavrix::threads {

/// For a program's main, before it starts any thread: every thread allocates
/// from the one malloc arena of the process. Otherwise glibc gives each new
/// thread an arena of its own, which keeps 64 MiB of address space reserved
/// for good once its thread is joined, so that under an address-space limit
/// work on threads would leave less room than one thread had.
void ShareOneMallocArena();

/// For a program's main, before it starts any thread: an allocation by new
/// that fails gives back the stacks kept for reuse and tries again, so that
/// the kept stacks never cost an allocation that one thread would have had.
void GiveBackKeptStacksBeforeNewFails();

/// Unmaps the stacks of joined threads that are kept for the next ones;
/// true where there were any.
bool GiveBackKeptStacks() noexcept;

/// Maps `bytes` of fresh memory (zeros, to read and write; munmap gives it
/// back), giving back the kept stacks and trying again where the system
/// refuses. Throws std::bad_alloc where it still does.
void* MapFreshPages(std::size_t bytes);

/// A thread on a stack of its own mapping. A joined thread's stack is kept
/// for the next thread, never more of them than were at work at once, and
/// given back where an allocation would fail without (GiveBackKeptStacks,
/// GiveBackKeptStacksBeforeNewFails). Throws
/// std::system_error where no stack or thread can be had. Joins in its
/// destructor if not yet joined.
class WorkerThread {
public:
    explicit WorkerThread(std::function<void()> work);
    WorkerThread(WorkerThread&&) noexcept;
    WorkerThread& operator=(WorkerThread&&) noexcept;
    ~WorkerThread();

    void Join();

private:
    struct State;
    std::unique_ptr<State> m_State;
};

}  // namespace tavrix::threads
