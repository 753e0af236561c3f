// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#pragma once

#include <functional>
#include <memory>
#include <string>

#include "alarms/report_timeline.h"
#include "report/source_summary.h"
#include "scan/scan_run.h"
#include "statistics/tag_table.h"

namespace tavrix::report {

/// Makes the front end of the scan of one folder source, given the folder.
using FrontEndFactory = std::function<std::unique_ptr<ScanFrontEnd>(const std::string& folder)>;

/// Adds the records of the source `path` to `merged`: a folder (or a path
/// ending in "/") scanned as `counting` says, watched by the front end that
/// `makeFrontEnd` makes and with nothing written into it; "-" and anything else
/// read as a result file. With `timeline`, a folder's timed events go into it
/// too (a result file has none). Throws ScanFailure or SourceFailure
/// (OpenSource for a path that cannot be found); `merged` may then hold part of it.
ReportSource MergeSource(const std::string& path, TagTable& merged, const FrontEndFactory& makeFrontEnd,
                         const CountingStrategy& counting = CountingStrategy::InPieces(0),
                         alarms::ReportTimeline* timeline = nullptr);

/// Whether MergeSource takes `path` for a folder: it ends in "/" or names one ("-" never).
bool IsFolderSource(const std::string& path);

}  // namespace tavrix::report
