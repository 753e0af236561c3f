// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#pragma once

#include <span>
#include <string>
#include <string_view>

#include "alarms/period_figures.h"

namespace tavrix::formats {
class NameEncoding;
}

namespace tavrix::report {

/// One series of the daily scatter: a source or a period, and its days.
struct ScatterSeries {
    std::string_view name;  ///< shown as AppendHtmlName shows it
    std::span<const alarms::DayFigures> days;
};

/// The words and names of one daily scatter on the page. Its ids are
/// `id` + "-scatter", "-scatter-title", "-scatter-desc", "-scatter-none",
/// "-scatter-numbers", "-legend", "-ref-1", "-ref-2" and "-ref-peak".
struct ScatterText {
    std::string_view id;         ///< the start of its ids
    std::string_view attribute;  ///< numbers a mark's and a legend entry's series from 0: "data-source"
    std::string_view series;     ///< one series in words: "source"; its plural adds an s
    std::string_view column;     ///< the numbers' table's header of the series: "Source"
    std::string_view heading;    ///< its h3
    std::string_view title;      ///< the chart's title
    std::string_view caption;    ///< the numbers' table's caption
    std::string_view none;       ///< the paragraph shown instead when no series has a whole day
    std::string_view note;       ///< the paragraph under the legend
};

/// Appends the EEMUA 191 daily scatter of `series`: a mark a whole day (all
/// 144 intervals in the period) at (its average per 10 minutes, its busiest
/// 10 minutes), a shape and colour a series (distinct for the first 64), the
/// benchmark lines, a legend and its numbers; `text.none` without a whole day.
void AppendDailyScatter(std::string& out, std::span<const ScatterSeries> series, const ScatterText& text,
                        const formats::NameEncoding* encoding = nullptr);

}  // namespace tavrix::report
