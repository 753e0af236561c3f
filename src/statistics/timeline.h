// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "line/event_kind.h"
#include "line/event_time.h"

namespace tavrix {

/// One timed event: its time (see line/event_time.h), its tag as the position
/// of the tag's record in the TagTable it goes with (TagTable::Records()
/// index), its kind (kInactive, kActive or kAcknowledged), and the position
/// of its source among a report's sources (0 in a scan's own timeline).
/// Made without a value it is left as it comes (see UninitialisedAllocator).
struct TimedEvent {
    TimedEvent() = default;
    constexpr TimedEvent(EventTime at, std::uint32_t position, EventKind what, std::uint16_t from = 0)
        : time(at), tag(position), kind(what), source(from) {}

    EventTime time;
    std::uint32_t tag;
    EventKind kind;
    std::uint16_t source;
};
static_assert(std::is_trivially_default_constructible_v<TimedEvent> && std::is_trivially_copyable_v<TimedEvent>);
static_assert(sizeof(TimedEvent) == 16, "a year of one-second events must stay within 16 bytes an event");

/// Asks the system to back the whole 2 MiB pages within [begin, begin +
/// bytes) with huge pages, before they are first touched: an array of
/// hundreds of megabytes then costs a page fault and a TLB entry every 2 MiB,
/// not every 4 KiB. Only a hint; nothing changes where it is not taken.
void AdviseHugePages(void* begin, std::size_t bytes) noexcept;

/// Gives the whole pages within [begin, begin + bytes) back to the system:
/// they read as zeros afterwards, and cost no memory until written again.
/// For the unused tail of an array that has shrunk in place.
void GiveBackPages(void* begin, std::size_t bytes) noexcept;

/// An allocator whose elements, made without a value, are left as they come:
/// a vector of millions of events that is resized and then filled (on
/// several threads) is not first filled with zeros on one. A large array is
/// given huge pages (AdviseHugePages).
template <class T>
struct UninitialisedAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = UninitialisedAllocator<U>;
    };
    UninitialisedAllocator() = default;
    template <class U>
    UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) {
        T* const place = std::allocator<T>::allocate(n);
        AdviseHugePages(place, n * sizeof(T));
        return place;
    }
    template <class U>
    void construct(U* place) noexcept {
        ::new (static_cast<void*>(place)) U;
    }
    template <class U, class... Arguments>
    void construct(U* place, Arguments&&... arguments) {
        ::new (static_cast<void*>(place)) U(std::forward<Arguments>(arguments)...);
    }
};

/// Timed events, in a vector whose resize leaves the new events unset.
using TimedEvents = std::vector<TimedEvent, UninitialisedAllocator<TimedEvent>>;

/// The events of one scan that have a time, in scan order (listing order,
/// then line order), and the number of events whose line does not begin with
/// a time.
struct Timeline {
    TimedEvents events;
    std::uint64_t untimed = 0;
    /// What each file of the scan's listing gave, in listing order: its name,
    /// its timed events (the next ones of `events`) and its untimed ones.
    struct File {
        std::string name;
        std::uint64_t timed = 0;
        std::uint64_t untimed = 0;
    };
    std::vector<File> files;
    /// With keepUntimed, each event without a time too, in scan order: its
    /// tag, its kind and the number of timed events before it (16 bytes an event).
    struct Untimed {
        std::uint64_t before = 0;
        std::uint32_t tag = 0;
        EventKind kind = kActive;
    };
    bool keepUntimed = false;
    std::vector<Untimed> untimedEvents;
};

}  // namespace tavrix
