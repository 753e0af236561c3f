// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#include "alarms/related_alarms.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <numeric>
#include <stdexcept>
#include <utility>
#include <vector>

#include "alarms/binomial.h"
#include "threads/run_parts.h"

namespace tavrix::alarms {

namespace {

constexpr EventTime kNoTime = std::numeric_limits<EventTime>::min();

// ---------------------------------------------------------------------------
// The binomial tail, each probability from LogBinomial (alarms/binomial.h).

// P(X = from) + P(X = from + step) + ... while the terms matter, relative to the
// first, which must be the largest: the terms only shrink away from the mode.
double TailFrom(double from, int step, double n, double p, double q) {
    double sum = 1;
    double term = 1;
    for (double j = from;;) {
        const double next = j + step;
        if (next < 0 || next > n) break;
        term *= step > 0 ? (n - j) / (j + 1) * (p / q) : j / (n - j + 1) * (q / p);
        sum += term;
        j = next;
        if (term < sum * 1e-17) break;
    }
    return std::exp(LogBinomial(from, n, p, q) + std::log(sum));
}

// ---------------------------------------------------------------------------
// The kept activations in time order, and each tag's uncrowded ones.

constexpr std::uint32_t kCrowded = std::numeric_limits<std::uint32_t>::max();

// An activation's window [low, high) among the activations in time order.
struct Window {
    std::uint32_t low;
    std::uint32_t high;
};

// The arrays of one element an activation: left unset when made, on huge pages.
template <class T>
using PerActivation = std::vector<T, UninitialisedAllocator<T>>;

// An uncrowded activation as its group scans it: its window and its tag.
struct Scan {
    Window window;
    std::uint32_t tag;
};

struct Activations {
    PerActivation<EventTime> time;     // in timeline order
    PerActivation<std::uint32_t> tag;  // in timeline order
    // 1 + the place of the same tag's kept activation before (0 for its
    // first), in timeline order: the first of a tag in a window [low, high)
    // is the one whose `before` is at most low.
    PerActivation<std::uint32_t> before;
    std::vector<std::uint32_t> start;  // n(t) = start[t + 1] - start[t]
    // Tag t's uncrowded activations' times are sources[sourceStart[t]] to
    // sources[sourceStart[t + 1]], in time order.
    std::vector<std::uint32_t> sourceStart;
    PerActivation<EventTime> sources;
    // The tags in groups of `groupTags` (tag t in group t / groupTags), and
    // group g's uncrowded activations in timeline order: byGroup[groupStart[g]]
    // to byGroup[groupStart[g + 1]].
    std::uint32_t groupTags = 1;
    std::vector<std::uint32_t> groupStart;
    PerActivation<Scan> byGroup;
    std::uint64_t meanWindow = 0;  // the uncrowded activations' windows' mean length, rounded down
    // Tag t's kept activations' times, times[start[t]] to times[start[t + 1]],
    // made only when a pair needs them.
    PerActivation<EventTime> times;

