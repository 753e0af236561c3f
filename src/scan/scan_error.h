// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#pragma once

#include <exception>
#include <string>

namespace tavrix {

/// The step of a scan that failed.
enum class ScanStep {
    ListFolder,   ///< listing the folder
    OpenLog,      ///< opening a log file
    ReadLog,      ///< reading a log file
    CountEvents,  ///< counting the events of a log file (a counter would pass its limit)
    WriteResult,  ///< writing the result file
};

/// Why a scan failed, as data: each front end words it its own way.
struct ScanError {
    ScanStep step = ScanStep::ListFolder;
    /// The folder, the log file or the result file.
    std::string path;
    /// The system's error number, or 0 when `reason` says what went wrong.
    int systemError = 0;
    std::string reason;

    /// The system's text for `systemError`, or else `reason`.
    std::string Reason() const;
};

/// Builds a ScanError of the system's error `systemError`.
ScanError SystemError(ScanStep step, std::string path, int systemError);
/// Builds a ScanError whose reason is not the system's.
ScanError OtherError(ScanStep step, std::string path, std::string reason);

/// A ScanError thrown inside the scan; the run catches it and hands the error
/// to its front end. what() gives the error in the window's wording.
class ScanFailure : public std::exception {
public:
    explicit ScanFailure(ScanError error);
    const ScanError& error() const noexcept { return m_Error; }
    const char* what() const noexcept override { return m_What.c_str(); }

private:
    ScanError m_Error;
    std::string m_What;
};

/// The error as a sentence, `Cannot read the log file "/x/a.log": Input/output
/// error`: the window's message, and what ScanFailure::what() gives.
std::string DescribeScanError(const ScanError& error);

}  // namespace tavrix
