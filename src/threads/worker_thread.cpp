// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#include "threads/worker_thread.h"

#include <malloc.h>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <mutex>
#include <new>
#include <system_error>
#include <type_traits>
#include <utility>

namespace tavrix::threads {
namespace {

// The work run on these threads recurses nowhere; 2 MiB leaves room for the sanitizers'
// frames too. A page below it guards against running off its end.
constexpr std::size_t kStackBytes = std::size_t{2} << 20;

std::size_t MappingBytes() { return kStackBytes + static_cast<std::size_t>(sysconf(_SC_PAGESIZE)); }

// The stacks of joined threads, kept for the next ones: mapping a stack and
// unmapping it each take the process's memory map for writing, which waits
// for the page faults of every thread at work and holds up their next ones
// (a report of 8 consoles starts over a thousand threads). No more are kept
// than were at work at once, nor than the list holds; the list allocates
// nothing, as it is emptied where an allocation fails.
struct KeptStacks {
    std::mutex lock;
    std::array<void*, 128> stacks{};
    std::size_t count = 0;
};

// Trivially destroyed, so that a thread may still be joined as the program ends.
static_assert(std::is_trivially_destructible_v<KeptStacks>);

KeptStacks& Kept() {
    static KeptStacks kept;
    return kept;
}

void* TakeKeptStack() noexcept {
    KeptStacks& kept = Kept();
    const std::lock_guard<std::mutex> hold(kept.lock);
    return kept.count == 0 ? nullptr : kept.stacks[--kept.count];
}

// Keeps `mapping` for the next thread, or unmaps it where the list is full.
void KeepStack(void* mapping) noexcept {
    KeptStacks& kept = Kept();
    {
        const std::lock_guard<std::mutex> hold(kept.lock);
        if (kept.count < kept.stacks.size()) {
            kept.stacks[kept.count++] = mapping;
            return;
        }
    }
    munmap(mapping, MappingBytes());
}

void GiveBackKeptStacksOrRefuse() {
    if (!GiveBackKeptStacks()) throw std::bad_alloc();
}

}  // namespace

void ShareOneMallocArena() {
    // A hint: a C library without it (or a sanitizer's allocator) keeps its own way.
    mallopt(M_ARENA_MAX, 1);
}

void GiveBackKeptStacksBeforeNewFails() { std::set_new_handler(&GiveBackKeptStacksOrRefuse); }

bool GiveBackKeptStacks() noexcept {
    KeptStacks& kept = Kept();
    const std::lock_guard<std::mutex> hold(kept.lock);
    const bool any = kept.count != 0;
    for (; kept.count != 0; --kept.count) munmap(kept.stacks[kept.count - 1], MappingBytes());
    return any;
}

void* MapFreshPages(std::size_t bytes) {
    const auto map = [bytes] { return mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0); };
    void* place = map();
    if (place == MAP_FAILED && GiveBackKeptStacks()) place = map();
    if (place == MAP_FAILED) throw std::bad_alloc();
    return place;
}

struct WorkerThread::State {
    std::function<void()> work;
    void* mapping = nullptr;
    std::size_t mappingBytes = 0;
    pthread_t thread{};
    bool joinable = false;

    static void* Run(void* state) {
        static_cast<State*>(state)->work();
        return nullptr;
    }

    ~State() {
        if (mapping != nullptr) munmap(mapping, mappingBytes);
    }
};

WorkerThread::WorkerThread(std::function<void()> work) : m_State(std::make_unique<State>()) {
    State& state = *m_State;
    state.work = std::move(work);
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    state.mappingBytes = MappingBytes();
    void* mapping = TakeKeptStack();
    if (mapping != nullptr) {
        state.mapping = mapping;
    } else {
        mapping = mmap(nullptr, state.mappingBytes, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
        if (mapping == MAP_FAILED) throw std::system_error(errno, std::generic_category(), "cannot map a thread's stack");
        state.mapping = mapping;
        // The stack grows down: a write past its end meets the guard page.
        if (mprotect(mapping, page, PROT_NONE) != 0) {
            throw std::system_error(errno, std::generic_category(), "cannot guard a thread's stack");
        }
    }
    pthread_attr_t attributes;
    int error = pthread_attr_init(&attributes);
    if (error == 0) error = pthread_attr_setstack(&attributes, static_cast<char*>(mapping) + page, kStackBytes);
    if (error == 0) error = pthread_create(&state.thread, &attributes, &State::Run, &state);
    pthread_attr_destroy(&attributes);
    if (error != 0) throw std::system_error(error, std::generic_category(), "cannot start a thread");
    state.joinable = true;
}

WorkerThread::WorkerThread(WorkerThread&&) noexcept = default;

WorkerThread& WorkerThread::operator=(WorkerThread&& other) noexcept {
    if (this != &other) {
        if (m_State) Join();
        m_State = std::move(other.m_State);
    }
    return *this;
}

WorkerThread::~WorkerThread() {
    if (m_State) Join();
}

void WorkerThread::Join() {
    if (!m_State || !m_State->joinable) return;
    pthread_join(m_State->thread, nullptr);
    m_State->joinable = false;
    // The thread no longer runs: its stack can go to the next one.
    KeepStack(m_State->mapping);
    m_State->mapping = nullptr;
}

}  // namespace tavrix::threads
