// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#include "statistics/tag_table.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>

namespace tavrix {

namespace {

// Maps a-z to A-Z in every byte of `word` at once, other bytes unchanged.
template <class Word>
Word UpperCaseBytes(Word word) {
    constexpr Word kOnes = static_cast<Word>(~Word{0}) / 0xFF;
    const Word low = word & (kOnes * 0x7F);          // each byte without its top bit
    const Word atLeastA = low + kOnes * (0x80 - 'a');  // top bit set where low >= 'a'
    const Word aboveZ = low + kOnes * (0x80 - 'z' - 1);  // top bit set where low > 'z'
    const Word lower = atLeastA & ~aboveZ & ~word & (kOnes * 0x80);
    return word ^ (lower >> 2);  // 0x80 >> 2 is the case bit 0x20
}

// A word of a name, upper-cased in the register when the name is raw.
template <class Word, bool kUpperCase>
Word Load(const char* p) {
    Word word;
    std::memcpy(&word, p, sizeof word);
    if constexpr (kUpperCase) word = UpperCaseBytes(word);
    return word;
}

template <bool kUpperCase>
unsigned char Byte(char c) {
    return static_cast<unsigned char>(kUpperCase ? UpperAscii(c) : c);
}

[[noreturn, gnu::cold, gnu::noinline]] void ThrowNotAKind(EventKind kind) {
    throw std::invalid_argument("not an event kind: " + std::to_string(kind));
}

[[noreturn, gnu::cold, gnu::noinline]] void ThrowOverflow(EventKind kind, const std::string& name) {
    throw std::overflow_error("the number of " +
                              std::string(kind == kInactive ? "INACTIVE" : kind == kActive ? "ACTIVE" : "ACKNOWLEDGED") +
                              " events of the tag '" + name + "' would pass 2,147,483,647");
}

// Picked by index: the kinds come in random order, a chain of tests would
// guess wrong often.
constexpr std::int32_t cTagName::*kCounters[] = {&cTagName::m_InactiveEvents, &cTagName::m_ActiveEvents,
                                                 &cTagName::m_AckedEvents};

constexpr std::size_t kFirstIndexSize = 64;

// A quarter full at most: a lookup then rarely probes a second slot, which
// matters more than the index's size (16 bytes a slot) next to the records.
constexpr std::size_t kIndexSlotsPerRecord = 4;

// Up to this many slots (256 KiB, 4,096 records) a batch is counted event by
// event without fetching ahead.
constexpr std::size_t kMostSlotsCountedAtOnce = std::size_t{1} << 14;

}  // namespace

// Tag names are short: a name of 4 to 16 bytes is read as two words that
// overlap as far as needed, rather than byte by byte or through a call, once
// for the hash and the compare both. With kUpperCase the words are
// upper-cased in the register, so a raw tag hashes and compares as its
// record's name. The length goes into the hash too, so that overlapping words
// cannot make two names of different length alike.
template <bool kUpperCase>
inline TagTable::NameKey TagTable::MakeKey(std::string_view name) {
    const char* const p = name.data();
    const std::size_t n = name.size();
    std::uint64_t a;
    std::uint64_t b;
    if (n >= 8) {
        if (n > 16) {
            // Long names: fold all but the last sixteen bytes in first.
            std::uint64_t hash = n;
            for (std::size_t i = 0; n - i > 16; i += 8) {
                hash = (hash ^ Load<std::uint64_t, kUpperCase>(p + i)) * 0x9E3779B97F4A7C15ull;
            }
            a = hash ^ Load<std::uint64_t, kUpperCase>(p + n - 16);
        } else {
            a = Load<std::uint64_t, kUpperCase>(p);
        }
        b = Load<std::uint64_t, kUpperCase>(p + n - 8);
    } else if (n >= 4) {
        a = Load<std::uint32_t, kUpperCase>(p);
        b = Load<std::uint32_t, kUpperCase>(p + n - 4);
    } else {
        a = n == 0 ? 0
                   : (std::uint64_t{Byte<kUpperCase>(p[0])} << 16 | std::uint64_t{Byte<kUpperCase>(p[n / 2])} << 8 |
                      Byte<kUpperCase>(p[n - 1]));
        b = 0;
    }
    // Two independent multiplies and one more after a fold: the slot is then
    // taken from the top bits, which depend on every input bit.
    std::uint64_t hash = (a * 0x9E3779B97F4A7C15ull) ^ (b + n) * 0xC2B2AE3D27D4EB4Full;
    hash ^= hash >> 29;
    hash *= 0xFF51AFD7ED558CCDull;
    return NameKey{hash, a, b};
}

// Whether the record name `stored` equals `name` (upper-cased when
// kUpperCase), whose key is `key`.
template <bool kUpperCase>
inline bool TagTable::SameName(const std::string& stored, std::string_view name, const NameKey& key) {
    const std::size_t n = stored.size();
    if (n != name.size()) return false;
    const char* const x = stored.data();
    if (n >= 8 && n <= 16) {
        return ((Load<std::uint64_t, false>(x) ^ key.first) | (Load<std::uint64_t, false>(x + n - 8) ^ key.last)) == 0;
    }
    if (n >= 4 && n < 8) {
        return ((Load<std::uint32_t, false>(x) ^ key.first) | (Load<std::uint32_t, false>(x + n - 4) ^ key.last)) == 0;
    }
    const char* const y = name.data();
    if constexpr (!kUpperCase) return std::memcmp(x, y, n) == 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (x[i] != UpperAscii(y[i])) return false;
    }
    return true;
}

