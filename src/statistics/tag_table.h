// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "line/event_kind.h"

namespace tavrix {

/// The statistics record of one tag: its name as first seen and the number of
/// inactive, active and acknowledged events counted for it.
struct cTagName {
    std::string m_TagName;
    std::int32_t m_InactiveEvents = 0;
    std::int32_t m_ActiveEvents = 0;
    std::int32_t m_AckedEvents = 0;
};

/// The tag table of one scan: records in the order in which their tags first
/// appeared, found by exact (byte-wise, case-sensitive) name through a hash
/// index. The hash is keyed by a secret drawn once a process, so that no
/// choice of names can make the lookups slow.
class TagTable {
public:
    TagTable();
    TagTable(const TagTable&) = delete;
    TagTable& operator=(const TagTable&) = delete;

    /// Removes every record.
    void ClearTagNames();

    /// Counts one event of `kind` (kInactive, kActive or kAcknowledged) for the
    /// tag `name`, appending a record when the name is new.
    /// Throws std::overflow_error, counting nothing, when that counter already
    /// holds 2,147,483,647; throws std::invalid_argument for any other kind.
    void RecordTagEvent(EventKind kind, std::string_view name);

    /// One event of a batch for RecordUpperCasedTagEvents.
    struct RawEvent {
        EventKind kind;
        std::string_view rawName;
    };

    /// RecordTagEvent for each of `count` events, in order, each for `rawName`
    /// with a-z upper-cased, without that copy: the scan's hot path. Same
    /// results and exception as one RecordTagEvent after the other. With
    /// `positions`, positions[i] is set to the index in Records() of event i's record.
    void RecordUpperCasedTagEvents(const RawEvent* events, std::size_t count, std::uint32_t* positions = nullptr);

    /// Adds `inactive`, `active` and `acked` events to the record named
    /// exactly `name`, appending it when the name is new: how tables of several
    /// scans or result files are merged. Throws std::overflow_error, changing
    /// nothing, when a sum would pass 2,147,483,647; std::invalid_argument for
    /// a negative count.
    void AddTagCounts(std::string_view name, std::int32_t inactive, std::int32_t active, std::int32_t acked);

    /// AddTagCounts for the records [first, last) of `other`, in order: how
    /// the tables of a parallel scan's threads are merged. The same results
    /// and the same exception at the same record as one AddTagCounts after
    /// the other; faster, as the lookups of several records are fetched at
    /// once. `other` must not be this table.
    void AddRecordsOf(const TagTable& other, std::size_t first, std::size_t last);

    /// The record named exactly `name`, or nullptr.
    const cTagName* Find(std::string_view name) const;

    /// The index in Records() of the record named exactly `name`, if any.
    std::optional<std::size_t> PositionOf(std::string_view name) const;

    /// The most slots a lookup of a present name probes (0 when empty): how
    /// evenly the hash spreads the names, for tests.
    std::size_t LongestProbe() const;

    /// The records in order of first appearance.
    const std::deque<cTagName>& Records() const { return m_Records; }
    std::size_t size() const { return m_Records.size(); }
    bool empty() const { return m_Records.empty(); }

private:
    // The index is a flat open-addressing table probed linearly: every event
    // of a scan looks its tag up here, and a probe that stays within one or
    // two cache lines costs far less than following a chain of nodes.
    struct Slot {
        cTagName* record = nullptr;  // nullptr: the slot is free
        std::uint32_t position = 0;  // of the record in m_Records
        std::uint32_t check = 0;     // the hash's top 32 bits
    };

    // What a lookup needs of a name besides its bytes: its hash, and for
    // names of 4 to 16 bytes the two words it is compared as (see MakeKey).
    struct NameKey {
        std::uint64_t hash;
        std::uint64_t first;
        std::uint64_t last;
    };

    static std::uint32_t CheckOf(const NameKey& key) { return static_cast<std::uint32_t>(key.hash >> 32); }
    std::size_t HomeOf(std::uint32_t check) const { return check >> (m_IndexShift - 32); }

    template <bool kPositions>
    void CountEvents(const RawEvent* events, std::size_t count, std::uint32_t* positions);
    std::uint32_t CountEvent(EventKind kind, std::string_view rawName, const NameKey& key);  // Record<true>, inline
    void AddCounts(std::string_view name, const std::int32_t (&counts)[3], const NameKey& key);  // the index is not empty
    template <bool kUpperCase>
    std::uint32_t Record(EventKind kind, std::string_view name);
    template <bool kUpperCase>
    std::uint32_t Record(EventKind kind, std::string_view name, const NameKey& key);  // the index is not empty
    template <bool kUpperCase>
    Slot& FindSlot(std::string_view name, const NameKey& key);
    template <bool kUpperCase>
    const Slot& FindSlot(std::string_view name, const NameKey& key) const;
    template <bool kUpperCase>
    Slot& FindOrAppend(std::string_view name, const NameKey& key);
    template <bool kUpperCase>
    NameKey MakeKey(std::string_view name) const;
    template <bool kUpperCase>
    static bool SameName(const std::string& stored, std::string_view name, const NameKey& key);
    void GrowIndex();

    std::deque<cTagName> m_Records;
    std::vector<Slot> m_Index;  // size 0 or a power of two up to 2^32, at most a quarter full
    int m_IndexShift = 64;      // a hash's top bits, shifted down by this, pick its slot
    std::uint64_t m_Secret[3];  // the hash's key, the process's (see MakeKey)
};

}  // namespace tavrix
