// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#include "statistics/tag_table.h"

#include "statistics/name_hash.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>


namespace tavrix {

namespace {

// A word of a name, upper-cased in the register when the name is raw.
template <class Word, bool kUpperCase>
Word Load(const char* p) {
    Word word;
    std::memcpy(&word, p, sizeof word);
    if constexpr (kUpperCase) word = UpperAsciiWord(word);
    return word;
}

// The words at `first` and `last` side by side (`first` above), upper-cased
// in the register when the name is raw.
template <class Word, bool kUpperCase>
Word Load(const char* first, const char* last) {
    std::uint32_t high;
    std::uint32_t low;
    std::memcpy(&high, first, sizeof high);
    std::memcpy(&low, last, sizeof low);
    Word word = static_cast<Word>(high) << 32 | low;
    if constexpr (kUpperCase) word = UpperAsciiWord(word);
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

// A quarter full at most while the index fits in cache: a lookup then rarely
// probes a second slot. A larger index misses the cache anyway, and half
// full it costs half the memory and half the misses.
constexpr std::size_t kIndexSlotsPerRecord = 4;
constexpr std::size_t kLargeIndexSlotsPerRecord = 2;

// An index of this many slots (256 KiB, 4,096 records) and more is large.
constexpr std::size_t kLargeIndexSlots = std::size_t{1} << 14;

using detail::Mix;

}  // namespace

TagTable::TagTable() {
    const detail::NameHashKey& key = detail::ProcessNameHashKey();
    std::copy(std::begin(key.words), std::end(key.words), std::begin(m_Secret));
}

// Tag names are short: a name of 4 to 16 bytes is read as two words that
// overlap as far as needed, once for the hash and the compare both; with
// kUpperCase they are upper-cased in the register. The hash is one keyed
// multiply of the words (the length in the second), longer names first
// folded in keyed, sixteen bytes a step.
template <bool kUpperCase>
inline TagTable::NameKey TagTable::MakeKey(std::string_view name) const {
    const char* const p = name.data();
    const std::size_t n = name.size();
    std::uint64_t a;
    std::uint64_t b;
    if (n >= 8) {
        if (n > 16) {
            std::uint64_t fold = m_Secret[2];
            for (std::size_t i = 0; n - i > 16; i += 16) {
                fold = Mix(Load<std::uint64_t, kUpperCase>(p + i) ^ m_Secret[0],
                           Load<std::uint64_t, kUpperCase>(p + i + 8) ^ fold);
            }
            a = fold ^ Load<std::uint64_t, kUpperCase>(p + n - 16);
        } else {
            a = Load<std::uint64_t, kUpperCase>(p);
        }
        b = Load<std::uint64_t, kUpperCase>(p + n - 8);
    } else if (n >= 4) {
        // Both words upper-cased in one register.
        const std::uint64_t both = Load<std::uint64_t, kUpperCase>(p, p + n - 4);
        a = both >> 32;
        b = static_cast<std::uint32_t>(both);
    } else {
        a = n == 0 ? 0
                   : (std::uint64_t{Byte<kUpperCase>(p[0])} << 16 | std::uint64_t{Byte<kUpperCase>(p[n / 2])} << 8 |
                      Byte<kUpperCase>(p[n - 1]));
        b = 0;
    }
    // Below 8 bytes both words go into the first factor: two factors that
    // move together (a name of 4 bytes has a == b) would spread badly.
    if (n < 8) return NameKey{Mix((a << 32 | b) ^ m_Secret[0], m_Secret[1] ^ n), a, b};
    return NameKey{Mix(a ^ m_Secret[0], b ^ m_Secret[1] ^ n), a, b};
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
    const std::uint32_t check = CheckOf(key);
    for (std::size_t i = HomeOf(check);; i = (i + 1) & mask) {
        Slot& slot = m_Index[i];
        if (slot.record == nullptr || (slot.check == check && SameName<kUpperCase>(slot.record->m_TagName, name, key))) {
            return slot;
        }
    }
}

// The slot's place comes from the check alone, so growing reads no name.
void TagTable::GrowIndex() {
    const std::size_t size = m_Index.empty() ? kFirstIndexSize : m_Index.size() * 2;
    if (size > (std::size_t{1} << 32)) throw std::bad_alloc();
    std::vector<Slot> old(size);
    old.swap(m_Index);
    m_IndexShift = 64 - std::countr_zero(m_Index.size());
    const std::size_t mask = m_Index.size() - 1;
    for (const Slot& slot : old) {
        if (slot.record == nullptr) continue;
        std::size_t i = HomeOf(slot.check);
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

std::size_t TagTable::LongestProbe() const {
    const std::size_t mask = m_Index.size() - 1;
    std::size_t longest = 0;
    for (std::size_t i = 0; i < m_Index.size(); ++i) {
        if (m_Index[i].record == nullptr) continue;
        longest = std::max(longest, ((i - HomeOf(m_Index[i].check)) & mask) + 1);
    }
    return longest;
}

void TagTable::RecordTagEvent(EventKind kind, std::string_view name) { static_cast<void>(Record<false>(kind, name)); }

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
    cTagName& record = *FindOrAppend<false>(name, key).record;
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
            __builtin_prefetch(&m_Index[HomeOf(CheckOf(keys[i]))]);
        }
        for (std::size_t i = 0; i < now; ++i) {
            const cTagName& record = other.m_Records[first + i];
            const std::int32_t counts[] = {record.m_InactiveEvents, record.m_ActiveEvents, record.m_AckedEvents};
            AddCounts(record.m_TagName, counts, keys[i]);
        }
        first += now;
    }
}

// The common case, inline: the tag is known and its counter has room; the
// slots after its first are probed here too, as about one name in ten lies
// there. Everything else takes Record. Returns the record's position.
inline std::uint32_t TagTable::CountEvent(EventKind kind, std::string_view rawName, const NameKey& key) {
    const std::uint32_t check = CheckOf(key);
    const std::size_t mask = m_Index.size() - 1;
    for (std::size_t i = HomeOf(check);; i = (i + 1) & mask) {
        const Slot& slot = m_Index[i];
        if (slot.record == nullptr) break;
        if (slot.check == check && SameName<true>(slot.record->m_TagName, rawName, key)) {
            if (static_cast<std::uint16_t>(kind) > kAcknowledged) break;
            std::int32_t& counter = slot.record->*kCounters[kind];
            if (counter == std::numeric_limits<std::int32_t>::max()) break;
            ++counter;
            return slot.position;
        }
    }
    return Record<true>(kind, rawName, key);
}

void TagTable::RecordUpperCasedTagEvents(const RawEvent* events, std::size_t count, std::uint32_t* positions) {
    // Two loops rather than a test per event.
    if (positions == nullptr) {
        CountEvents<false>(events, count, nullptr);
    } else {
        CountEvents<true>(events, count, positions);
    }
}

template <bool kPositions>
void TagTable::CountEvents(const RawEvent* events, std::size_t count, std::uint32_t* positions) {
    constexpr std::size_t kMostAtOnce = 16;
    NameKey keys[kMostAtOnce];
    if (m_Index.empty()) GrowIndex();
    const auto countOne = [&](std::size_t i, const NameKey& key) {
        const std::uint32_t position = CountEvent(events[i].kind, events[i].rawName, key);
        if constexpr (kPositions) positions[i] = position;
    };
    // Even with an index and records that stay in cache, all keys first and
    // their slots and records fetched before any is compared lets the loads
    // of several lookups overlap: measured faster than one event after the
    // other with 1,000 tags too.
    for (std::size_t done = 0; done != count;) {
        const std::size_t now = std::min(count - done, kMostAtOnce);
        // Only hints: the counting below finds every slot afresh, so an index
        // that grows on the way cannot mislead it.
        for (std::size_t i = 0; i < now; ++i) {
            keys[i] = MakeKey<true>(events[done + i].rawName);
            __builtin_prefetch(&m_Index[HomeOf(CheckOf(keys[i]))]);
        }
        for (std::size_t i = 0; i < now; ++i) {
            if (const cTagName* record = m_Index[HomeOf(CheckOf(keys[i]))].record) {
                // A record may straddle two cache lines: its name's length
                // and its counters then lie on different ones.
                __builtin_prefetch(record);
                __builtin_prefetch(reinterpret_cast<const char*>(record) + sizeof(cTagName) - 1);
            }
        }
        for (std::size_t i = 0; i < now; ++i) countOne(done + i, keys[i]);
        done += now;
    }
}

template <bool kUpperCase>
std::uint32_t TagTable::Record(EventKind kind, std::string_view name) {
    if (m_Index.empty()) GrowIndex();
    return Record<kUpperCase>(kind, name, MakeKey<kUpperCase>(name));
}

template <bool kUpperCase>
std::uint32_t TagTable::Record(EventKind kind, std::string_view name, const NameKey& key) {
    if (kind != kInactive && kind != kActive && kind != kAcknowledged) ThrowNotAKind(kind);
    const Slot& slot = FindOrAppend<kUpperCase>(name, key);
    std::int32_t& counter = slot.record->*kCounters[kind];
    if (counter == std::numeric_limits<std::int32_t>::max()) ThrowOverflow(kind, slot.record->m_TagName);
    ++counter;
    return slot.position;
}

// The slot of `name` (upper-cased when kUpperCase), its record appended when
// new. The index must not be empty.
template <bool kUpperCase>
TagTable::Slot& TagTable::FindOrAppend(std::string_view name, const NameKey& key) {
    Slot* slot = &FindSlot<kUpperCase>(name, key);
    if (slot->record == nullptr) {
        const std::size_t slotsPerRecord =
            m_Index.size() < kLargeIndexSlots ? kIndexSlotsPerRecord : kLargeIndexSlotsPerRecord;
        if ((m_Records.size() + 1) * slotsPerRecord > m_Index.size()) {
            GrowIndex();
            slot = &FindSlot<kUpperCase>(name, key);
        }
        cTagName& record = m_Records.emplace_back();
        record.m_TagName.assign(name);
        if constexpr (kUpperCase) {
            for (char& c : record.m_TagName) c = UpperAscii(c);
        }
        *slot = Slot{&record, static_cast<std::uint32_t>(m_Records.size() - 1), CheckOf(key)};
    }
    return *slot;
}

}  // namespace tavrix
