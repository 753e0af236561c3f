// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#include "alarms/related_alarms.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <numeric>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include "alarms/binomial.h"
#include "line/line_kernel.h"
#include "threads/run_parts.h"

namespace tavrix::alarms {

namespace {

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

// The parts of `work` units for threads, each with arrays of a number a tag:
// no more parts than the work has units a tag, so that their arrays stay
// within the work's size (millions of tags of an alarm or two each: one).
std::size_t PartsFor(std::size_t work, std::size_t tags, unsigned threads) {
    const std::size_t parts = tavrix::threads::ThreadsFor(work, threads, 16);
    return std::max<std::size_t>(1, std::min(parts, work / std::max<std::size_t>(tags, 1)));
}

constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
constexpr std::uint32_t kFar = std::numeric_limits<std::uint32_t>::max();

// An activation's window [low, high) among the activations in time order.
struct Window {
    std::uint32_t low = 0;
    std::uint32_t high = 0;
};

// The arrays of one element an activation: left unset when made, on huge pages.
template <class T>
using PerActivation = std::vector<T, UninitialisedAllocator<T>>;

struct Activations {
    PerActivation<EventTime> time;     // in timeline order
    PerActivation<std::uint32_t> tag;  // in timeline order
    // The place of the same tag's next kept activation (kNone after its
    // last), in timeline order: the last of a tag in a window [low, high) is
    // the one whose `after` is at least high. Made only where the groups
    // count by visits (LinkTheNextOnes).
    PerActivation<std::uint32_t> after;
    std::vector<std::uint32_t> start;  // n(t) = start[t + 1] - start[t]
    PerActivation<std::uint8_t> crowded;  // 1 for a crowded activation, in timeline order
    // Tag t's uncrowded activations' times are sources[sourceStart[t]] to
    // sources[sourceStart[t + 1]], in time order, made only when a pair
    // needs them; sourceAt[p][t] is where part p of MarkCrowded puts those of t.
    std::vector<std::uint32_t> sourceStart;
    std::vector<std::vector<std::uint32_t>> sourceAt;
    PerActivation<EventTime> sources;
    // The tags in groups of `groupTags` (tag t in group t / groupTags), and
    // group g's uncrowded activations (their places) in timeline order:
    // byGroup[groupStart[g]] to byGroup[groupStart[g + 1]].
    std::uint32_t groupTags = 1;
    std::vector<std::uint32_t> groupStart;
    PerActivation<std::uint32_t> byGroup;
    // Beside each scan of byGroup, unless the groups count by bits (which
    // slide by the times): how far its window reaches back from its place
    // (low 16 bits) and on (high 16), or kFar where either is 65,535 or more.
    PerActivation<std::uint32_t> reach;
    std::uint64_t meanWindow = 0;  // the uncrowded activations' windows' mean length, rounded down
    bool bits = false;             // the dense groups count by bits (CountGroupBits)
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
    // Each part counts on its own and writes its Part once: the Parts share
    // cache lines.
    tavrix::threads::RunParts(parts, [&](std::size_t p) {
        Part part;
        for (std::size_t i = partStart(p); i < partStart(p + 1); ++i) {
            const TimedEvent& event = events[i];
            if (i > 0 && event.time < events[i - 1].time) {
                part.fault = i;
                part.outOfOrder = true;
                break;
            }
            if (event.tag >= tags) {
                part.fault = i;
                break;
            }
            part.alarms += event.kind == kActive ? 1 : 0;
        }
        found[p] = part;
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
    tavrix::threads::RunParts(parts, [&](std::size_t p) {
        std::size_t at = found[p].alarms;
        for (std::size_t i = partStart(p); i < partStart(p + 1); ++i) {
            if (events[i].kind != kActive) continue;
            kept.time[at] = events[i].time;
            kept.tag[at] = events[i].tag;
            ++at;
        }
    });
    // Each tag's last kept activation's time: one far enough back to keep
    // any first alarm (event times lie well within 2^62 seconds).
    std::vector<EventTime> last(tags, std::numeric_limits<EventTime>::min() / 2);
    kept.start.assign(tags + 1, 0);
    std::uint32_t* const counts = kept.start.data() + 1;
    EventTime* const times = kept.time.data();
    std::uint32_t* const tagOf = kept.tag.data();
    std::size_t n = 0;
    // Many tags' last ones do not fit the cache: each is asked for a few
    // alarms ahead.
    constexpr std::size_t kAhead = 16;
    for (std::size_t i = 0; i < alarms; ++i) {
        if (i + kAhead < alarms) __builtin_prefetch(&last[tagOf[i + kAhead]]);
        const EventTime time = times[i];
        const std::uint32_t tag = tagOf[i];
        // Written whether kept or not: n is at most i, a place already read.
        times[n] = time;
        tagOf[n] = tag;
        if (time - last[tag] < kKeptActivationSeconds) continue;
        last[tag] = time;
        ++counts[tag];
        ++n;
    }
    // The arrays' pages past the kept ones go back to the system.
    GiveBackPages(times + n, (alarms - n) * sizeof(EventTime));
    GiveBackPages(tagOf + n, (alarms - n) * sizeof(std::uint32_t));
    kept.time.resize(n);
    kept.tag.resize(n);
    if (n >= kNone) throw std::length_error("more alarms than the related figures can take");
    std::partial_sum(kept.start.begin(), kept.start.end(), kept.start.begin());
}

// Each kept activation's `after`, from the last one back: the next one of
// each tag is asked for a few activations ahead, as many tags' do not fit
// the cache.
void LinkTheNextOnes(Activations& kept) {
    const std::size_t n = kept.tag.size();
    std::vector<std::uint32_t> next(kept.start.size() - 1, kNone);
    kept.after.resize(n);
    const std::uint32_t* const tagOf = kept.tag.data();
    std::uint32_t* const after = kept.after.data();
    constexpr std::size_t kAhead = 16;
    for (std::size_t i = n; i-- > 0;) {
        if (i >= kAhead) __builtin_prefetch(&next[tagOf[i - kAhead]]);
        const std::uint32_t tag = tagOf[i];
        after[i] = next[tag];
        next[tag] = static_cast<std::uint32_t>(i);
    }
}

// Each activation's window [low, high) and the activations of each tag within
// it (counted as they enter and leave), and so which are crowded: more than K
// activations of other tags in the window. In parts of the timeline, one a
// thread, each starting from its first activation's window counted whole.
// Sets `crowded`, `sourceAt` (each part's uncrowded ones of each tag) and
// `meanWindow`; returns the number crowded.
std::uint64_t MarkCrowded(Activations& kept, std::int64_t window, std::uint64_t most, unsigned threads) {
    const std::size_t n = kept.time.size();
    const std::size_t tags = kept.start.size() - 1;
    const std::size_t parts = PartsFor(n * 4, tags, threads);
    kept.crowded.resize(n);
    // sourceAt[p][t]: part p's uncrowded activations of tag t, then where they go.
    std::vector<std::vector<std::uint32_t>>& perTag = kept.sourceAt;
    perTag.assign(parts, {});
    std::vector<std::uint64_t> crowded(parts, 0);
    std::vector<std::uint64_t> windowed(parts, 0);  // the uncrowded windows' lengths
    const auto partStart = [&](std::size_t p) { return n * p / parts; };
    const EventTime* const time = kept.time.data();
    const std::uint32_t* const tagOf = kept.tag.data();
    tavrix::threads::RunParts(parts, [&](std::size_t p) {
        const std::size_t first = partStart(p);
        const std::size_t last = partStart(p + 1);
        std::vector<std::uint32_t>& own = perTag[p];
        own.assign(tags, 0);
        if (first == last) return;
        std::vector<std::uint32_t> inWindow(tags, 0);
        auto low = static_cast<std::size_t>(std::lower_bound(time, time + n, time[first] - window) - time);
        std::size_t high = low;
        // Counted here and written once: the parts' totals share cache lines.
        std::uint64_t crowdedHere = 0;
        std::uint64_t windowedHere = 0;
        std::uint8_t* const flags = kept.crowded.data();
        for (std::size_t i = first; i < last; ++i) {
            const EventTime at = time[i];
            while (time[low] < at - window) --inWindow[tagOf[low++]];
            while (high < n && time[high] <= at + window) ++inWindow[tagOf[high++]];
            const std::uint32_t t = tagOf[i];
            const bool isCrowded = high - low - inWindow[t] > most;
            flags[i] = isCrowded ? 1 : 0;
            if (isCrowded) {
                ++crowdedHere;
            } else {
                ++own[t];
                windowedHere += high - low;
            }
        }
        crowded[p] = crowdedHere;
        windowed[p] = windowedHere;
    });
    std::uint64_t uncrowded = 0;
    for (const std::vector<std::uint32_t>& own : perTag) uncrowded += std::accumulate(own.begin(), own.end(), std::uint64_t{0});
    if (uncrowded != 0) kept.meanWindow = std::accumulate(windowed.begin(), windowed.end(), std::uint64_t{0}) / uncrowded;
    return std::accumulate(crowded.begin(), crowded.end(), std::uint64_t{0});
}

// The uncrowded activations to their group's scans (groups of
// kept.groupTags tags), in MarkCrowded's parts, with their windows' reach
// found again as they slide unless the groups count by bits; and where each
// tag's go among the sources.
void ScansByGroup(Activations& kept, std::int64_t window) {
    const std::size_t n = kept.time.size();
    const std::size_t tags = kept.start.size() - 1;
    std::vector<std::vector<std::uint32_t>>& perTag = kept.sourceAt;
    const std::size_t parts = perTag.size();
    const auto partStart = [&](std::size_t p) { return n * p / parts; };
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
    kept.byGroup.resize(kept.sourceStart[tags]);
    if (!kept.bits) kept.reach.resize(kept.sourceStart[tags]);
    const EventTime* const time = kept.time.data();
    tavrix::threads::RunParts(parts, [&](std::size_t p) {
        std::vector<std::uint32_t>& groupAt = perGroup[p];
        const std::size_t first = partStart(p);
        if (first == partStart(p + 1)) return;
        auto low = static_cast<std::size_t>(std::lower_bound(time, time + n, time[first] - window) - time);
        std::size_t high = low;
        for (std::size_t i = first; i < partStart(p + 1); ++i) {
            if (!kept.bits) {
                while (time[low] < time[i] - window) ++low;
                while (high < n && time[high] <= time[i] + window) ++high;
            }
            if (kept.crowded[i] != 0) continue;
            const std::uint32_t at = groupAt[kept.tag[i] / group]++;
            kept.byGroup[at] = static_cast<std::uint32_t>(i);
            if (kept.bits) continue;
            const std::size_t back = i - low;
            const std::size_t on = high - i;
            kept.reach[at] = back < 0xFFFF && on < 0xFFFF ? static_cast<std::uint32_t>(back | on << 16) : kFar;
        }
    });
}

// The window of the activation at `place` (W = `window`), given the window
// of an earlier one: both ends only move forwards.
Window NextWindow(const EventTime* time, std::uint32_t n, std::uint32_t place, std::int64_t window, Window from) {
    const EventTime at = time[place];
    Window next;
    next.low = static_cast<std::uint32_t>(std::lower_bound(time + from.low, time + n, at - window) - time);
    const EventTime* const high = std::upper_bound(time + std::max(from.high, next.low), time + n, at + window);
    next.high = static_cast<std::uint32_t>(high - time);
    return next;
}

// The window of group scan `r`, at `place`: from its reach where it has one,
// else looked for from the last one's.
Window WindowOf(const Activations& kept, std::uint32_t r, std::uint32_t place, std::int64_t window, Window last) {
    const std::uint32_t reach = kept.reach.empty() ? kFar : kept.reach[r];
    if (reach != kFar) return Window{place - (reach & 0xFFFF), place + (reach >> 16)};
    return NextWindow(kept.time.data(), static_cast<std::uint32_t>(kept.time.size()), place, window, last);
}

// Each tag's uncrowded activations' times, in time order, in the parts of
// MarkCrowded (its sourceAt).
void GroupSources(Activations& kept) {
    const std::size_t n = kept.time.size();
    const std::size_t parts = kept.sourceAt.size();
    kept.sources.resize(kept.sourceStart.back());
    tavrix::threads::RunParts(parts, [&](std::size_t p) {
        std::vector<std::uint32_t>& at = kept.sourceAt[p];
        for (std::size_t i = n * p / parts; i < n * (p + 1) / parts; ++i) {
            if (kept.crowded[i] == 0) kept.sources[at[kept.tag[i]]++] = kept.time[i];
        }
    });
}

// Each tag's kept activations' times, in time order.
void GroupTimes(Activations& kept) {
    kept.times.resize(kept.time.size());
    std::vector<std::uint32_t> at(kept.start.begin(), kept.start.end() - 1);
    for (std::size_t i = 0; i < kept.time.size(); ++i) kept.times[at[kept.tag[i]]++] = kept.time[i];
}

// The first of [from, end) (in time order) at or after `time`, looked for
// from `from` in steps that double, then by halves: a merge of two lists
// as long as each other costs a step or two an element, and a short list
// against a long one its binary searches.
const EventTime* FirstFrom(const EventTime* from, const EventTime* end, EventTime time) {
    std::size_t step = 1;
    const EventTime* low = from;
    while (step <= static_cast<std::size_t>(end - low) && low[step - 1] < time) {
        low += step;
        step *= 2;
    }
    return std::lower_bound(low, low + std::min(step, static_cast<std::size_t>(end - low)), time);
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
        next = FirstFrom(next, thenEnd, time);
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

// A listed pair: its median lag, its reverse confidence and its kind, with
// `lags` to hold the offsets. Needs GroupTimes and GroupSources.
RelatedPair ListedPair(const Activations& kept, const Candidate& c, std::int64_t window,
                       std::vector<std::int64_t>& lags) {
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
    return pair;
}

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
// counts each A, and the last kept activation of each other tag B in a
// window counts (as its `after` says), the windows of one activation near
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

// After A's `scanned`-th activation, its `row` of counts looked at: A gives
// up (`scanned` becomes kGaveUp) where no B can still reach what a listed
// pair needs with the activations of A left, each adding at most 1 to a count
// and 1 to what it needs; else `checkAt` is when one first could fall short.
void LookAtTheCounts(const Activations& kept, std::uint32_t a, std::uint64_t minTogether, const std::uint32_t* row,
                     std::uint32_t& scanned, std::uint32_t& checkAt) {
    const std::size_t tags = kept.start.size() - 1;
    const std::uint64_t sources = kept.Uncrowded(a);
    const std::uint64_t need = std::max(minTogether, (sources + 1) / 2) - (sources - scanned);
    const std::uint32_t best = *std::max_element(row, row + tags);
    if (best < need) {
        scanned = kGaveUp;
    } else {
        checkAt = static_cast<std::uint32_t>(scanned + (best - need) + 1);
    }
}

template <bool kSparse>
void CountGroup(const Activations& kept, std::uint32_t g, std::int64_t windowSeconds, std::uint64_t minTogether,
                std::uint32_t* counts, Meeting* meetings, std::vector<std::vector<std::uint32_t>>& touched,
                DenseProgress& progress) {
    const std::size_t tags = kept.start.size() - 1;
    const std::uint32_t firstTag = g * kept.groupTags;
    const std::uint32_t* const tagOf = kept.tag.data();
    const std::uint32_t* const after = kept.after.data();
    const EventTime* const time = kept.time.data();
    const auto n = static_cast<std::uint32_t>(kept.time.size());
    const std::uint32_t begin = kept.groupStart[g];
    const std::uint32_t end = kept.groupStart[g + 1];
    constexpr std::uint32_t kAhead = 4;
    const auto half = static_cast<std::uint32_t>(std::min<std::uint64_t>(kept.meanWindow / 2 + 1, n));
    Window window;
    for (std::uint32_t r = begin; r < end; ++r) {
        const std::uint32_t place = kept.byGroup[r];
        const std::uint32_t a = tagOf[place];
        if (kept.Uncrowded(a) < minTogether) continue;
        const std::uint32_t own = a - firstTag;
        if constexpr (kSparse) {
            // The windows lie far apart: the one a few activations on (about
            // as long as the mean) is asked for now, so that its cache lines
            // and times are there when it comes.
            if (r + kAhead < end) {
                const std::uint32_t ahead = kept.byGroup[r + kAhead];
                const std::uint32_t from = ahead - std::min(ahead, half);
                const std::uint32_t to = std::min(n - 1, ahead + half);
                for (std::uint32_t j = from; j <= to; j += 16) __builtin_prefetch(tagOf + j);
                if (kept.reach.empty()) {
                    for (std::uint32_t j = from; j <= to; j += 8) __builtin_prefetch(time + j);
                }
            }
            window = WindowOf(kept, r, place, windowSeconds, window);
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
            window = WindowOf(kept, r, place, windowSeconds, window);
            std::uint32_t* const row = counts + std::size_t{own} * tags;
            for (std::uint32_t j = window.low; j < window.high; ++j) {
                const std::uint32_t b = tagOf[j];
                row[b] += static_cast<std::uint32_t>((after[j] >= window.high) & (b != a));
            }
            if (++scanned == progress.checkAt[own]) {
                LookAtTheCounts(kept, a, minTogether, row, scanned, progress.checkAt[own]);
            }
        }
    }
}

// A dense count of few tags, as bits: the tags that have a kept activation
// in the window of the group's scan are bits of `present`, kept as the
// window slides on in time order (each activation enters and leaves it once;
// a tag's bit is cleared as its count of activations in the window falls to
// none), and each A's counts are kPlanes planes of bits, plane k holding bit
// k of every B's count: a scan adds the window's bits to its A's planes as a
// binary counter adds one, carrying into the next plane while a carry is
// left. The planes go into `counts` before they can overflow, and whenever
// the give-up of DenseProgress looks at the counts.
constexpr std::uint32_t kPlanes = 16;
constexpr std::uint32_t kMostPending = (std::uint32_t{1} << kPlanes) - 1;

struct BitCounts {
    std::size_t words = 0;             // 64-bit words of a set of tags
    std::vector<std::uint64_t> planes; // kPlanes sets a row of the group
    std::vector<std::uint32_t> pending;  // the adds in each row's planes
    std::vector<std::uint64_t> present;
    std::vector<std::uint32_t> inWindow;  // each tag's activations in the window
    std::vector<std::uint64_t> carry;
};

// Row `own`'s planes added to its counts, and cleared.
void FlushPlanes(BitCounts& bits, std::uint32_t own, std::uint32_t* row) {
    std::uint64_t* const planes = bits.planes.data() + std::size_t{own} * kPlanes * bits.words;
    for (std::uint32_t k = 0; k < kPlanes; ++k) {
        std::uint64_t* const plane = planes + std::size_t{k} * bits.words;
        for (std::size_t w = 0; w < bits.words; ++w) {
            for (std::uint64_t word = std::exchange(plane[w], 0); word != 0; word &= word - 1) {
                row[w * 64 + static_cast<std::size_t>(__builtin_ctzll(word))] += std::uint32_t{1} << k;
            }
        }
    }
    bits.pending[own] = 0;
}

// Adds the set `carry` (used up) to the planes, bit k of each count in
// plane k, carrying on while a carry is left.
inline void AddToPlanesInline(std::uint64_t* plane, std::uint64_t* carry, std::size_t words) {
    for (std::uint32_t k = 0; k < kPlanes; ++k, plane += words) {
        std::uint64_t more = 0;
        for (std::size_t w = 0; w < words; ++w) {
            const std::uint64_t next = plane[w] & carry[w];
            plane[w] ^= carry[w];
            carry[w] = next;
            more |= next;
        }
        if (more == 0) break;
    }
}

// The same, compiled for the baseline and, where the compiler targets
// x86-64, once more for AVX2 (run only where the line kernel is AVX2's).
void AddToPlanes(std::uint64_t* plane, std::uint64_t* carry, std::size_t words) { AddToPlanesInline(plane, carry, words); }

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
__attribute__((target("avx2"))) void AddToPlanesAvx2(std::uint64_t* plane, std::uint64_t* carry, std::size_t words) {
    AddToPlanesInline(plane, carry, words);
}
#else
void AddToPlanesAvx2(std::uint64_t* plane, std::uint64_t* carry, std::size_t words) {
    AddToPlanesInline(plane, carry, words);
}
#endif

void CountGroupBits(const Activations& kept, std::uint32_t g, std::int64_t windowSeconds, std::uint64_t minTogether,
                    std::uint32_t* counts, BitCounts& bits, DenseProgress& progress) {
    const std::size_t tags = kept.start.size() - 1;
    const std::size_t words = bits.words;
    const std::uint32_t firstTag = g * kept.groupTags;
    const std::uint32_t* const tagOf = kept.tag.data();
    const std::uint32_t begin = kept.groupStart[g];
    const std::uint32_t end = kept.groupStart[g + 1];
    const auto rows = static_cast<std::uint32_t>(progress.scanned.size());
    bits.pending.assign(rows, 0);
    bits.present.assign(words, 0);
    bits.inWindow.assign(tags, 0);
    bits.carry.resize(words);
    std::uint64_t* const present = bits.present.data();
    std::uint32_t* const inWindow = bits.inWindow.data();
    std::uint64_t* const carry = bits.carry.data();
    static const bool avx2 = tavrix::ChosenLineKernel() == tavrix::LineKernel::Avx2;
    std::uint32_t alive = 0;
    for (std::uint32_t own = 0; own < rows; ++own) alive += kept.Uncrowded(firstTag + own) >= minTogether ? 1 : 0;
    const EventTime* const time = kept.time.data();
    const auto n = static_cast<std::uint32_t>(kept.time.size());
    std::uint32_t low = 0;   // the window's set holds [low, high)
    std::uint32_t high = 0;
    const auto enter = [&](std::uint32_t j) {
        const std::uint32_t b = tagOf[j];
        ++inWindow[b];
        present[b >> 6] |= std::uint64_t{1} << (b & 63);
    };
    const auto leave = [&](std::uint32_t j) {
        const std::uint32_t b = tagOf[j];
        const std::uint64_t gone = --inWindow[b] == 0 ? 1 : 0;
        present[b >> 6] &= ~(gone << (b & 63));
    };
    for (std::uint32_t r = begin; r < end && alive != 0; ++r) {
        const std::uint32_t place = kept.byGroup[r];
        const std::uint32_t a = tagOf[place];
        if (kept.Uncrowded(a) < minTogether) continue;
        const std::uint32_t own = a - firstTag;
        std::uint32_t& scanned = progress.scanned[own];
        if (scanned == kGaveUp) continue;
        // The window slides on: both its ends only move forwards; one that
        // begins past the set's end empties it and starts after the gap.
        const EventTime at = time[place];
        if (high < n && time[high] < at - windowSeconds) {
            while (low < high) leave(low++);
            low = high = static_cast<std::uint32_t>(std::lower_bound(time + high, time + n, at - windowSeconds) - time);
        }
        while (high < n && time[high] <= at + windowSeconds) enter(high++);
        while (time[low] < at - windowSeconds) leave(low++);
        std::copy(present, present + words, carry);
        carry[a >> 6] &= ~(std::uint64_t{1} << (a & 63));
        std::uint64_t* const planes = bits.planes.data() + std::size_t{own} * kPlanes * words;
        if (avx2) {
            AddToPlanesAvx2(planes, carry, words);
        } else {
            AddToPlanes(planes, carry, words);
        }
        std::uint32_t* const row = counts + std::size_t{own} * tags;
        if (++bits.pending[own] == kMostPending) FlushPlanes(bits, own, row);
        if (++scanned == progress.checkAt[own]) {
            FlushPlanes(bits, own, row);
            LookAtTheCounts(kept, a, minTogether, row, scanned, progress.checkAt[own]);
            if (scanned == kGaveUp) --alive;
        }
    }
    for (std::uint32_t own = 0; own < rows; ++own) {
        if (bits.pending[own] != 0) FlushPlanes(bits, own, counts + std::size_t{own} * tags);
    }
}

// How a group counts: dense by bits where its windows are long beside the
// words of a set of tags, dense by each activation of each window where the
// windows' work is well above the rows' length, else sparse. The
// environment's TAVRIX_RELATED_COUNT (bits, visits or sparse) asks for one
// for every group, as the tests do: each gives the same counts.
enum class CountMode { kBits, kVisits, kSparse };

std::optional<CountMode> CountModeAsked() {
    static const std::optional<CountMode> asked = []() -> std::optional<CountMode> {
        const char* const wanted = std::getenv("TAVRIX_RELATED_COUNT");
        if (wanted == nullptr) return std::nullopt;
        const std::string_view name(wanted);
        if (name == "bits") return CountMode::kBits;
        if (name == "visits") return CountMode::kVisits;
        if (name == "sparse") return CountMode::kSparse;
        return std::nullopt;
    }();
    return asked;
}

// Dense groups count by bits where a set of tags has fewer words than the
// windows' mean length has thirty-seconds of it (for all groups: their size
// depends on it).
bool DenseByBits(std::size_t tags, std::uint64_t meanWindow) {
    if (const std::optional<CountMode> asked = CountModeAsked()) return *asked == CountMode::kBits;
    return tags <= 32 * meanWindow;
}

CountMode ModeFor(const Activations& kept, std::uint32_t g, std::uint32_t rows) {
    if (const std::optional<CountMode> asked = CountModeAsked()) return *asked;
    const std::size_t tags = kept.start.size() - 1;
    const std::uint64_t work = std::uint64_t{kept.groupStart[g + 1] - kept.groupStart[g]} * kept.meanWindow;
    if (work < 4 * std::uint64_t{rows} * tags) return CountMode::kSparse;
    return kept.bits ? CountMode::kBits : CountMode::kVisits;
}

// The ordered pairs A->B, for the tags A of the groups taken from
// `nextGroup` until none is left, that pass M, the confidence of 0.5, the lift of 2 and the p_value of 0.001.
void FindCandidates(const Activations& kept, const std::vector<double>& chance, const RelatedSettings& settings,
                    std::atomic<std::uint32_t>& nextGroup, std::vector<Candidate>& out) {
    const auto groups = static_cast<std::uint32_t>(kept.groupStart.size() - 1);
    const std::size_t tags = kept.start.size() - 1;
    const auto window = static_cast<std::int64_t>(settings.windowSeconds);
    const std::uint32_t group = kept.groupTags;
    std::vector<std::uint32_t> counts;  // made as the first group of each kind needs them
    std::vector<Meeting> meetings;
    std::vector<std::vector<std::uint32_t>> touched(group);  // each A's B met, in order
    DenseProgress progress;
    BitCounts bits;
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
        const CountMode mode = ModeFor(kept, g, rows);
        if (mode != CountMode::kSparse) {
            counts.resize(std::size_t{group} * tags, 0);
            progress.scanned.assign(rows, 0);
            progress.checkAt.resize(rows);
            for (std::uint32_t own = 0; own < rows; ++own) {
                // The first activation after which a count could fall short.
                const std::uint64_t sources = kept.Uncrowded(firstTag + own);
                const std::uint64_t need = std::max(settings.minTogether, (sources + 1) / 2);
                progress.checkAt[own] = need <= sources ? static_cast<std::uint32_t>(sources - need + 1) : 0;
            }
            if (mode == CountMode::kBits) {
                bits.words = (tags + 63) / 64;
                bits.planes.resize(std::size_t{group} * kPlanes * bits.words, 0);
                CountGroupBits(kept, g, window, settings.minTogether, counts.data(), bits, progress);
            } else {
                CountGroup<false>(kept, g, window, settings.minTogether, counts.data(), meetings.data(), touched, progress);
            }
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
            CountGroup<true>(kept, g, window, settings.minTogether, counts.data(), meetings.data(), touched, progress);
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

// Each flood's tag set: the tags with an alarm in it, in any order. The
// floods' events, end to end, are walked in parts on threads; each part
// keeps the tags it met in each flood it touched, and a flood's parts are
// joined after.
std::vector<std::vector<std::uint32_t>> FloodMembers(std::span<const TimedEvent> events, std::size_t tags,
                                                     std::span<const FloodTimes> floods, unsigned threads) {
    const auto firstAt = [&](EventTime time) {
        return static_cast<std::size_t>(std::lower_bound(events.begin(), events.end(), time,
                                                         [](const TimedEvent& e, EventTime t) { return e.time < t; }) -
                                        events.begin());
    };
    // Flood f's events are events[from[f], to[f]), at [offset[f], offset[f + 1]) end to end.
    std::vector<std::size_t> from(floods.size());
    std::vector<std::size_t> to(floods.size());
    std::vector<std::size_t> offset(floods.size() + 1, 0);
    for (std::size_t f = 0; f < floods.size(); ++f) {
        from[f] = firstAt(floods[f].start);
        to[f] = std::max(from[f], firstAt(floods[f].end));
        offset[f + 1] = offset[f] + (to[f] - from[f]);
    }
    const std::size_t all = offset.back();
    const std::size_t parts = PartsFor(all, tags, threads);
    struct Piece {
        std::size_t flood;
        std::vector<std::uint32_t> tags;
    };
    std::vector<std::vector<Piece>> pieces(parts);
    tavrix::threads::RunParts(parts, [&](std::size_t p) {
        const std::size_t first = all * p / parts;
        const std::size_t last = all * (p + 1) / parts;
        if (first == last) return;
        std::vector<std::uint32_t> stamp(tags, 0);
        std::size_t f = static_cast<std::size_t>(std::upper_bound(offset.begin(), offset.end(), first) - offset.begin()) - 1;
        for (std::size_t at = first; at < last; ++f) {
            const std::size_t stop = std::min(last, offset[f + 1]);
            if (stop == at) continue;
            Piece piece{f, {}};
            const TimedEvent* e = events.data() + from[f] + (at - offset[f]);
            for (const TimedEvent* const end = e + (stop - at); e < end; ++e) {
                // A tag outside the table has failed KeepActivations already.
                if (e->kind != kActive || e->tag >= tags || stamp[e->tag] == f + 1) continue;
                stamp[e->tag] = static_cast<std::uint32_t>(f + 1);
                piece.tags.push_back(e->tag);
            }
            pieces[p].push_back(std::move(piece));
            at = stop;
        }
    });
    std::vector<std::vector<std::uint32_t>> members(floods.size());
    std::vector<std::uint32_t> stamp(tags, 0);
    for (std::vector<Piece>& part : pieces) {
        for (Piece& piece : part) {
            std::vector<std::uint32_t>& into = members[piece.flood];
            if (into.empty()) {
                into = std::move(piece.tags);
                for (const std::uint32_t t : into) stamp[t] = static_cast<std::uint32_t>(piece.flood + 1);
                continue;
            }
            for (const std::uint32_t t : piece.tags) {
                if (stamp[t] == piece.flood + 1) continue;
                stamp[t] = static_cast<std::uint32_t>(piece.flood + 1);
                into.push_back(t);
            }
        }
    }
    return members;
}

// Each flood's tag set size and the earlier flood with the highest Jaccard
// index, found through the floods each tag was in, so that only floods
// sharing a tag are compared.
std::vector<FloodTagSet> FloodsAlike(std::span<const TimedEvent> events, std::size_t tags,
                                     std::span<const FloodTimes> floods, unsigned threads) {
    std::vector<FloodTagSet> out(floods.size());
    if (floods.empty()) return out;
    const std::vector<std::vector<std::uint32_t>> members = FloodMembers(events, tags, floods, threads);
    std::vector<std::vector<std::uint32_t>> floodsOfTag(tags);
    std::vector<std::uint64_t> shared(floods.size(), 0);
    std::vector<std::uint64_t> sizes;
    std::vector<std::uint32_t> touched;
    for (std::size_t f = 0; f < floods.size(); ++f) {
        const std::uint64_t size = members[f].size();
        out[f].tags = size;
        for (const std::uint32_t t : members[f]) {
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
        for (const std::uint32_t t : members[f]) floodsOfTag[t].push_back(static_cast<std::uint32_t>(f));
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
    out.floods = FloodsAlike(events, tags, floods, threads);
    if (periodSeconds <= 0) return out;

    const auto window = static_cast<std::int64_t>(settings.windowSeconds);
    out.keptActivations = kept.time.size();
    out.crowdedActivations = MarkCrowded(kept, window, settings.maxWindow, threads);
    // The search's work is the uncrowded activations' windows, not their
    // number: a few hundred thousand of them may each have dozens of others near.
    const std::uint64_t uncrowded = kept.time.size() - out.crowdedActivations;
    const std::size_t parts =
        tavrix::threads::ThreadsFor(uncrowded * std::max<std::uint64_t>(kept.meanWindow, 1), threads, 16);
    // Groups as large as the counts' cache allows, and, on threads, small
    // enough that each thread takes a few of them: the threads take the
    // next group left until none is. Counting by bits, each group slides
    // over the whole timeline: fewer, larger groups.
    kept.bits = DenseByBits(tags, kept.meanWindow);
    const std::size_t rowBytes = kept.bits ? kPlanes * ((tags + 63) / 64) * sizeof(std::uint64_t) : tags * sizeof(Meeting);
    std::size_t groupTags = std::max<std::size_t>(1, kGroupCountBytes / std::max<std::size_t>(rowBytes, 1));
    if (parts > 1) {
        const std::size_t share = kept.bits ? (tags + 2 * parts - 1) / (2 * parts) : tags / (3 * parts);
        groupTags = std::min(groupTags, std::max<std::size_t>(1, share));
    }
    kept.groupTags = static_cast<std::uint32_t>(groupTags);
    if (!kept.bits) LinkTheNextOnes(kept);
    ScansByGroup(kept, window);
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
    if (!candidates.empty()) {
        GroupTimes(kept);
        GroupSources(kept);
    }
    // Each listed pair's lag and reverse confidence, in parts of the list on
    // threads (a folder of a thousand logs may list a hundred thousand pairs).
    std::uint64_t listWork = 0;
    for (const Candidate& c : candidates) listWork += kept.Count(c.first) + kept.Count(c.then);
    const std::size_t listParts = tavrix::threads::ThreadsFor(listWork, threads, 16);
    out.pairs.resize(candidates.size());
    tavrix::threads::RunParts(listParts, [&](std::size_t part) {
        std::vector<std::int64_t> lags;
        for (std::size_t i = candidates.size() * part / listParts; i < candidates.size() * (part + 1) / listParts; ++i) {
            out.pairs[i] = ListedPair(kept, candidates[order[i]], window, lags);
        }
    });
    out.groups = RedundantGroups(out.pairs, tags, rank);
    return out;
}

}  // namespace tavrix::alarms
