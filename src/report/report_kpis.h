// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "statistics/tag_table.h"

namespace tavrix::report {

/// One tag of a ranked list, with its place in the table (order of first
/// appearance, from 0).
struct RankedTag {
    const cTagName* record = nullptr;
    std::size_t position = 0;
};

/// The alarm-load figures of a tag table.
struct ReportKpis {
    std::uint64_t tags = 0;
    std::uint64_t inactiveEvents = 0;  ///< sums over all tags; 64-bit, since
    std::uint64_t activeEvents = 0;    ///< they may pass the 32-bit range of
    std::uint64_t ackedEvents = 0;     ///< one counter

    /// The `topN` tags with the most ACTIVE events, most first, ties in order
    /// of first appearance; only tags with at least one ACTIVE event, so
    /// fewer when fewer tags went active.
    std::vector<RankedTag> top;
    /// The ACTIVE events of the 10 tags with the most (fewer when fewer went
    /// active), and their share of all ACTIVE events (0 when there are none).
    std::uint64_t top10ActiveEvents = 0;
    double top10Share = 0;

    /// Tags with ACTIVE events but no ACKNOWLEDGED event: how many in all,
    /// and the first `listLimit` of them by ACTIVE events, most first, ties
    /// in order of first appearance.
    std::uint64_t neverAckedCount = 0;
    std::vector<RankedTag> neverAcked;
    /// Tags with more ACTIVE than INACTIVE events (they went active more
    /// often than they returned to normal): the count, and the first
    /// `listLimit` by the excess of ACTIVE over INACTIVE events, most first,
    /// ties in order of first appearance.
    std::uint64_t moreActiveCount = 0;
    std::vector<RankedTag> moreActive;
};

/// The share of all ACTIVE events that `active` events make, 0 when there are none.
double ActiveShare(std::uint64_t active, std::uint64_t allActive);

/// Computes the figures of `table` in one pass plus partial sorts, so a
/// table of a million tags takes a fraction of a second.
ReportKpis ComputeKpis(const TagTable& table, std::size_t topN, std::size_t listLimit);

}  // namespace tavrix::report
