// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#include "alarms/related_alarms.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <stdexcept>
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

// An uncrowded activation in its tag's list of sources: its time and its window.
struct Source {
    EventTime time;
    Window window;
};

// The arrays of one element an activation: left unset when made, on huge pages.
template <class T>
using PerActivation = std::vector<T, UninitialisedAllocator<T>>;

struct Activations {
    PerActivation<EventTime> time;     // in timeline order
    PerActivation<std::uint32_t> tag;  // in timeline order
    std::vector<std::uint32_t> start;  // n(t) = start[t + 1] - start[t]
    // Tag t's uncrowded activations are sources[sourceStart[t]] to
    // sources[sourceStart[t + 1]], in time order: what scans its windows.
    std::vector<std::uint32_t> sourceStart;
    PerActivation<Source> sources;
    // Tag t's kept activations' times, times[start[t]] to times[start[t + 1]],
    // made only when a pair needs them.
    PerActivation<EventTime> times;

    std::uint32_t Count(std::uint32_t t) const { return start[t + 1] - start[t]; }
    std::uint32_t Uncrowded(std::uint32_t t) const { return sourceStart[t + 1] - sourceStart[t]; }
};

void KeepActivations(std::span<const TimedEvent> events, std::size_t tags, Activations& kept) {
    std::size_t alarms = 0;
    for (const TimedEvent& event : events) alarms += event.kind == kActive ? 1 : 0;
    kept.time.resize(alarms);
    kept.tag.resize(alarms);
    std::vector<EventTime> last(tags, kNoTime);
    EventTime previous = kNoTime;
    std::size_t n = 0;
    for (const TimedEvent& event : events) {
        if (event.time < previous) throw std::invalid_argument("timed events out of time order");
        previous = event.time;
        if (event.tag >= tags) throw std::out_of_range("a timed event names a tag that the table does not hold");
        if (event.kind != kActive) continue;
        EventTime& lastKept = last[event.tag];
        if (lastKept != kNoTime && event.time - lastKept < kKeptActivationSeconds) continue;
        lastKept = event.time;
        kept.time[n] = event.time;
        kept.tag[n] = event.tag;
        ++n;
    }
    kept.time.resize(n);
    kept.tag.resize(n);
    if (kept.time.size() >= kCrowded) throw std::length_error("more alarms than the related figures can take");
    kept.start.assign(tags + 1, 0);
    for (const std::uint32_t t : kept.tag) ++kept.start[t + 1];
    std::partial_sum(kept.start.begin(), kept.start.end(), kept.start.begin());
}

