// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "report/report_kpis.h"

namespace tavrix::formats {
class NameEncoding;
}

namespace tavrix::report {

/// The ticks of an axis from 0 that reaches `most`: 0 and each multiple of
/// one step, 1, 2 or 5 times a power of ten, the smallest that needs at most
/// five intervals; the last tick is the first multiple at or above `most`.
std::vector<std::uint64_t> AxisTicks(std::uint64_t most);

/// A coordinate of a chart's SVG as the page writes it: one decimal.
std::string ChartCoordinate(double value);

/// Appends, for each of `ticks` on a count axis from 0 (at `bottom`) up to
/// `most` (at `top`), a grid line from `left` to `right` and the tick's
/// number at its left end.
void AppendGridLines(std::string& out, const std::vector<std::uint64_t>& ticks, double most, double left,
                     double right, double top, double bottom);

/// Appends the Pareto chart of the first `bars` tags of `kpis.top` (at least
/// one) as inline SVG with a <title> and a <desc>: bars of ACTIVE events on
/// round ticks, the line of their cumulative share of all ACTIVE events.
/// `tableId` and `tableName` name the page's table that holds its numbers;
/// names are decoded as `encoding` says (see AppendHtmlName).
void AppendParetoChart(std::string& out, const ReportKpis& kpis, std::size_t bars, std::string_view tableId,
                       std::string_view tableName, const formats::NameEncoding* encoding = nullptr);

}  // namespace tavrix::report
