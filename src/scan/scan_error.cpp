// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#include "scan/scan_error.h"

#include <cstring>
#include <utility>

namespace tavrix {

// Builds scan errors and words them: a nonzero system error number goes through strerror and wins
// over the stored text, and DescribeScanError puts the step and path in front.
std::string ScanError::Reason() const { return systemError != 0 ? std::strerror(systemError) : reason; }

ScanError SystemError(ScanStep step, std::string path, int systemError) {
    return ScanError{step, std::move(path), systemError, {}};
}

ScanError OtherError(ScanStep step, std::string path, std::string reason) {
    return ScanError{step, std::move(path), 0, std::move(reason)};
}

// The text is made from m_Error because `error` has been moved from by then, which relies on
// m_Error being declared before m_What.
ScanFailure::ScanFailure(ScanError error) : m_Error(std::move(error)), m_What(DescribeScanError(m_Error)) {}

std::string DescribeScanError(const ScanError& error) {
    const auto about = [&](const char* what) { return std::string(what) + " \"" + error.path + "\": " + error.Reason(); };
    switch (error.step) {
        case ScanStep::ListFolder: return about("Cannot list the folder");
        case ScanStep::OpenLog: return about("Cannot open the log file");
        case ScanStep::ReadLog: return about("Cannot read the log file");
        case ScanStep::CountEvents: return about("Cannot count the events of the log file");
        case ScanStep::WriteResult: return about("Cannot write the result file");
    }
    // Reached only by a step value outside the enumerators, since each case above returns.
    return error.Reason();
}

}  // namespace tavrix