void TagTable::ClearTagNames() {
    std::vector<Slot>().swap(m_Index);
    m_Records.clear();
}

// The slot that holds `name`, or the free slot where it belongs. The index
// must not be empty.
template <bool kUpperCase>
TagTable::Slot& TagTable::FindSlot(std::string_view name, const NameKey& key) {
    const std::size_t mask = m_Index.size() - 1;
    for (std::size_t i = key.hash >> m_IndexShift;; i = (i + 1) & mask) {
        Slot& slot = m_Index[i];
        if (slot.record == nullptr ||
            (slot.hash == key.hash && SameName<kUpperCase>(slot.record->m_TagName, name, key))) {
            return slot;
        }
    }
}

void TagTable::GrowIndex() {
    std::vector<Slot> old(m_Index.empty() ? kFirstIndexSize : m_Index.size() * 2);
    old.swap(m_Index);
    m_IndexShift = 64 - std::countr_zero(m_Index.size());
    const std::size_t mask = m_Index.size() - 1;
    for (const Slot& slot : old) {
        if (slot.record == nullptr) continue;
        std::size_t i = slot.hash >> m_IndexShift;
        while (m_Index[i].record != nullptr) i = (i + 1) & mask;
        m_Index[i] = slot;
    }
}

template <bool kUpperCase>
const TagTable::Slot& TagTable::FindSlot(std::string_view name, const NameKey& key) const {
    return const_cast<TagTable*>(this)->FindSlot<kUpperCase>(name, key);
}

const cTagName* TagTable::Find(std::string_view name) const {
    if (m_Index.empty()) return nullptr;
    return FindSlot<false>(name, MakeKey<false>(name)).record;
}

std::optional<std::size_t> TagTable::PositionOf(std::string_view name) const {
    if (m_Index.empty()) return std::nullopt;
    const Slot& slot = FindSlot<false>(name, MakeKey<false>(name));
    if (slot.record == nullptr) return std::nullopt;
    return slot.position;
}

void TagTable::RecordTagEvent(EventKind kind, std::string_view name) { Record<false>(kind, name); }

void TagTable::RecordUpperCasedTagEvents(const RawEvent* events, std::size_t count, std::uint32_t* positions) {
    if (m_Index.empty()) GrowIndex();
    for (std::size_t i = 0; i < count; ++i) {
        const NameKey key = MakeKey<true>(events[i].rawName);
        Record<true>(events[i].kind, events[i].rawName, key);
        positions[i] = FindSlot<true>(events[i].rawName, key).position;
    }
}

// One lookup: the merge of a parallel scan adds every record of every
// thread's table.
void TagTable::AddTagCounts(std::string_view name, std::int32_t inactive, std::int32_t active, std::int32_t acked) {
    const std::int32_t counts[] = {inactive, active, acked};
    for (const std::int32_t count : counts) {
        if (count < 0) throw std::invalid_argument("a negative event count: " + std::to_string(count));
    }
    if (m_Index.empty()) GrowIndex();
    AddCounts(name, counts, MakeKey<false>(name));
}

void TagTable::AddCounts(std::string_view name, const std::int32_t (&counts)[3], const NameKey& key) {
    if (cTagName* const found = FindSlot<false>(name, key).record) {
        // Checked before anything changes, so that a failed merge leaves the record as it was.
        for (EventKind kind = kInactive; kind <= kAcknowledged; ++kind) {
            if (counts[kind] > std::numeric_limits<std::int32_t>::max() - found->*kCounters[kind]) {
                ThrowOverflow(kind, found->m_TagName);
            }
        }
        for (EventKind kind = kInactive; kind <= kAcknowledged; ++kind) found->*kCounters[kind] += counts[kind];
        return;
    }
    cTagName& record = FindOrAppend<false>(name, key);
    for (EventKind kind = kInactive; kind <= kAcknowledged; ++kind) record.*kCounters[kind] = counts[kind];
}