    std::uint32_t Count(std::uint32_t t) const { return start[t + 1] - start[t]; }
    std::uint32_t Uncrowded(std::uint32_t t) const { return sourceStart[t + 1] - sourceStart[t]; }
};

// The alarms in timeline order, then those kept. The alarms are found and
// the order and the tags checked in parts of the timeline on threads (the
// first fault in timeline order is the one thrown, as on one thread); the
// rule of 60 seconds then walks the alarms alone.
void KeepActivations(std::span<const TimedEvent> events, std::size_t tags, Activations& kept, unsigned threads) {
    const std::size_t parts = tavrix::threads::ThreadsFor(events.size(), threads, 16);
    const auto partStart = [&](std::size_t p) { return events.size() * p / parts; };
    struct Part {
        std::size_t alarms = 0;
        std::size_t fault = std::numeric_limits<std::size_t>::max();  // the first bad event's place
        bool outOfOrder = false;                                       // its fault: order (else its tag)
    };
    std::vector<Part> found(parts);
    tavrix::threads::RunParts(parts, [&](std::size_t p) {
        Part& part = found[p];
        for (std::size_t i = partStart(p); i < partStart(p + 1); ++i) {
            const TimedEvent& event = events[i];
            if (i > 0 && event.time < events[i - 1].time) {
                part.fault = i;
                part.outOfOrder = true;
                return;
            }
            if (event.tag >= tags) {
                part.fault = i;
                return;
            }
            part.alarms += event.kind == kActive ? 1 : 0;
        }
    });
    for (const Part& part : found) {
        if (part.fault == std::numeric_limits<std::size_t>::max()) continue;
        if (part.outOfOrder) throw std::invalid_argument("timed events out of time order");
        throw std::out_of_range("a timed event names a tag that the table does not hold");
    }
    std::size_t alarms = 0;
    for (Part& part : found) alarms += std::exchange(part.alarms, alarms);
    kept.time.resize(alarms);
    kept.tag.resize(alarms);
    kept.before.resize(alarms);
    tavrix::threads::RunParts(parts, [&](std::size_t p) {
        std::size_t at = found[p].alarms;
        for (std::size_t i = partStart(p); i < partStart(p + 1); ++i) {
            if (events[i].kind != kActive) continue;
            kept.time[at] = events[i].time;
            kept.tag[at] = events[i].tag;
            ++at;
        }
    });
    std::vector<EventTime> last(tags, kNoTime);
    std::vector<std::uint32_t> lastPlace(tags, 0);  // 1 + the place of the tag's last kept activation
    std::size_t n = 0;
    for (std::size_t i = 0; i < alarms; ++i) {
        const EventTime time = kept.time[i];
        const std::uint32_t tag = kept.tag[i];
        EventTime& lastKept = last[tag];
        if (lastKept != kNoTime && time - lastKept < kKeptActivationSeconds) continue;
        lastKept = time;
        kept.time[n] = time;
        kept.tag[n] = tag;
        kept.before[n] = std::exchange(lastPlace[tag], static_cast<std::uint32_t>(n + 1));
        ++n;
    }
    kept.time.resize(n);
    kept.tag.resize(n);
    kept.before.resize(n);
    if (n >= kCrowded) throw std::length_error("more alarms than the related figures can take");
    kept.start.assign(tags + 1, 0);
    for (const std::uint32_t t : kept.tag) ++kept.start[t + 1];
    std::partial_sum(kept.start.begin(), kept.start.end(), kept.start.begin());
}

// Each activation's window [low, high) and the activations of each tag within
// it (counted as they enter and leave), and so which are crowded: more than K
// activations of other tags in the window. In parts of the timeline, one a
// thread, each starting from its first activation's window counted whole.
// Then the uncrowded ones go to their tag's sources and their group's scans.
// Returns the number crowded.
std::uint64_t MarkCrowded(Activations& kept, std::int64_t window, std::uint64_t most, unsigned threads) {
    const std::size_t n = kept.time.size();
    const std::size_t tags = kept.start.size() - 1;
    const std::size_t parts = tavrix::threads::ThreadsFor(n * 4, threads, 16);
    PerActivation<Window> windows(n);
    // perTag[p][t]: part p's uncrowded activations of tag t, then where they go.
    std::vector<std::vector<std::uint32_t>> perTag(parts);
    std::vector<std::uint64_t> crowded(parts, 0);
    std::vector<std::uint64_t> windowed(parts, 0);  // the uncrowded windows' lengths
    const auto partStart = [&](std::size_t p) { return n * p / parts; };
    tavrix::threads::RunParts(parts, [&](std::size_t p) {
        const std::size_t first = partStart(p);
        const std::size_t last = partStart(p + 1);
        std::vector<std::uint32_t>& own = perTag[p];
        own.assign(tags, 0);
        if (first == last) return;
        std::vector<std::uint32_t> inWindow(tags, 0);
        const EventTime* const time = kept.time.data();
        const std::uint32_t* const tagOf = kept.tag.data();
        std::size_t low = static_cast<std::size_t>(std::lower_bound(time, time + n, time[first] - window) - time);
        std::size_t high = low;
        for (std::size_t i = first; i < last; ++i) {
            const EventTime at = time[i];
            while (time[low] < at - window) --inWindow[tagOf[low++]];
            while (high < n && time[high] <= at + window) ++inWindow[tagOf[high++]];
            const std::uint32_t t = tagOf[i];
            if (high - low - inWindow[t] > most) {
                windows[i] = Window{kCrowded, kCrowded};
                ++crowded[p];
            } else {
                windows[i] = Window{static_cast<std::uint32_t>(low), static_cast<std::uint32_t>(high)};
                ++own[t];
                windowed[p] += high - low;
            }
        }
    });
    // Where each part's activations go: by tag among the sources, and by group.
    const std::uint32_t group = kept.groupTags;
    const std::size_t groups = tags == 0 ? 0 : (tags - 1) / group + 1;
    std::vector<std::vector<std::uint32_t>> perGroup(parts, std::vector<std::uint32_t>(groups, 0));
    kept.sourceStart.assign(tags + 1, 0);
    kept.groupStart.assign(groups + 1, 0);
    for (std::size_t t = 0; t < tags; ++t) {
        std::uint32_t at = kept.sourceStart[t];
        for (std::size_t p = 0; p < parts; ++p) {
            perGroup[p][t / group] += perTag[p][t];
            at += std::exchange(perTag[p][t], at);
        }
        kept.sourceStart[t + 1] = at;
    }
    for (std::size_t g = 0; g < groups; ++g) {
        std::uint32_t at = kept.groupStart[g];
        for (std::size_t p = 0; p < parts; ++p) at += std::exchange(perGroup[p][g], at);
        kept.groupStart[g + 1] = at;
    }
    kept.sources.resize(kept.sourceStart[tags]);
    kept.byGroup.resize(kept.sourceStart[tags]);
    tavrix::threads::RunParts(parts, [&](std::size_t p) {
        std::vector<std::uint32_t>& at = perTag[p];
        std::vector<std::uint32_t>& groupAt = perGroup[p];
        for (std::size_t i = partStart(p); i < partStart(p + 1); ++i) {
            if (windows[i].low == kCrowded) continue;
            const std::uint32_t t = kept.tag[i];
            kept.sources[at[t]++] = kept.time[i];
            kept.byGroup[groupAt[t / group]++] = Scan{windows[i], t};
        }
    });
    const std::uint64_t uncrowded = kept.sourceStart[tags];
    if (uncrowded != 0) kept.meanWindow = std::accumulate(windowed.begin(), windowed.end(), std::uint64_t{0}) / uncrowded;
    return std::accumulate(crowded.begin(), crowded.end(), std::uint64_t{0});
}

// Each tag's kept activations' times, in time order.
void GroupTimes(Activations& kept) {
    kept.times.resize(kept.time.size());
    std::vector<std::uint32_t> at(kept.start.begin(), kept.start.end() - 1);
    for (std::size_t i = 0; i < kept.time.size(); ++i) kept.times[at[kept.tag[i]]++] = kept.time[i];
}

// together(A->B) from A's side, and the lag of each counted activation: the
// offset to B's nearest kept activation (the earlier one on a tie). Needs
// GroupTimes.
std::uint64_t TogetherWithLags(const Activations& kept, std::uint32_t a, std::uint32_t b, std::int64_t window,
                               std::vector<std::int64_t>* lags) {
    if (lags != nullptr) lags->clear();
    const EventTime* const then = kept.times.data() + kept.start[b];
    const EventTime* const thenEnd = kept.times.data() + kept.start[b + 1];
    const EventTime* next = then;  // B's first activation at or after the current one of A
    std::uint64_t together = 0;
    const EventTime* const sources = kept.sources.data();
    for (const EventTime* s = sources + kept.sourceStart[a]; s != sources + kept.sourceStart[a + 1]; ++s) {
        const EventTime time = *s;
        next = std::lower_bound(next, thenEnd, time);
        std::int64_t best = std::numeric_limits<std::int64_t>::max();
        std::int64_t offset = 0;
        if (next != then) {
            best = time - *(next - 1);
            offset = -best;
        }
        if (next != thenEnd && *next - time < best) {
            best = *next - time;
            offset = best;
        }
        if (best > window) continue;
        ++together;
        if (lags != nullptr) lags->push_back(offset);
    }
    return together;
}

// a / b >= c / d for b, d > 0 (all below 2^32).
bool AtLeast(std::uint64_t a, std::uint64_t b, std::uint64_t c, std::uint64_t d) { return a * d >= c * b; }

struct Candidate {
    std::uint32_t first;
    std::uint32_t then;
    std::uint64_t together;
    std::uint64_t firstCount;  // n'(A)
    double lift;
    double pValue;
};

// The bytes of counts that the tags of a group share: each pair (A, B) of
// its A has one, so that they stay in the thread's own cache.
constexpr std::size_t kGroupCountBytes = 1024 * 1024;

// B as the sparse count of A->B sees it.
struct Meeting {
    std::uint32_t stamp = 0;  // 1 + the scan that last met B
    std::uint32_t count = 0;  // A's activations that met B
};

// Group g's counts of together(A->B) for its A, from each uncrowded
// activation of A scanning its window, in time order. Dense (the group's
// windows well above its rows' length): `counts` holds a row of `tags`
// counts each A, and the first kept activation of each other tag B in a
// window counts (as its `before` says), the windows of one activation near
// those of the next. Sparse: `meetings` holds a row of `tags` each A, each B
// met stamped with the activation that last met it, and `touched` each A's B
// met, so that the rows need not be read whole.
// A dense count of A gives up once no B can reach what a listed pair needs
// (M, and half of A's uncrowded activations) with the activations of A left:
// `scanned` holds, for each A of the group, the activations it has scanned
// (kGaveUp once it gave up), and `checkAt` when next to look.
constexpr std::uint32_t kGaveUp = std::numeric_limits<std::uint32_t>::max();
struct DenseProgress {
    std::vector<std::uint32_t> scanned;
    std::vector<std::uint32_t> checkAt;
};

template <bool kSparse>
void CountGroup(const Activations& kept, std::uint32_t g, std::uint64_t minTogether, std::uint32_t* counts,
                Meeting* meetings, std::vector<std::vector<std::uint32_t>>& touched, DenseProgress& progress) {
    const std::size_t tags = kept.start.size() - 1;
    const std::uint32_t firstTag = g * kept.groupTags;
    const std::uint32_t* const tagOf = kept.tag.data();
    const std::uint32_t* const before = kept.before.data();
    const std::uint32_t begin = kept.groupStart[g];
    const std::uint32_t end = kept.groupStart[g + 1];
    constexpr std::uint32_t kAhead = 4;
    for (std::uint32_t r = begin; r < end; ++r) {
        const Scan scan = kept.byGroup[r];
        const std::uint32_t a = scan.tag;
        if (kept.Uncrowded(a) < minTogether) continue;
        const std::uint32_t own = a - firstTag;
        const Window window = scan.window;
        if constexpr (kSparse) {
            // The windows lie far apart: the one a few activations on is asked
            // for now, so that its cache lines are there when it comes.
            if (r + kAhead < end) {
                const Window ahead = kept.byGroup[r + kAhead].window;
                for (std::uint32_t j = ahead.low; j < ahead.high; j += 16) __builtin_prefetch(tagOf + j);
                if (ahead.high > ahead.low) __builtin_prefetch(tagOf + ahead.high - 1);
            }
            Meeting* const row = meetings + std::size_t{own} * tags;
            for (std::uint32_t j = window.low; j < window.high; ++j) {
                const std::uint32_t b = tagOf[j];
                Meeting& m = row[b];
                if (m.stamp == r + 1 || b == a) continue;
                m.stamp = r + 1;
                if (m.count++ == 0) touched[own].push_back(b);
            }
        } else {
            std::uint32_t& scanned = progress.scanned[own];
            if (scanned == kGaveUp) continue;
            std::uint32_t* const row = counts + std::size_t{own} * tags;
            for (std::uint32_t j = window.low; j < window.high; ++j) {
                const std::uint32_t b = tagOf[j];
                row[b] += static_cast<std::uint32_t>((before[j] <= window.low) & (b != a));
            }
            // Each activation adds at most 1 to a count and 1 to what it
            // needs: none can pass before the need passes the best count.
            if (++scanned == progress.checkAt[own]) {
                const std::uint64_t sources = kept.Uncrowded(a);
                const std::uint64_t need = std::max(minTogether, (sources + 1) / 2) - (sources - scanned);
                const std::uint32_t best = *std::max_element(row, row + tags);
                if (best < need) {
                    scanned = kGaveUp;
                } else {
                    progress.checkAt[own] = static_cast<std::uint32_t>(scanned + (best - need) + 1);
                }
            }
        }
    }
}

// The ordered pairs A->B, for the tags A of the groups taken from
// `nextGroup` until none is left, that pass M, the confidence of 0.5, the lift of 2 and the p_value of 0.001.
void FindCandidates(const Activations& kept, const std::vector<double>& chance, const RelatedSettings& settings,
                    std::atomic<std::uint32_t>& nextGroup, std::vector<Candidate>& out) {
    const auto groups = static_cast<std::uint32_t>(kept.groupStart.size() - 1);
    const std::size_t tags = kept.start.size() - 1;
    const std::uint32_t group = kept.groupTags;
    std::vector<std::uint32_t> counts;  // made as the first group of each kind needs them
    std::vector<Meeting> meetings;
    std::vector<std::vector<std::uint32_t>> touched(group);  // each A's B met, in order
    DenseProgress progress;
    const auto consider = [&](std::uint32_t a, std::uint32_t b, std::uint64_t together) {
        const std::uint64_t sources = kept.Uncrowded(a);
        if (together < settings.minTogether || 2 * together < sources) return;
        const double lift = static_cast<double>(together) / static_cast<double>(sources) / chance[b];
        if (!(lift >= 2)) return;
        const double pValue = BinomialUpperTail(sources, together, chance[b]);
        if (!(pValue < 0.001)) return;
        out.push_back(Candidate{a, b, together, sources, lift, pValue});
    };
    for (std::uint32_t g = nextGroup++; g < groups; g = nextGroup++) {
        const std::uint32_t firstTag = g * group;
        const std::uint32_t rows = std::min<std::uint32_t>(group, static_cast<std::uint32_t>(tags) - firstTag);
        // The rows read whole where the windows' work is well above their
        // length; else only the B each A met.
        const std::uint64_t work = std::uint64_t{kept.groupStart[g + 1] - kept.groupStart[g]} * kept.meanWindow;
        if (work >= 4 * std::uint64_t{rows} * tags) {
            counts.resize(std::size_t{group} * tags, 0);
            progress.scanned.assign(rows, 0);
            progress.checkAt.resize(rows);
            for (std::uint32_t own = 0; own < rows; ++own) {
                // The first activation after which a count could fall short.
                const std::uint64_t sources = kept.Uncrowded(firstTag + own);
                const std::uint64_t need = std::max(settings.minTogether, (sources + 1) / 2);
                progress.checkAt[own] = need <= sources ? static_cast<std::uint32_t>(sources - need + 1) : 0;
            }
            CountGroup<false>(kept, g, settings.minTogether, counts.data(), meetings.data(), touched, progress);
            for (std::uint32_t own = 0; own < rows; ++own) {
                std::uint32_t* const row = counts.data() + std::size_t{own} * tags;
                if (progress.scanned[own] == kGaveUp) {
                    std::fill(row, row + tags, 0);
                    continue;
                }
                for (std::uint32_t b = 0; b < tags; ++b) {
                    if (row[b] != 0) consider(firstTag + own, b, std::exchange(row[b], 0));
                }
            }
        } else {
            meetings.resize(std::size_t{group} * tags);
            CountGroup<true>(kept, g, settings.minTogether, counts.data(), meetings.data(), touched, progress);
            for (std::uint32_t own = 0; own < rows; ++own) {
                Meeting* const row = meetings.data() + std::size_t{own} * tags;
                for (const std::uint32_t b : touched[own]) consider(firstTag + own, b, std::exchange(row[b].count, 0));
                touched[own].clear();
            }
        }
    }
}

std::uint32_t Root(std::vector<std::uint32_t>& parent, std::uint32_t t) {
    while (parent[t] != t) {
        parent[t] = parent[parent[t]];
        t = parent[t];
    }
    return t;
}

// The groups in table order: `rank` gives each position's place in it.
template <class Rank>
std::vector<std::vector<std::uint32_t>> RedundantGroups(const std::vector<RelatedPair>& pairs, std::size_t tags,
                                                        Rank rank) {
    std::vector<std::uint32_t> parent(tags);
    std::iota(parent.begin(), parent.end(), 0U);
    std::vector<std::uint8_t> joined(tags, 0);
    for (const RelatedPair& pair : pairs) {
        if (pair.kind != RelationKind::kRedundant) continue;
        joined[pair.first] = joined[pair.then] = 1;
        parent[Root(parent, pair.first)] = Root(parent, pair.then);
    }
    std::vector<std::uint32_t> members;
    for (std::uint32_t t = 0; t < tags; ++t) {
        if (joined[t] != 0) members.push_back(t);
    }
    std::sort(members.begin(), members.end(), [&](std::uint32_t x, std::uint32_t y) { return rank(x) < rank(y); });
    std::vector<std::vector<std::uint32_t>> groups;
    std::vector<std::uint32_t> groupOfRoot(tags, std::numeric_limits<std::uint32_t>::max());
    for (const std::uint32_t t : members) {
        std::uint32_t& group = groupOfRoot[Root(parent, t)];
        if (group == std::numeric_limits<std::uint32_t>::max()) {
            group = static_cast<std::uint32_t>(groups.size());
            groups.emplace_back();
        }
        groups[group].push_back(t);
    }
    return groups;
}

// Each flood's tag set (the tags with an alarm in it) and the earlier flood
// with the highest Jaccard index, found through the floods each tag was in,
// so that only floods sharing a tag are compared.
std::vector<FloodTagSet> FloodsAlike(std::span<const TimedEvent> events, std::size_t tags,
                                     std::span<const FloodTimes> floods) {
    std::vector<FloodTagSet> out(floods.size());
    if (floods.empty()) return out;
    std::vector<std::vector<std::uint32_t>> floodsOfTag(tags);
    std::vector<std::uint32_t> stamp(tags, 0);
    std::vector<std::uint64_t> shared(floods.size(), 0);
    std::vector<std::uint64_t> sizes;
    std::vector<std::uint32_t> members;
    std::vector<std::uint32_t> touched;
    const auto firstAt = [&](EventTime time) {
        return std::lower_bound(events.begin(), events.end(), time,
                                [](const TimedEvent& e, EventTime t) { return e.time < t; });
    };
    for (std::size_t f = 0; f < floods.size(); ++f) {
        members.clear();
        for (auto e = firstAt(floods[f].start), end = firstAt(floods[f].end); e < end; ++e) {
            if (e->kind != kActive) continue;
            // A tag outside the table fails KeepActivations, which may run beside this.
            if (e->tag >= tags || stamp[e->tag] == f + 1) continue;
            stamp[e->tag] = static_cast<std::uint32_t>(f + 1);
            members.push_back(e->tag);
        }
        const std::uint64_t size = members.size();
        out[f].tags = size;
        for (const std::uint32_t t : members) {
            for (const std::uint32_t g : floodsOfTag[t]) {
                if (shared[g]++ == 0) touched.push_back(g);
            }
        }
        std::sort(touched.begin(), touched.end());
        std::uint64_t bestShared = 0;
        std::uint64_t bestUnion = 1;
        for (const std::uint32_t g : touched) {
            const std::uint64_t common = shared[g];
            const std::uint64_t all = size + sizes[g] - common;
            shared[g] = 0;
            if (common * bestUnion > bestShared * all) {
                bestShared = common;
                bestUnion = all;
                out[f].like = FloodLike{g, static_cast<double>(common) / static_cast<double>(all)};
            }
        }
        touched.clear();
        for (const std::uint32_t t : members) floodsOfTag[t].push_back(static_cast<std::uint32_t>(f));
        sizes.push_back(size);
    }
    return out;
}

}  // namespace

const char* RelationKindName(RelationKind kind) {
    switch (kind) {
        case RelationKind::kRedundant: return "redundant";
        case RelationKind::kFollows: return "follows";
        default: return "related";
    }
}

double BinomialUpperTail(std::uint64_t n, std::uint64_t k, double p) {
    if (k == 0) return 1;
    if (k > n || !(p > 0)) return 0;
    if (p >= 1) return 1;
    const double q = 1 - p;
    const auto nn = static_cast<double>(n);
    const auto kk = static_cast<double>(k);
    // From k up when k is above the mean, where the terms only shrink;
    // else one less the lower tail, summed from k - 1 down.
    if (kk > nn * p) return std::min(1.0, TailFrom(kk, 1, nn, p, q));
    return std::max(0.0, 1 - TailFrom(kk - 1, -1, nn, p, q));
}

double ChanceNear(std::uint64_t activations, std::uint64_t windowSeconds, std::int64_t periodSeconds) {
    return -std::expm1(-static_cast<double>(activations) * static_cast<double>(2 * windowSeconds + 1) /
                       static_cast<double>(periodSeconds));
}

RelatedAlarms ComputeRelatedAlarms(std::span<const TimedEvent> events, std::size_t tags, std::int64_t periodSeconds,
                                   std::span<const FloodTimes> floods, const RelatedSettings& settings,
                                   unsigned threads, const std::vector<std::uint32_t>* tableOrder) {
    if (settings.windowSeconds < 1 || settings.windowSeconds > kMostRelatedWindow || settings.minTogether < 1 ||
        settings.maxWindow < 1) {
        throw std::invalid_argument("related settings out of their range");
    }
    if (tags >= std::numeric_limits<std::uint32_t>::max()) throw std::length_error("more tags than the figures can take");
    if (tableOrder != nullptr && tableOrder->size() < tags) throw std::out_of_range("an order shorter than the table");
    const auto rank = [tableOrder](std::uint32_t tag) { return tableOrder != nullptr ? (*tableOrder)[tag] : tag; };
    RelatedAlarms out;
    out.windowSeconds = settings.windowSeconds;
    Activations kept;
    KeepActivations(events, tags, kept, threads);  // first: it checks the tags and the order
    out.floods = FloodsAlike(events, tags, floods);
    if (periodSeconds <= 0) return out;

    const auto window = static_cast<std::int64_t>(settings.windowSeconds);
    out.keptActivations = kept.time.size();
    // Groups as large as the counts' cache allows, and, on threads, small
    // enough that each thread takes a few of them: the threads take the
    // next group left until none is.
    const std::size_t parts = tavrix::threads::ThreadsFor(kept.time.size(), threads, 16);
    std::size_t groupTags = std::max<std::size_t>(1, kGroupCountBytes / sizeof(Meeting) / std::max<std::size_t>(tags, 1));
    if (parts > 1) groupTags = std::min(groupTags, std::max<std::size_t>(1, tags / (3 * parts)));
    kept.groupTags = static_cast<std::uint32_t>(groupTags);
    out.crowdedActivations = MarkCrowded(kept, window, settings.maxWindow, threads);
    std::vector<double> chance(tags);
    for (std::uint32_t t = 0; t < tags; ++t) chance[t] = ChanceNear(kept.Count(t), settings.windowSeconds, periodSeconds);

    std::atomic<std::uint32_t> nextGroup{0};
    std::vector<std::vector<Candidate>> found(parts);
    tavrix::threads::RunParts(parts, [&](std::size_t w) { FindCandidates(kept, chance, settings, nextGroup, found[w]); });
    std::vector<Candidate> candidates;
    for (std::vector<Candidate>& part : found) candidates.insert(candidates.end(), part.begin(), part.end());
    found.clear();
    std::vector<std::size_t> order(candidates.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
        const Candidate& a = candidates[x];
        const Candidate& b = candidates[y];
        if (a.together * b.firstCount != b.together * a.firstCount) return a.together * b.firstCount > b.together * a.firstCount;
        if (a.together != b.together) return a.together > b.together;
        return a.first != b.first ? rank(a.first) < rank(b.first) : rank(a.then) < rank(b.then);
    });
    if (!candidates.empty()) GroupTimes(kept);
    std::vector<std::int64_t> lags;
    out.pairs.reserve(candidates.size());
    for (const std::size_t at : order) {
        const Candidate& c = candidates[at];
        TogetherWithLags(kept, c.first, c.then, window, &lags);
        const auto median = lags.begin() + static_cast<std::ptrdiff_t>((lags.size() + 1) / 2 - 1);
        std::nth_element(lags.begin(), median, lags.end());
        const std::uint64_t reverse = TogetherWithLags(kept, c.then, c.first, window, nullptr);
        const std::uint64_t thenCount = kept.Uncrowded(c.then);
        RelatedPair pair{c.first,
                         c.then,
                         c.together,
                         static_cast<double>(c.together) / static_cast<double>(c.firstCount),
                         thenCount == 0 ? 0.0 : static_cast<double>(reverse) / static_cast<double>(thenCount),
                         c.lift,
                         c.pValue,
                         *median,
                         RelationKind::kRelated};
        const bool strong = AtLeast(c.together, c.firstCount, 4, 5);
        const bool strongBack = thenCount != 0 && AtLeast(reverse, thenCount, 4, 5);
        if (strong && strongBack && pair.medianLagSeconds >= -2 && pair.medianLagSeconds <= 2) {
            pair.kind = RelationKind::kRedundant;
        } else if (strong && pair.medianLagSeconds > 2) {
            pair.kind = RelationKind::kFollows;
        }
        out.pairs.push_back(pair);
    }
    out.groups = RedundantGroups(out.pairs, tags, rank);
    return out;
}

}  // namespace tavrix::alarms
