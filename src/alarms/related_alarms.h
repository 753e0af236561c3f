// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "line/event_time.h"
#include "statistics/timeline.h"

namespace tavrix::alarms {

/// A tag's alarm is kept as an activation when it is the tag's first or at
/// least this many seconds after the tag's last kept one.
inline constexpr std::int64_t kKeptActivationSeconds = 60;
inline constexpr std::uint64_t kMostRelatedWindow = 3600;

/// The settings of the figures of alarms that come together: W, M and K of
/// docs/related-alarms.md (each at least 1; the window at most kMostRelatedWindow).
struct RelatedSettings {
    std::uint64_t windowSeconds = 60;  ///< W: b is near a when |t(b) - t(a)| <= W
    std::uint64_t minTogether = 5;     ///< M: a pair is listed from this many counted activations on
    std::uint64_t maxWindow = 1000;    ///< K: an activation with more others near it is crowded
};

enum class RelationKind { kRedundant, kFollows, kRelated };

/// "redundant", "follows" or "related".
const char* RelationKindName(RelationKind kind);

/// A listed ordered pair: A = `first`, B = `then`, tags as positions in the table.
struct RelatedPair {
    std::uint32_t first;
    std::uint32_t then;
    std::uint64_t together;          ///< together(A->B)
    double confidence;               ///< c(A->B) = together / n'(A)
    double reverseConfidence;        ///< c(B->A)
    double lift;                     ///< c(A->B) / p(B)
    double pValue;                   ///< P(X >= together), X ~ Binomial(n'(A), p(B))
    std::int64_t medianLagSeconds;   ///< nearest-rank median of t(b) - t(a)
    RelationKind kind;
};

/// The time span of one flood: from the start of its first interval to the
/// end of its last (exclusive), as Flood::start and Flood::end.
struct FloodTimes {
    EventTime start;
    EventTime end;
};

/// The earlier flood most like a flood: its 0-based position among the
/// floods and the Jaccard index of the two tag sets.
struct FloodLike {
    std::size_t flood;
    double jaccard;
};

/// A flood's tag set size, and the earlier flood most like it (nothing for
/// the first flood and when no earlier one shares a tag).
struct FloodTagSet {
    std::uint64_t tags = 0;
    std::optional<FloodLike> like;
};

/// The figures of alarms that come together (see ComputeRelatedAlarms).
struct RelatedAlarms {
    std::uint64_t windowSeconds = 0;
    std::uint64_t keptActivations = 0;
    std::uint64_t crowdedActivations = 0;
    std::vector<RelatedPair> pairs;                 ///< confidence, together descending, then A's and B's table order
    std::vector<std::vector<std::uint32_t>> groups; ///< redundant groups, each in table order, by first tag
    std::vector<FloodTagSet> floods;                ///< one per flood given, in the same order
};

/// The figures of `events`, the timed events of the range in time order
/// (equal times in scan order), tags as positions in a table of `tags`
/// records; `periodSeconds` is T (the period's intervals x 600); `floods` the
/// floods of the range in order; `order` the table order for ties
/// (order[tag] for each position; null: the positions' own). Without a
/// period (T of 0) only the floods' figures are made. Memory linear in the
/// alarms (at most about 48 bytes a kept activation) and the tags (up to 3 MiB
/// of counts and 4 bytes a tag on each of up to `threads` threads, 16 at most),
/// never in the pairs that could exist: each uncrowded activation counts the
/// at most K + 2W/60 + 1 kept activations within W of it, tags in groups
/// whose counts fit a thread's cache. The same figures on any number of threads. Throws std::out_of_range
/// for a tag outside the table, std::invalid_argument for events out of time
/// order.
RelatedAlarms ComputeRelatedAlarms(std::span<const TimedEvent> events, std::size_t tags, std::int64_t periodSeconds,
                                   std::span<const FloodTimes> floods, const RelatedSettings& settings,
                                   unsigned threads = 1, const std::vector<std::uint32_t>* order = nullptr);

/// P(X >= k) for X ~ Binomial(n, p), within about 1e-11 relative (measured
/// against scipy up to a million trials): terms from Loader's saddle-point
/// form of the probabilities, summed from the tail's start outwards while they
/// matter, or one less the other tail when k is not above the mean.
double BinomialUpperTail(std::uint64_t n, std::uint64_t k, double p);

/// p(B) = 1 - exp(-n(B) (2W + 1) / T), as -expm1(-n(B) (2W + 1) / T).
double ChanceNear(std::uint64_t activations, std::uint64_t windowSeconds, std::int64_t periodSeconds);

}  // namespace tavrix::alarms
