// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#pragma once

#include <string>

#include "report/report_run.h"

namespace tavrix::formats {
class NameEncoding;
}

namespace tavrix::report {

/// The page's first section, the summary that prints as one A4 page
/// whatever the number of tags and floods: what was read (and what a range
/// found), each figure beside its published benchmarks with the mark that
/// Report::Marks gives it (a symbol, a word and a colour), the five largest
/// floods, the top 10 tags with their share, the chattering, stale and
/// fleeting counts. Names are cut to a few dozen characters here; the
/// details below hold them whole.
std::string FormatSummaryPage(const Report& report, const formats::NameEncoding* encoding = nullptr);

/// The line of an empty or partial range for the page ("Asked: ...; found:
/// ..."), as markup; empty without a range.
std::string RangeFindingText(const Report& report);

}  // namespace tavrix::report
