// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#pragma once

#include "scan/log_folder.h"
#include "statistics/tag_table.h"

namespace tavrix {

/// The ResultStore of the window and tavrix-scan: `table` written safely as
/// "Result.skv" into `folder`. Throws ScanFailure (ScanStep::WriteResult)
/// naming that file and the reason when it cannot be written.
void StoreResultFile(const TagTable& table, const ScanFolder& folder);

}  // namespace tavrix