void TagTable::AddRecordsOf(const TagTable& other, std::size_t first, std::size_t last) {
    constexpr std::size_t kMostAtOnce = 16;
    NameKey keys[kMostAtOnce];
    if (m_Index.empty()) GrowIndex();
    while (first < last) {
        const std::size_t now = std::min(last - first, kMostAtOnce);
        // Only hints, as in RecordUpperCasedTagEvents: an index that grows
        // on the way cannot mislead the adding.
        for (std::size_t i = 0; i < now; ++i) {
            keys[i] = MakeKey<false>(other.m_Records[first + i].m_TagName);
            __builtin_prefetch(&m_Index[keys[i].hash >> m_IndexShift]);
        }
        for (std::size_t i = 0; i < now; ++i) {
            const cTagName& record = other.m_Records[first + i];
            const std::int32_t counts[] = {record.m_InactiveEvents, record.m_ActiveEvents, record.m_AckedEvents};
            AddCounts(record.m_TagName, counts, keys[i]);
        }
        first += now;
    }
}

// The common case, inline: the tag is known, in the slot its hash picks
// first, and its counter has room. Everything else takes Record.
inline void TagTable::CountEvent(EventKind kind, std::string_view rawName, const NameKey& key) {
    const Slot& slot = m_Index[key.hash >> m_IndexShift];
    if (slot.hash == key.hash && slot.record != nullptr && static_cast<std::uint16_t>(kind) <= kAcknowledged &&
        SameName<true>(slot.record->m_TagName, rawName, key)) {
        std::int32_t& counter = slot.record->*kCounters[kind];
        if (counter != std::numeric_limits<std::int32_t>::max()) {
            ++counter;
            return;
        }
    }
    Record<true>(kind, rawName, key);
}

void TagTable::RecordUpperCasedTagEvents(const RawEvent* events, std::size_t count) {
    constexpr std::size_t kMostAtOnce = 16;
    NameKey keys[kMostAtOnce];
    if (m_Index.empty()) GrowIndex();
    if (m_Index.size() <= kMostSlotsCountedAtOnce) {
        // The index and its records stay in cache: fetching ahead would only
        // cost the passes that keep the keys in memory.
        for (std::size_t i = 0; i < count; ++i) CountEvent(events[i].kind, events[i].rawName, MakeKey<true>(events[i].rawName));
        return;
    }
    while (count != 0) {
        const std::size_t now = std::min(count, kMostAtOnce);
        // Only hints: the counting below finds every slot afresh, so an index
        // that grows on the way cannot mislead it.
        for (std::size_t i = 0; i < now; ++i) {
            keys[i] = MakeKey<true>(events[i].rawName);
            __builtin_prefetch(&m_Index[keys[i].hash >> m_IndexShift]);
        }
        for (std::size_t i = 0; i < now; ++i) {
            if (const cTagName* record = m_Index[keys[i].hash >> m_IndexShift].record) __builtin_prefetch(record);
        }
        for (std::size_t i = 0; i < now; ++i) CountEvent(events[i].kind, events[i].rawName, keys[i]);
        events += now;
        count -= now;
    }
}

template <bool kUpperCase>
void TagTable::Record(EventKind kind, std::string_view name) {
    if (m_Index.empty()) GrowIndex();
    Record<kUpperCase>(kind, name, MakeKey<kUpperCase>(name));
}

template <bool kUpperCase>
void TagTable::Record(EventKind kind, std::string_view name, const NameKey& key) {
    if (kind != kInactive && kind != kActive && kind != kAcknowledged) ThrowNotAKind(kind);
    cTagName& record = FindOrAppend<kUpperCase>(name, key);
    std::int32_t& counter = record.*kCounters[kind];
    if (counter == std::numeric_limits<std::int32_t>::max()) ThrowOverflow(kind, record.m_TagName);
    ++counter;
}

// The record of `name` (upper-cased when kUpperCase), appended when new. The
// index must not be empty.
template <bool kUpperCase>
cTagName& TagTable::FindOrAppend(std::string_view name, const NameKey& key) {
    Slot* slot = &FindSlot<kUpperCase>(name, key);
    if (slot->record == nullptr) {
        if ((m_Records.size() + 1) * kIndexSlotsPerRecord > m_Index.size()) {
            GrowIndex();
            slot = &FindSlot<kUpperCase>(name, key);
        }
        cTagName& record = m_Records.emplace_back();
        record.m_TagName.assign(name);
        if constexpr (kUpperCase) {
            for (char& c : record.m_TagName) c = UpperAscii(c);
        }
        *slot = Slot{key.hash, &record, static_cast<std::uint32_t>(m_Records.size() - 1)};
    }
    return *slot->record;
}

}  // namespace tavrix
