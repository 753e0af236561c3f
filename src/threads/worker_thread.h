// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#pragma once

#include <functional>
#include <memory>

namespace tavrix::threads {

/// For a program's main, before it starts any thread: every thread allocates
/// from the one malloc arena of the process. Otherwise glibc gives each new
/// thread an arena of its own, which keeps 64 MiB of address space reserved
/// for good once its thread is joined, so that under an address-space limit
/// work on threads would leave less room than one thread had.
void ShareOneMallocArena();

/// A thread on a stack of its own mapping, unmapped when it is joined, so
/// that a joined thread holds no memory (glibc keeps the stacks of joined
/// std::threads, up to 40 MiB, for reuse). Throws std::system_error where no
/// stack or thread can be had. Joins in its destructor if not yet joined.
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
