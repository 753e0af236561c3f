// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

namespace tavrix {

/// Tag names shared by the threads of one count: each name has one id, given
/// in the order names were first added (from 0, by any thread). Any thread may
/// look up or add at any time; a name that is there is found without a lock.
class SharedTagIndex {
public:
    SharedTagIndex();
    ~SharedTagIndex();
    SharedTagIndex(const SharedTagIndex&) = delete;
    SharedTagIndex& operator=(const SharedTagIndex&) = delete;

    /// The id of the name `rawName` with a-z upper-cased, added when it is new.
    /// Throws std::bad_alloc, adding nothing.
    std::uint32_t IdOf(std::string_view rawName);

    /// IdOf for each of `count` names at once (ids[i] for rawNames[i]), their
    /// memory fetched together: faster once the index outgrows the caches.
    void IdsOf(const std::string_view* rawNames, std::size_t count, std::uint32_t* ids);

    /// The names added, by id (upper-cased); only once no thread adds any more.
    std::vector<std::string_view> Names() const;

private:
    struct Name;
    struct Slot {
        std::atomic<std::uint64_t> hash{0};
        std::atomic<const Name*> name{nullptr};  // nullptr: free
    };
    struct Index {
        explicit Index(std::size_t size) : slots(new Slot[size]), mask(size - 1) {}
        std::unique_ptr<Slot[]> slots;
        std::size_t mask;
    };
    // The names are spread over shards by their hash, each with a lock of its
    // own for adding; a shard's index is replaced, never changed in place,
    // when it grows, and the old ones are kept for readers still probing them.
    struct alignas(64) Shard {
        std::atomic<const Index*> index{nullptr};  // read by every lookup, written rarely
        alignas(64) std::mutex mutex;
        std::vector<std::unique_ptr<Index>> indexes;  // the current one last
        std::vector<std::unique_ptr<char[]>> arena;   // the names' bytes
        char* arenaNext = nullptr;
        std::size_t arenaLeft = 0;
        std::vector<const Name*> names;
    };
    static constexpr std::size_t kShards = 64;

    std::uint64_t Hash(std::string_view rawName) const;
    std::uint32_t LookUp(std::string_view rawName);
    static const Name* Probe(const Index& index, std::uint64_t hash, std::string_view rawName);
    std::uint32_t Add(Shard& shard, std::uint64_t hash, std::string_view rawName);

    std::uint64_t m_Secret[2];
    std::atomic<std::uint32_t> m_NextId{0};
    std::array<Shard, kShards> m_Shards;
};

}  // namespace tavrix
