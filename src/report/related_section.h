// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#pragma once

#include <cstddef>
#include <string>

#include "alarms/alarm_figures.h"
#include "statistics/tag_table.h"

namespace tavrix::formats {
class NameEncoding;
}

namespace tavrix::report {

/// The bound of the section's list of pairs of kind related.
struct RelatedSectionLimits {
    std::size_t relatedRows = 100;
    std::size_t printRows = 10;  ///< rows of each table in print; the rest on screen only, said so
};

/// The page's "Alarms that come together" section for `related`, whose tag
/// positions `table` names, made over the period of `figures` with W, M and K
/// of `settings`: the redundant groups with their redundant pairs, every
/// pair of kind follows, the first limits.relatedRows pairs of kind related
/// (the cut stated), each pair with its figures, and how they are counted;
/// one line without a period. Names are escaped as AppendHtmlName does.
std::string FormatRelatedSection(const TagTable& table, const alarms::RelatedAlarms& related,
                                 const alarms::AlarmFigures& figures, const alarms::AlarmSettings& settings,
                                 const RelatedSectionLimits& limits = {},
                                 const formats::NameEncoding* encoding = nullptr);

}  // namespace tavrix::report
