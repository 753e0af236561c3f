// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#pragma once

#include <functional>
#include <memory>
#include <string>

#include "report/source_summary.h"
#include "scan/parallel_scan.h"
#include "scan/scan_run.h"
#include "statistics/tag_table.h"

namespace tavrix::report {

/// Makes the front end of the scan of one folder source, given the folder.
using FrontEndFactory = std::function<std::unique_ptr<ScanFrontEnd>(const std::string& folder)>;

/// Adds the records of the source `path` to `merged` (see
/// TagTable::AddTagCounts). A folder (or a path ending in "/") is scanned
/// exactly as the window scans it (RunScan), nothing being written into it,
/// with the front end that `makeFrontEnd` makes for it: that front end shows
/// the scan and tells its failure, on the threads `scan` asks for (see
/// RunParallelScan: the counts are those of one thread). Anything else is read as a result file
/// (MergeResultFile). Throws ScanFailure with the error of a failed scan,
/// SourceFailure (see result_reader.h) for a result file that cannot be read
/// and for counts that would pass 2,147,483,647 once added; `merged` may then
/// hold part of the source.
ReportSource MergeSource(const std::string& path, TagTable& merged, const FrontEndFactory& makeFrontEnd,
                         const ParallelScanOptions& scan = {});

}  // namespace tavrix::report
