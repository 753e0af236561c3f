// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "report/report_kpis.h"
#include "report/report_sources.h"
#include "statistics/tag_table.h"

namespace tavrix::report {

/// The bounds of the page, so that it stays quick to open and to print
/// whatever the size of the table.
struct HtmlLimits {
    std::size_t chartBars = 50;       ///< bars of the Pareto chart, at most
    std::size_t listRows = 100;       ///< rows of the never-acknowledged and more-active lists
    std::size_t fullTableRows = 10000;  ///< rows of the full table
    std::size_t sourceRows = 100;     ///< rows of the list of sources
};

/// Appends the tag name (or any untrusted byte text) `name` to `out` as HTML
/// text that adds no markup: "&", "<", ">", '"' and "'" become references;
/// every byte that is not part of valid UTF-8, and every control character
/// (C0, DEL), is shown as `<span class="x">\xHH</span>` with its value in
/// hexadecimal; C1 controls and the invisible direction marks and overrides
/// (U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069, U+FEFF) as
/// `<span class="x">U+HHHH</span>`. So the exact bytes can be read back from
/// the page. An empty name is shown as `<span class="e">(empty name)</span>`.
void AppendHtmlName(std::string& out, std::string_view name);

/// The report page: a self-contained HTML document (styles inline, no
/// script, no external resource; a content security policy forbids both),
/// laid out for A4. It shows a summary of `sources` and of `table`, the top
/// tags of `kpis` as a Pareto chart (inline SVG) and as a table with counts,
/// share and cumulative share, the share of the top 10, the tags active but
/// never acknowledged, the tags with more ACTIVE than INACTIVE events, and
/// the full table; each list is cut at `limits`, and the page says so where
/// it cuts. `topN` is the number of top tags asked for; `version` names the
/// program in the footer. `sectionsAbove` (markup made by the report's own
/// writers, such as FormatAlarmSection) goes above all the page's sections.
std::string FormatHtmlReport(const std::vector<ReportSource>& sources, const TagTable& table, const ReportKpis& kpis,
                             std::size_t topN, std::string_view version, const HtmlLimits& limits = {},
                             std::string_view sectionsAbove = {});

}  // namespace tavrix::report
