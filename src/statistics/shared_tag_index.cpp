// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#include "statistics/shared_tag_index.h"

#include <algorithm>
#include <cstring>
#include <new>


#include "line/event_kind.h"
#include "statistics/name_hash.h"

namespace tavrix {

// A name as the index keeps it: its hash, its id and its length, its bytes
// right after it.
struct SharedTagIndex::Name {
    std::uint64_t hash;
    std::uint32_t id;
    std::uint32_t length;
    const char* bytes() const { return reinterpret_cast<const char*>(this + 1); }
};

namespace {

// Room for one more element, made ahead so that the push_back that follows
// cannot fail; grown by doubling, as push_back would.
template <class Vector>
void ReserveOneMore(Vector& vector) {
    if (vector.size() == vector.capacity()) vector.reserve(std::max<std::size_t>(16, vector.capacity() * 2));
}

constexpr std::size_t kFirstIndexSize = 64;
// Up to this many names (some 100 KiB of index and names) lookups are made
// one by one, without fetching ahead.
constexpr std::uint32_t kMostNamesLookedUpOneByOne = 4096;
constexpr std::size_t kFirstArenaChunk = 4096;
constexpr std::size_t kLargestArenaChunk = std::size_t{1} << 16;

template <class Word>
Word Load(const char* p) {
    Word word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

using detail::Mix;

// A name's bytes as two words that overlap as far as needed (names are
// short: most take one or two loads), upper-cased in the register for a raw
// name; longer names have the bytes before their last sixteen folded into
// `head`.
template <bool kRaw>
struct NameWords {
    std::uint64_t first = 0;
    std::uint64_t last = 0;

    explicit NameWords(std::string_view name) {
        const char* const p = name.data();
        const std::size_t n = name.size();
        if (n >= 8) {
            first = Up(Load<std::uint64_t>(n > 16 ? p + n - 16 : p));
            last = Up(Load<std::uint64_t>(p + n - 8));
        } else if (n >= 4) {
            first = Up(Load<std::uint32_t>(p));
            last = Up(Load<std::uint32_t>(p + n - 4));
        } else if (n > 0) {
            first = Up(std::uint64_t{static_cast<unsigned char>(p[0])} << 16 |
                       std::uint64_t{static_cast<unsigned char>(p[n / 2])} << 8 | static_cast<unsigned char>(p[n - 1]));
        }
    }
    static std::uint64_t Up(std::uint64_t word) { return kRaw ? UpperAsciiWord(word) : word; }
};

template <bool kRawA, bool kRawB>
bool operator==(const NameWords<kRawA>& a, const NameWords<kRawB>& b) {
    return ((a.first ^ b.first) | (a.last ^ b.last)) == 0;
}

// Whether the stored (upper-cased) name equals the raw name with a-z
// upper-cased; both have `raw.size()` bytes.
bool SameName(const char* stored, std::string_view raw) {
    const std::size_t n = raw.size();
    if (n <= 16) return NameWords<false>(std::string_view(stored, n)) == NameWords<true>(raw);
    for (std::size_t i = 0; i + 8 <= n; i += 8) {
        if (Load<std::uint64_t>(stored + i) != UpperAsciiWord(Load<std::uint64_t>(raw.data() + i))) return false;
    }
    return Load<std::uint64_t>(stored + n - 8) == UpperAsciiWord(Load<std::uint64_t>(raw.data() + n - 8));
}

}  // namespace

SharedTagIndex::SharedTagIndex() {
    // Keyed as the tag table is, so that no choice of names in a log can pile
    // them up in a few slots.
    const detail::NameHashKey& key = detail::ProcessNameHashKey();
    m_Secret[0] = key.words[0] | 1;
    m_Secret[1] = key.words[1] | 1;
}

SharedTagIndex::~SharedTagIndex() = default;

inline std::uint64_t SharedTagIndex::Hash(std::string_view rawName) const {
    const char* const p = rawName.data();
    const std::size_t n = rawName.size();
    std::uint64_t head = m_Secret[0] ^ n;
    for (std::size_t i = 0; n > 16 && i + 16 < n; i += 8) {
        head = Mix(head ^ UpperAsciiWord(Load<std::uint64_t>(p + i)), m_Secret[1]);
    }
    const NameWords<true> words(rawName);
    return Mix(words.first ^ head, words.last ^ m_Secret[1]);
}

inline const SharedTagIndex::Name* SharedTagIndex::Probe(const Index& index, std::uint64_t hash, std::string_view rawName) {
    for (std::size_t i = hash & index.mask;; i = (i + 1) & index.mask) {
        const Name* const name = index.slots[i].name.load(std::memory_order_acquire);
        if (name == nullptr) return nullptr;
        if (index.slots[i].hash.load(std::memory_order_relaxed) == hash && name->length == rawName.size() &&
            SameName(name->bytes(), rawName)) {
            return name;
        }
    }
}

inline std::uint32_t SharedTagIndex::LookUp(std::string_view rawName) {
    const std::uint64_t hash = Hash(rawName);
    Shard& shard = m_Shards[hash >> 58];
    static_assert(kShards == 64, "the hash's top six bits pick the shard");
    if (const Index* index = shard.index.load(std::memory_order_acquire)) {
        if (const Name* name = Probe(*index, hash, rawName)) return name->id;
    }
    return Add(shard, hash, rawName);
}

std::uint32_t SharedTagIndex::IdOf(std::string_view rawName) { return LookUp(rawName); }

void SharedTagIndex::IdsOf(const std::string_view* rawNames, std::size_t count, std::uint32_t* ids) {
    if (m_NextId.load(std::memory_order_relaxed) <= kMostNamesLookedUpOneByOne) {
        // The index stays in cache: fetching ahead would only cost the passes.
        for (std::size_t i = 0; i < count; ++i) ids[i] = LookUp(rawNames[i]);
        return;
    }
    constexpr std::size_t kMostAtOnce = 16;
    std::uint64_t hashes[kMostAtOnce];
    const Index* indexes[kMostAtOnce];
    while (count != 0) {
        const std::size_t now = std::min(count, kMostAtOnce);
        // Only hints: each name is looked up afresh below.
        for (std::size_t i = 0; i < now; ++i) {
            hashes[i] = Hash(rawNames[i]);
            indexes[i] = m_Shards[hashes[i] >> 58].index.load(std::memory_order_acquire);
            if (indexes[i] != nullptr) __builtin_prefetch(&indexes[i]->slots[hashes[i] & indexes[i]->mask]);
        }
        for (std::size_t i = 0; i < now; ++i) {
            if (indexes[i] == nullptr) continue;
            const Name* const name = indexes[i]->slots[hashes[i] & indexes[i]->mask].name.load(std::memory_order_acquire);
            if (name != nullptr) __builtin_prefetch(name);
        }
        for (std::size_t i = 0; i < now; ++i) {
            const Name* const name = indexes[i] == nullptr ? nullptr : Probe(*indexes[i], hashes[i], rawNames[i]);
            ids[i] = name != nullptr ? name->id : Add(m_Shards[hashes[i] >> 58], hashes[i], rawNames[i]);
        }
        rawNames += now;
        ids += now;
        count -= now;
    }
}

std::uint32_t SharedTagIndex::Add(Shard& shard, std::uint64_t hash, std::string_view rawName) {
    const std::lock_guard<std::mutex> lock(shard.mutex);
    const Index* index = shard.index.load(std::memory_order_relaxed);
    if (index != nullptr) {
        if (const Name* name = Probe(*index, hash, rawName)) return name->id;  // added meanwhile
    }
    // Everything that may fail comes before the name is published.
    ReserveOneMore(shard.names);
    const std::size_t size = index == nullptr ? 0 : index->mask + 1;
    if ((shard.names.size() + 1) * 2 > size) {
        // At most half full; the new index is filled before readers see it.
        auto grown = std::make_unique<Index>(size == 0 ? kFirstIndexSize : size * 2);
        for (const Name* name : shard.names) {
            std::size_t i = name->hash & grown->mask;
            while (grown->slots[i].name.load(std::memory_order_relaxed) != nullptr) i = (i + 1) & grown->mask;
            grown->slots[i].hash.store(name->hash, std::memory_order_relaxed);
            grown->slots[i].name.store(name, std::memory_order_relaxed);
        }
        ReserveOneMore(shard.indexes);
        index = grown.get();
        shard.indexes.push_back(std::move(grown));
        shard.index.store(index, std::memory_order_release);
    }
    const std::size_t bytes = (sizeof(Name) + rawName.size() + 7) / 8 * 8;
    char* place = nullptr;
    ReserveOneMore(shard.arena);
    if (bytes > kLargestArenaChunk / 4) {
        shard.arena.push_back(std::make_unique_for_overwrite<char[]>(bytes));  // a long name: a piece of its own
        place = shard.arena.back().get();
    } else {
        if (shard.arenaLeft < bytes) {
            // Chunks grow from a page, so that a few names cost little.
            // Never smaller than the name: one of 4 to 16 KiB outgrows the first chunks.
            const std::size_t chunk =
                std::max(bytes, std::min(kLargestArenaChunk, kFirstArenaChunk << shard.arena.size()));
            shard.arena.push_back(std::make_unique_for_overwrite<char[]>(chunk));
            shard.arenaNext = shard.arena.back().get();
            shard.arenaLeft = chunk;
        }
        place = shard.arenaNext;
        shard.arenaNext += bytes;
        shard.arenaLeft -= bytes;
    }
    Name* const name = new (place) Name{hash, m_NextId.fetch_add(1, std::memory_order_relaxed),
                                        static_cast<std::uint32_t>(rawName.size())};
    char* const text = place + sizeof(Name);
    for (std::size_t i = 0; i < rawName.size(); ++i) text[i] = UpperAscii(rawName[i]);
    std::size_t i = hash & index->mask;
    while (index->slots[i].name.load(std::memory_order_relaxed) != nullptr) i = (i + 1) & index->mask;
    index->slots[i].hash.store(hash, std::memory_order_relaxed);
    index->slots[i].name.store(name, std::memory_order_release);
    shard.names.push_back(name);
    return name->id;
}

std::vector<std::string_view> SharedTagIndex::Names() const {
    std::vector<std::string_view> names(m_NextId.load());
    for (const Shard& shard : m_Shards) {
        for (const Name* name : shard.names) names[name->id] = std::string_view(name->bytes(), name->length);
    }
    return names;
}

}  // namespace tavrix
