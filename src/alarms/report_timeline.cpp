// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#include "alarms/report_timeline.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <stdexcept>
#include <utility>

#include "threads/run_parts.h"

#include <unistd.h>

namespace tavrix::alarms {

void ReportTimeline::AddSource(Timeline&& source, const std::vector<std::uint32_t>* toMerged,
                               std::uint16_t sourceIndex) {
    TimedEvents events = std::move(source.events);
    source.events = {};
    m_Untimed += source.untimed;
    source.untimed = 0;
    if (toMerged != nullptr) {
        for (TimedEvent& event : events) {
            event.tag = toMerged->at(event.tag);
            event.source = sourceIndex;
        }
    } else if (sourceIndex != 0) {
        for (TimedEvent& event : events) event.source = sourceIndex;
    }
    if (!events.empty()) m_Parts.push_back(std::move(events));
}

void ReportTimeline::AddSourceByFile(Timeline&& source, const std::vector<std::uint32_t>* toMerged,
                                     std::uint16_t firstSource) {
    std::size_t at = 0;
    std::size_t number = firstSource;
    for (const Timeline::File& file : source.files) {
        if (file.timed > source.events.size() - at) throw std::logic_error("a file's events past the timeline's");
        for (std::size_t i = at; i < at + file.timed; ++i) source.events[i].source = static_cast<std::uint16_t>(number);
        at += file.timed;
        ++number;
    }
    TimedEvents events = std::move(source.events);
    source.events = {};
    m_Untimed += source.untimed;
    source.untimed = 0;
    if (toMerged != nullptr) {
        for (TimedEvent& event : events) event.tag = toMerged->at(event.tag);
    }
    if (!events.empty()) m_Parts.push_back(std::move(events));
}

std::vector<RangeTable> ReportTimeline::SourceTablesOfRange(const TimeRange& range, const TagTable& merged,
                                                             std::size_t sources) {
    Join();
    std::vector<RangeTable> tables(sources);
    std::vector<std::vector<std::uint32_t>> orders(sources);
    std::vector<std::vector<std::array<std::int32_t, 3>>> counts(sources);
    for (const TimedEvent& event : m_Events) {
        if (!range.Holds(event.time)) continue;
        RangeTable& table = tables.at(event.source);
        if (table.rank.empty()) table.rank.assign(merged.size(), RangeTable::kNoRank);
        std::uint32_t& rank = table.rank.at(event.tag);
        if (rank == RangeTable::kNoRank) {
            rank = static_cast<std::uint32_t>(orders[event.source].size());
            orders[event.source].push_back(event.tag);
            counts[event.source].push_back({0, 0, 0});
        }
        ++counts[event.source][rank][static_cast<std::size_t>(event.kind)];
    }
    for (std::size_t source = 0; source < sources; ++source) {
        for (std::size_t i = 0; i < orders[source].size(); ++i) {
            const auto& count = counts[source][i];
            tables[source].table->AddTagCounts(merged.Records()[orders[source][i]].m_TagName, count[kInactive],
                                               count[kActive], count[kAcknowledged]);
        }
    }
    return tables;
}

// One source's array is kept as it is; several are copied into one array of
// their total size, each freed once copied.
void ReportTimeline::Join() {
    if (m_Parts.empty()) return;
    if (m_Events.empty() && m_Parts.size() == 1) {
        m_Events = std::move(m_Parts.front());
        m_Parts.clear();
        return;
    }
    std::size_t total = m_Events.size();
    for (const TimedEvents& part : m_Parts) total += part.size();
    m_Events.reserve(total);
    for (TimedEvents& part : m_Parts) {
        m_Events.insert(m_Events.end(), part.begin(), part.end());
        TimedEvents().swap(part);
    }
    m_Parts.clear();
}

const TimedEvents& ReportTimeline::Events() {
    Join();
    return m_Events;
}

RangeTable ReportTimeline::TableOfRange(const TimeRange& range, const TagTable& merged) {
    Join();
    RangeTable result;
    result.rank.assign(merged.size(), RangeTable::kNoRank);
    std::vector<std::uint32_t> order;  // merged positions, in the range's order
    std::vector<std::array<std::int32_t, 3>> counts;
    for (const TimedEvent& event : m_Events) {
        if (!range.Holds(event.time)) continue;
        std::uint32_t& rank = result.rank.at(event.tag);
        if (rank == RangeTable::kNoRank) {
            rank = static_cast<std::uint32_t>(order.size());
            order.push_back(event.tag);
            counts.push_back({0, 0, 0});
        }
        // Each count is at most the whole one, which fits.
        ++counts[rank][static_cast<std::size_t>(event.kind)];
    }
    for (std::size_t i = 0; i < order.size(); ++i) {
        result.table->AddTagCounts(merged.Records()[order[i]].m_TagName, counts[i][kInactive], counts[i][kActive],
                                  counts[i][kAcknowledged]);
    }
    return result;
}

TimedSpan ReportTimeline::Range(const TimeRange& range) const {
    const auto before = [](const TimedEvent& e, EventTime t) { return e.time < t; };
    const auto first = range.from ? std::lower_bound(m_Events.begin(), m_Events.end(), *range.from, before)
                                  : m_Events.begin();
    const auto last = range.to ? std::lower_bound(first, m_Events.end(), *range.to, before) : m_Events.end();
    return TimedSpan(m_Events.data() + (first - m_Events.begin()), static_cast<std::size_t>(last - first));
}

namespace {

// The passes over the timeline gain nothing from more threads than this.
constexpr unsigned kMostThreads = 16;
// The new array is filled this many times a share, each time giving back
// the pages of the old one read so far.
constexpr std::size_t kRounds = 8;

// A run of events in time order, in one source's array or the joined one.
struct Run {
    const TimedEvent* begin;
    std::size_t size;
};

// The runs in time order of events[0, n) (each starts with the first event
// or one earlier than the one before it), found in slices on threads and
// added to `runs`; false once there would be more than `most` runs in all.
bool FindRuns(const TimedEvent* events, std::size_t n, std::size_t most, unsigned threads, std::vector<Run>& runs) {
    const std::size_t slices = threads::ThreadsFor(n, threads, kMostThreads);
    std::vector<std::vector<std::size_t>> found(slices);
    std::atomic<bool> tooMany{false};
    threads::RunParts(slices, [&](std::size_t slice) {
        const std::size_t to = n * (slice + 1) / slices;
        for (std::size_t i = std::max<std::size_t>(1, n * slice / slices); i < to; ++i) {
            if (events[i].time >= events[i - 1].time) continue;
            if (found[slice].size() >= most || tooMany.load(std::memory_order_relaxed)) {
                tooMany = true;
                return;
            }
            found[slice].push_back(i);
        }
    });
    if (n == 0) return true;
    std::vector<std::size_t> bounds{0};
    for (const std::vector<std::size_t>& slice : found) bounds.insert(bounds.end(), slice.begin(), slice.end());
    bounds.push_back(n);
    if (tooMany || runs.size() + bounds.size() - 1 > most) return false;
    for (std::size_t r = 0; r + 1 < bounds.size(); ++r) runs.push_back(Run{events + bounds[r], bounds[r + 1] - bounds[r]});
    return true;
}

// The runs, each in time order, in the order of a stable sort by time: by
// time, then run, then position. `split[r]` is set to how many of run r's
// events are among the first `rank` of that order, `total` being all the
// runs' events. A binary search on the time, each run's range narrowed with
// it; `high` and `probe` are room for as many positions.
void SplitAt(const std::vector<Run>& runs, std::size_t total, std::size_t rank, std::size_t* split, std::size_t* high,
             std::size_t* probe) {
    const std::size_t count = runs.size();
    if (rank == total) {
        for (std::size_t r = 0; r < count; ++r) split[r] = runs[r].size;
        return;
    }
    // split[r]: run r's events before `low`; high[r]: its events up to `top`.
    EventTime low = std::numeric_limits<EventTime>::max();
    EventTime top = std::numeric_limits<EventTime>::min();
    for (std::size_t r = 0; r < count; ++r) {
        split[r] = 0;
        high[r] = runs[r].size;
        low = std::min(low, runs[r].begin[0].time);
        top = std::max(top, runs[r].begin[runs[r].size - 1].time);
    }
    const auto later = [](EventTime t, const TimedEvent& e) { return t < e.time; };
    // The time of the event at `rank`: the least time with more than `rank` events up to it.
    while (low < top) {
        const EventTime middle =
            low + static_cast<EventTime>((static_cast<std::uint64_t>(top) - static_cast<std::uint64_t>(low)) / 2);
        std::size_t upTo = 0;
        for (std::size_t r = 0; r < count; ++r) {
            const TimedEvent* const begin = runs[r].begin;
            probe[r] = static_cast<std::size_t>(std::upper_bound(begin + split[r], begin + high[r], middle, later) - begin);
            upTo += probe[r];
        }
        const bool more = upTo > rank;
        std::copy(probe, probe + count, more ? high : split);
        if (more) {
            top = middle;
        } else {
            low = middle + 1;
        }
    }
    // The events of that time go in run order.
    std::size_t wanted = rank;
    for (std::size_t r = 0; r < count; ++r) wanted -= split[r];
    for (std::size_t r = 0; r < count; ++r) {
        const std::size_t take = std::min(wanted, high[r] - split[r]);
        split[r] += take;
        wanted -= take;
    }
}

// What one thread merges with: its runs' next and last events and a loser
// tree over them, taken before the merge starts.
struct MergeScratch {
    std::vector<const TimedEvent*> next;
    std::vector<const TimedEvent*> end;
    std::vector<std::uint64_t> losers;
    std::vector<std::uint64_t> winners;
};

// Merges the events [from[r], to[r]) of each run r into `out`, by time,
// equal times in run order: pairs by std::merge, more runs through a loser
// tree over the runs that have events here. The tree holds keys, each an
// event's time after `origin` above the number of its run among them
// (`leafBits` bits), so that a match is one comparison of two numbers;
// a run that has no events left is the greatest key of all.
void MergeSlice(const std::vector<Run>& runs, const std::size_t* from, const std::size_t* to, EventTime origin,
                unsigned leafBits, TimedEvent* out, MergeScratch& scratch) {
    std::size_t leaves = 0;
    for (std::size_t r = 0; r < runs.size(); ++r) {
        if (from[r] == to[r]) continue;
        scratch.next[leaves] = runs[r].begin + from[r];
        scratch.end[leaves] = runs[r].begin + to[r];
        ++leaves;
    }
    const TimedEvent** const next = scratch.next.data();
    const TimedEvent* const* const end = scratch.end.data();
    if (leaves == 0) return;
    if (leaves == 1) {
        std::copy(next[0], end[0], out);
        return;
    }
    if (leaves == 2) {
        std::merge(next[0], end[0], next[1], end[1], out,
                   [](const TimedEvent& a, const TimedEvent& b) { return a.time < b.time; });
        return;
    }
    constexpr std::uint64_t kDone = std::numeric_limits<std::uint64_t>::max();
    const auto keyOf = [&](std::size_t leaf) {
        if (next[leaf] == end[leaf]) return kDone;
        return static_cast<std::uint64_t>(next[leaf]->time - origin) << leafBits | leaf;
    };
    std::size_t width = 1;
    while (width < leaves) width *= 2;
    std::uint64_t* const losers = scratch.losers.data();
    std::uint64_t* const winners = scratch.winners.data();
    std::size_t count = 0;
    for (std::size_t leaf = 0; leaf < width; ++leaf) {
        winners[width + leaf] = leaf < leaves ? keyOf(leaf) : kDone;
        if (leaf < leaves) count += static_cast<std::size_t>(end[leaf] - next[leaf]);
    }
    for (std::size_t node = width - 1; node >= 1; --node) {
        winners[node] = std::min(winners[2 * node], winners[2 * node + 1]);
        losers[node] = std::max(winners[2 * node], winners[2 * node + 1]);
    }
    const std::uint64_t leafMask = (std::uint64_t{1} << leafBits) - 1;
    std::uint64_t winner = winners[1];
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t leaf = winner & leafMask;
        *out++ = *next[leaf]++;
        // A run's next events are fetched ahead: which run comes next is
        // known too late for the processor to read ahead by itself.
        __builtin_prefetch(next[leaf] + 32);
        winner = keyOf(leaf);
        for (std::size_t node = (width + leaf) / 2; node >= 1; node /= 2) {
            const std::uint64_t loser = losers[node];
            losers[node] = std::max(loser, winner);
            winner = std::min(loser, winner);
        }
    }
}

// Gives back the whole pages of [*from, to) to the system (*from is on a
// page's start) and moves *from up to the end of the last of them.
void GiveBackReadPages(std::uintptr_t* from, std::uintptr_t to, std::uintptr_t page) {
    const std::uintptr_t last = to & ~(page - 1);
    if (last <= *from) return;
    GiveBackPages(reinterpret_cast<void*>(*from), last - *from);
    *from = last;
}

}  // namespace

