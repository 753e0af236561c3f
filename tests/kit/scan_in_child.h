// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "child_process.h"
#include "scan/scan_run.h"

namespace tavrix::test {

/// What a scan run in a forked child did, as seen from the parent.
struct ChildScan {
    ChildResult child;                    ///< how the child ended
    ScanOutcome outcome = ScanOutcome::Failed;
    int descriptorsBefore = -1;           ///< open descriptors right before RunScan
    int descriptorsAfter = -1;            ///< and right after it
    std::vector<std::string> filesShown;  ///< names of the log files begun, in order
    std::string last;                     ///< the run's last front-end call ("finished", "error ...")
    std::string extra;                    ///< what `afterScan` returned
};

struct ChildScanHooks {
    /// Runs in the child before the scan (resource limits, signal settings).
    std::function<void()> beforeScan;
    /// Runs in the child right after the front end was told a log file
    /// begins, which is right before that file is opened.
    std::function<void(std::string_view fileName)> onFileName;
    /// Runs in the child after the scan; its text comes back in `extra`.
    std::function<std::string()> afterScan;
};

/// Runs RunScan on `folderText` with a recording front end in a forked child
/// that is killed after `timeout`, so that a scan which blocks fails the test
/// rather than hanging it. `child.exited` is false when the child crashed or
/// timed out; the other fields are then unset.
ChildScan ScanInChild(const std::string& folderText, const ChildScanHooks& hooks = {},
                      std::chrono::seconds timeout = std::chrono::seconds(30));

}  // namespace tavrix::test
