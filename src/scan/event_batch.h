// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <optional>
#include <string_view>

#include "line/event_kind.h"
#include "line/event_time.h"
#include "statistics/tag_table.h"
#include "statistics/timeline.h"

namespace tavrix::detail {

/// What EventBatch::Count throws when the timeline, not the tag table, has no
/// memory for more events.
struct TimelineOutOfMemory : std::bad_alloc {
    const char* what() const noexcept override { return "the timeline ran out of memory"; }
};

/// Events of a block wait here, as views into the block, so that the tag table
/// can fetch the memory of several lookups at once; with kTimed, each keeps its
/// line's time too, for the timeline.
template <bool kTimed>
class EventBatch {
public:
    static constexpr std::size_t kCapacity = 16;

    /// Adds the event of `line`; Count must follow before the batch is full
    /// and before the block under the views is overwritten.
    void Add(EventKind kind, std::string_view rawTag, std::string_view line) {
        m_Events[m_Size] = TagTable::RawEvent{kind, rawTag};
        if constexpr (kTimed) m_Times[m_Size] = ParseEventTime(line.substr(0, kTimeBytes));
        ++m_Size;
    }
    std::size_t size() const { return m_Size; }
    bool full() const { return m_Size == kCapacity; }
    const TagTable::RawEvent& operator[](std::size_t i) const { return m_Events[i]; }
    /// The time of event i's line, with kTimed.
    const std::optional<EventTime>& TimeOf(std::size_t i) const { return m_Times[kTimed ? i : 0]; }
    void Clear() { m_Size = 0; }

    /// Counts the waiting events into the sinks and empties the batch. Throws
    /// what TagTable::RecordUpperCasedTagEvents throws, counting nothing of the
    /// event that failed and nothing after it, and TimelineOutOfMemory.
    void Count(TagTable& table, Timeline* timeline) {
        const std::size_t count = m_Size;
        m_Size = 0;
        if constexpr (!kTimed) {
            table.RecordUpperCasedTagEvents(m_Events, count);
        } else {
            std::uint32_t positions[kCapacity];
            table.RecordUpperCasedTagEvents(m_Events, count, positions);
            try {
                for (std::size_t i = 0; i < count; ++i) {
                    if (m_Times[i]) {
                        timeline->events.push_back(TimedEvent{*m_Times[i], positions[i], m_Events[i].kind});
                    } else {
                        ++timeline->untimed;
                        if (timeline->keepUntimed) {
                            timeline->untimedEvents.push_back({timeline->events.size(), positions[i], m_Events[i].kind});
                        }
                    }
                }
            } catch (const std::bad_alloc&) {
                throw TimelineOutOfMemory{};
            }
        }
    }

private:
    static constexpr std::size_t kTimeBytes = 19;

    TagTable::RawEvent m_Events[kCapacity];
    std::optional<EventTime> m_Times[kTimed ? kCapacity : 1];
    std::size_t m_Size = 0;
};

}  // namespace tavrix::detail