// Each log is mostly written in time order, so the timeline is a few long
// runs in order, one or more a file. They are merged all at once, from each
// source's array as it is, into a new one, in slices of equal events on up
// to `threads` threads, each slice's start in every run found by binary
// search; an eighth of the events at a time, the pages of the old arrays
// read so far given back after each eighth. Many short runs (logs out of
// order) go to the library's stable sort of the joined array, which takes 8
// bytes an event more.
void ReportTimeline::SortByTime(unsigned threads) {
    // The runs of each source's array as it is, so that they are not first
    // copied into one.
    std::vector<TimedEvents*> arrays;
    if (!m_Events.empty()) arrays.push_back(&m_Events);
    for (TimedEvents& part : m_Parts) arrays.push_back(&part);
    std::size_t n = 0;
    for (const TimedEvents* events : arrays) n += events->size();
    const std::size_t most = n / 4096 + 64;
    std::vector<Run> runs;
    bool fewRuns = true;
    for (const TimedEvents* events : arrays) {
        if (fewRuns) fewRuns = FindRuns(events->data(), events->size(), most, threads, runs);
    }
    if (fewRuns && runs.size() <= 1) {
        Join();
        return;
    }
    // The merge's keys hold a time after the first and a run's number.
    unsigned leafBits = 1;
    while ((std::size_t{1} << leafBits) < runs.size()) ++leafBits;
    EventTime origin = std::numeric_limits<EventTime>::max();
    EventTime last = std::numeric_limits<EventTime>::min();
    for (const Run& run : runs) {
        origin = std::min(origin, run.begin[0].time);
        last = std::max(last, run.begin[run.size - 1].time);
    }
    const bool keysFit = fewRuns && origin <= last &&
                         static_cast<std::uint64_t>(last) - static_cast<std::uint64_t>(origin) <
                             (std::uint64_t{1} << (63 - leafBits));
    if (!keysFit) {
        Join();
        std::stable_sort(m_Events.begin(), m_Events.end(),
                         [](const TimedEvent& a, const TimedEvent& b) { return a.time < b.time; });
        return;
    }
    const std::size_t count = runs.size();
    const std::size_t workers = threads::ThreadsFor(n, threads, kMostThreads);
    const std::size_t slices = kRounds * workers;
    // Everything that can fail is taken before the first page is given back.
    std::vector<std::size_t> splits((slices + 1) * count);
    std::vector<MergeScratch> scratch(workers);
    std::size_t width = 1;
    while (width < count) width *= 2;
    for (MergeScratch& mine : scratch) {
        mine.next.resize(width);
        mine.end.resize(width);
        mine.losers.resize(width);
        mine.winners.resize(2 * width);
    }
    TimedEvents sorted;
    sorted.resize(n);
    const auto rankOf = [&](std::size_t slice) { return n / slices * slice + std::min(slice, n % slices); };
    threads::RunParts(workers, [&](std::size_t w) {
        std::vector<std::size_t> high(count);
        std::vector<std::size_t> probe(count);
        for (std::size_t b = w; b <= slices; b += workers) {
            SplitAt(runs, n, rankOf(b), &splits[b * count], high.data(), probe.data());
        }
    });
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    std::vector<std::uintptr_t> given(count);
    for (std::size_t r = 0; r < count; ++r) {
        given[r] = (reinterpret_cast<std::uintptr_t>(runs[r].begin) + page - 1) & ~(page - 1);
    }
    for (std::size_t round = 0; round < kRounds; ++round) {
        threads::RunParts(workers, [&](std::size_t w) {
            const std::size_t slice = round * workers + w;
            MergeSlice(runs, &splits[slice * count], &splits[(slice + 1) * count], origin, leafBits,
                       sorted.data() + rankOf(slice), scratch[w]);
        });
        if (round + 1 == kRounds) break;
        const std::size_t* const read = &splits[(round + 1) * workers * count];
        for (std::size_t r = 0; r < count; ++r) {
            GiveBackReadPages(&given[r], reinterpret_cast<std::uintptr_t>(runs[r].begin + read[r]), page);
        }
    }
    m_Parts.clear();
    m_Events = std::move(sorted);
}

}  // namespace tavrix::alarms
