// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#include "report/report_kpis.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace tavrix::report {

namespace {

// Eight bytes, so that a million tags cost 8 MB a list: the key fits in 32
// bits (a count, or the excess of one count over another), the record is
// found again by its position.
struct Candidate {
    std::uint32_t key;  // larger ranks first
    std::uint32_t position;
};

// The first `limit` candidates, largest key first, ties by position.
std::vector<RankedTag> FirstRanked(const TagTable& table, std::vector<Candidate>& candidates, std::size_t limit) {
    // Positions are unique, so the tie-break makes this a total order: partial_sort is not stable,
    // and without it tags with equal keys could come out in any order.
    const auto before = [](const Candidate& a, const Candidate& b) {
        return a.key != b.key ? a.key > b.key : a.position < b.position;
    };
    // Clamped because the sort's middle iterator must not pass the end; an empty list or a limit
    // of 0 gives an empty result.
    const std::size_t count = std::min(limit, candidates.size());
    std::partial_sort(candidates.begin(), candidates.begin() + static_cast<std::ptrdiff_t>(count), candidates.end(),
                      before);
    std::vector<RankedTag> ranked;
    ranked.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        // The entry points into the table's own records, so it holds only as long as the table
        // lives and its records stay where they are.
        ranked.push_back(RankedTag{&table.Records()[candidates[i].position], candidates[i].position});
    }
    return ranked;
}

}  // namespace

double ActiveShare(std::uint64_t active, std::uint64_t allActive) {
    return allActive == 0 ? 0.0 : static_cast<double>(active) / static_cast<double>(allActive);
}

ReportKpis ComputeKpis(const TagTable& table, std::size_t topN, std::size_t listLimit) {
    ReportKpis kpis;
    std::vector<Candidate> active;
    std::vector<Candidate> neverAcked;
    std::vector<Candidate> moreActive;
    // Checked before the loop, since a candidate holds its position in 32 bits and a larger table
    // would make positions wrap and name the wrong records.
    if (table.size() > std::numeric_limits<std::uint32_t>::max()) {
        throw std::length_error("more tags than the report can rank");
    }
    std::uint32_t position = 0;
    for (const cTagName& record : table.Records()) {
        kpis.inactiveEvents += static_cast<std::uint64_t>(record.m_InactiveEvents);
        kpis.activeEvents += static_cast<std::uint64_t>(record.m_ActiveEvents);
        kpis.ackedEvents += static_cast<std::uint64_t>(record.m_AckedEvents);
        const auto activeEvents = static_cast<std::uint32_t>(record.m_ActiveEvents);
        if (activeEvents > 0) {
            active.push_back(Candidate{activeEvents, position});
            if (record.m_AckedEvents == 0) neverAcked.push_back(Candidate{activeEvents, position});
        }
        if (record.m_ActiveEvents > record.m_InactiveEvents) {
            // The condition keeps the difference above zero: 7 active and 4 inactive events give
            // the key 3, while equal counts are not listed.
            moreActive.push_back(Candidate{activeEvents - static_cast<std::uint32_t>(record.m_InactiveEvents), position});
        }
        ++position;
    }
    kpis.tags = table.size();
    // Both counts are taken from the full candidate lists, before listLimit cuts what is shown.
    kpis.neverAckedCount = neverAcked.size();
    kpis.moreActiveCount = moreActive.size();

    // At least 10 tags are ranked even for a smaller topN, as the top-10 sum reads this list. With
    // topN 3 and 12 active tags, 10 are ranked and summed, then the list is cut to 3.
    kpis.top = FirstRanked(table, active, std::max<std::size_t>(topN, 10));
    for (std::size_t i = 0; i < kpis.top.size() && i < 10; ++i) {
        kpis.top10ActiveEvents += static_cast<std::uint64_t>(kpis.top[i].record->m_ActiveEvents);
    }
    kpis.top10Share = ActiveShare(kpis.top10ActiveEvents, kpis.activeEvents);
    if (kpis.top.size() > topN) kpis.top.resize(topN);
    kpis.neverAcked = FirstRanked(table, neverAcked, listLimit);
    kpis.moreActive = FirstRanked(table, moreActive, listLimit);
    return kpis;
}

}  // namespace tavrix::report
