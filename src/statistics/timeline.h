// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#pragma once

#include <cstdint>
#include <vector>

#include "line/event_kind.h"
#include "line/event_time.h"

namespace tavrix {

/// One timed event: its time (see line/event_time.h), its tag as the position
/// of the tag's record in the TagTable it goes with (TagTable::Records()
/// index), and its kind (kInactive, kActive or kAcknowledged).
struct TimedEvent {
    EventTime time;
    std::uint32_t tag;
    EventKind kind;
};
static_assert(sizeof(TimedEvent) == 16, "a year of one-second events must stay within 16 bytes an event");

/// The events of one scan that have a time, in scan order (listing order,
/// then line order), and the number of events whose line does not begin with
/// a time.
struct Timeline {
    std::vector<TimedEvent> events;
    std::uint64_t untimed = 0;
};

}  // namespace tavrix
