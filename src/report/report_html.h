// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "report/html_text.h"
#include "report/report_kpis.h"
#include "report/report_period.h"
#include "report/source_summary.h"
#include "statistics/tag_table.h"

namespace tavrix::formats {
class NameEncoding;
}

namespace tavrix::report {

/// The bounds of the page, so that it stays quick to open and to print
/// whatever the size of the table.
struct HtmlLimits {
    std::size_t chartBars = 50;       ///< bars of the Pareto chart, at most
    std::size_t listRows = 100;       ///< rows of the never-acknowledged and more-active lists
    std::size_t fullTableRows = 10000;  ///< rows of the full table
    std::size_t sourceRows = 100;     ///< rows of the list of sources
};

/// One part of the page, in the order HtmlPageOptions::parts gives.
struct PagePart {
    enum class Kind {
        Markup,      ///< `markup`, made by the report's own writers (FormatAlarmSection, FormatSummaryPage...)
        Summary,     ///< the sources and the counts read ("Sources")
        Top,         ///< the top tags: Pareto chart and table
        NeverAcked,  ///< tags active but never acknowledged
        MoreActive,  ///< tags more ACTIVE than INACTIVE
        FullTable,   ///< every tag
    };
    Kind kind = Kind::Markup;
    std::string_view markup;
};

/// How many rows of the page's own tables print (the screen shows HtmlLimits').
struct PrintLimits {
    std::size_t topRows = 20;
    std::size_t listRows = 5;
    std::size_t fullTableRows = 5;
    std::size_t sourceRows = 20;
};

/// What makes one printed page tellable from another.
struct HtmlPageOptions {
    std::string title;  ///< at the top and in the browser's title; empty: the sources' names
    std::optional<std::time_t> generated;  ///< when the page was made; unset: now
    std::optional<LogPeriod> period;       ///< unset: the page says it is not known
    /// Markup made by the report's own writers (such as FormatAlarmSection),
    /// placed above all the page's sections.
    std::string_view sectionsAbove;
    /// The parts of the page in order; empty: sectionsAbove, then Summary,
    /// Top, NeverAcked, MoreActive and FullTable.
    std::vector<PagePart> parts;
    /// With parts given, the rows beyond these print no more (the page says so).
    PrintLimits print;
    /// How tag and file names are decoded (see formats::NameEncoding); null:
    /// their bytes, those that are no valid UTF-8 marked.
    const formats::NameEncoding* encoding = nullptr;
};

/// The report page: a self-contained HTML document (styles inline, no
/// script, no external resource; a content security policy forbids both)
/// for screens from 390 px wide and for A4 paper: title, time and period of
/// `page`, a summary of `sources` and `table`, the top `topN` tags of `kpis`
/// as a Pareto chart and a table, the never-acknowledged and more-active
/// tags and the full table, each cut at `limits` where the page says so.
std::string FormatHtmlReport(const std::vector<ReportSource>& sources, const TagTable& table, const ReportKpis& kpis,
                             std::size_t topN, std::string_view version, const HtmlPageOptions& page,
                             const HtmlLimits& limits = {});

/// The same with the default options (the sources' names, made now, no
/// period) and `sectionsAbove` as HtmlPageOptions::sectionsAbove.
std::string FormatHtmlReport(const std::vector<ReportSource>& sources, const TagTable& table, const ReportKpis& kpis,
                             std::size_t topN, std::string_view version, const HtmlLimits& limits = {},
                             std::string_view sectionsAbove = {});

}  // namespace tavrix::report
