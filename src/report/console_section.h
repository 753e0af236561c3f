// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "alarms/alarm_figures.h"
#include "alarms/console_figures.h"

namespace tavrix::formats {
class NameEncoding;
}

namespace tavrix::report {

/// One column of the By console section: a source of figures, or all together.
struct ConsoleColumn {
    std::string_view name;
    const alarms::AlarmFigures& figures;
    const alarms::DayByDay& days;
};

/// With more sources than this the section's table has one row a source.
inline constexpr std::size_t kMostConsoleColumns = 8;

/// The page's "By console" section, with two or more `sources` (else
/// nothing): the figures of the Alarm rate section side by side with their
/// marks (the verdicts of each figures; nothing without a period), the EEMUA daily scatter of the whole
/// days of each source (its numbers in a table, a mark and colour a source
/// with a legend, the benchmark lines) and each source's longest silence.
/// Names are shown as AppendHtmlName shows them.
std::string FormatConsoleSection(std::span<const ConsoleColumn> sources, const ConsoleColumn& all,
                                 const formats::NameEncoding* encoding = nullptr);

}  // namespace tavrix::report
