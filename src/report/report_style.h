// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#pragma once

#include <string_view>

namespace tavrix::report {

/// The report page's stylesheet, the bytes of src/report/report.css as the
/// build embedded them.
std::string_view ReportStyleSheet();

}  // namespace tavrix::report