// One sweep in time order: each activation's window [low, high) and the
// activations of each tag within it (counted as they enter and leave), and so
// which are crowded: more than K activations of other tags in the window.
// Then the uncrowded ones, grouped by tag, become the sources. Returns the
// number crowded.
std::uint64_t MarkCrowded(Activations& kept, std::int64_t window, std::uint64_t most) {
    const std::size_t n = kept.time.size();
    const std::size_t tags = kept.start.size() - 1;
    PerActivation<Window> windows(n);
    std::vector<std::uint32_t> inWindow(tags, 0);
    kept.sourceStart.assign(tags + 1, 0);
    std::uint64_t crowded = 0;
    std::size_t low = 0;
    std::size_t high = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const EventTime time = kept.time[i];
        while (kept.time[low] < time - window) --inWindow[kept.tag[low++]];
        while (high < n && kept.time[high] <= time + window) ++inWindow[kept.tag[high++]];
        const std::uint32_t t = kept.tag[i];
        if (high - low - inWindow[t] > most) {
            windows[i] = Window{kCrowded, kCrowded};
            ++crowded;
        } else {
            windows[i] = Window{static_cast<std::uint32_t>(low), static_cast<std::uint32_t>(high)};
            ++kept.sourceStart[t + 1];
        }
    }
    std::partial_sum(kept.sourceStart.begin(), kept.sourceStart.end(), kept.sourceStart.begin());
    kept.sources.resize(kept.sourceStart[tags]);
    std::vector<std::uint32_t> at(kept.sourceStart.begin(), kept.sourceStart.end() - 1);
    for (std::size_t i = 0; i < n; ++i) {
        if (windows[i].low != kCrowded) kept.sources[at[kept.tag[i]]++] = Source{kept.time[i], windows[i]};
    }
    return crowded;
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
    const Source* const sources = kept.sources.data();
    for (const Source* s = sources + kept.sourceStart[a]; s != sources + kept.sourceStart[a + 1]; ++s) {
        const EventTime time = s->time;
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

// The ordered pairs A->B, for the tags A of [first, last), that pass M, the
// confidence of 0.5, the lift of 2 and the p_value of 0.001: each uncrowded
// activation of A scans its window once, each other tag met counted once per
// activation (a stamp per tag: the activation that last met it).
void FindCandidates(const Activations& kept, const std::vector<double>& chance, const RelatedSettings& settings,
                    std::uint32_t first, std::uint32_t last, std::vector<Candidate>& out) {
    struct Meeting {
        std::uint32_t stamp = 0;  // 1 + the slot that last met the tag
        std::uint32_t count = 0;  // activations of A that met it
    };
    const std::size_t tags = kept.start.size() - 1;
    std::vector<Meeting> met(tags);
    std::vector<std::uint32_t> touched;
    const std::uint32_t* const tagOf = kept.tag.data();
    constexpr std::uint32_t kAhead = 4;
    for (std::uint32_t a = first; a < last; ++a) {
        const std::uint64_t sources = kept.Uncrowded(a);
        if (sources < settings.minTogether) continue;
        const std::uint32_t end = kept.sourceStart[a + 1];
        for (std::uint32_t r = kept.sourceStart[a]; r < end; ++r) {
            // The windows lie anywhere in time order: the one a few sources on
            // is asked for now, so that its cache lines are there when it comes.
            if (r + kAhead < end) {
                const Window ahead = kept.sources[r + kAhead].window;
                for (std::uint32_t j = ahead.low; j < ahead.high; j += 16) __builtin_prefetch(tagOf + j);
                if (ahead.high > ahead.low) __builtin_prefetch(tagOf + ahead.high - 1);
            }
            const Window window = kept.sources[r].window;
            for (std::uint32_t j = window.low; j < window.high; ++j) {
                const std::uint32_t b = tagOf[j];
                Meeting& m = met[b];
                if (m.stamp == r + 1 || b == a) continue;
                m.stamp = r + 1;
                if (m.count++ == 0) touched.push_back(b);
            }
        }
        for (const std::uint32_t b : touched) {
            const std::uint64_t together = met[b].count;
            met[b].count = 0;
            if (together < settings.minTogether || 2 * together < sources) continue;
            const double lift = static_cast<double>(together) / static_cast<double>(sources) / chance[b];
            if (!(lift >= 2)) continue;
            const double pValue = BinomialUpperTail(sources, together, chance[b]);
            if (!(pValue < 0.001)) continue;
            out.push_back(Candidate{a, b, together, sources, lift, pValue});
        }
        touched.clear();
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
std::vector<FloodTagSet> FloodLikeness(std::span<const TimedEvent> events, std::size_t tags,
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
    // Both walk all the events: the floods' tag sets on a second thread where
    // there is one. KeepActivations checks the tags and the order (and throws).
    if (threads > 1 && !floods.empty() && events.size() >= tavrix::threads::kWorkForThreads) {
        tavrix::threads::RunParts(2, [&](std::size_t part) {
            if (part == 0) {
                KeepActivations(events, tags, kept);
            } else {
                out.floods = FloodLikeness(events, tags, floods);
            }
        });
    } else {
        KeepActivations(events, tags, kept);  // first: it checks the tags and the order
        out.floods = FloodLikeness(events, tags, floods);
    }
    if (periodSeconds <= 0) return out;

    const auto window = static_cast<std::int64_t>(settings.windowSeconds);
    out.keptActivations = kept.time.size();
    out.crowdedActivations = MarkCrowded(kept, window, settings.maxWindow);
    std::vector<double> chance(tags);
    for (std::uint32_t t = 0; t < tags; ++t) chance[t] = ChanceNear(kept.Count(t), settings.windowSeconds, periodSeconds);

    // The tags in parts of about equal activations, one a thread (each with
    // 8 bytes a tag of its own), their pairs in table order of A.
    const std::size_t parts = tavrix::threads::ThreadsFor(kept.sources.size(), threads, 16);
    std::vector<std::uint32_t> firstTag{0};
    for (std::size_t w = 1; w < parts; ++w) {
        const std::uint64_t wanted = kept.sources.size() * w / parts;
        const auto at = std::lower_bound(kept.sourceStart.begin(), kept.sourceStart.end() - 1, wanted);
        firstTag.push_back(std::max(firstTag.back(), static_cast<std::uint32_t>(at - kept.sourceStart.begin())));
    }
    firstTag.push_back(static_cast<std::uint32_t>(tags));
    std::vector<std::vector<Candidate>> found(parts);
    tavrix::threads::RunParts(parts, [&](std::size_t w) { FindCandidates(kept, chance, settings, firstTag[w], firstTag[w + 1], found[w]); });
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
