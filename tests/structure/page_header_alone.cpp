// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

// Must build with the headers of report, statistics and line only: the
// page's header needs nothing of the scan (see tests/CMakeLists.txt).
#include "report/html_chart.h"
#include "report/html_text.h"
#include "report/report_html.h"
#include "report/source_dates.h"
