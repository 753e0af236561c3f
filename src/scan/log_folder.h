// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <dirent.h>

namespace tavrix {

/// The folder of a scan as typed: "/" is appended unless the text already ends
/// in "/", so the empty text names the root folder.
std::string MakeScanPath(const std::string& folderText);

/// One log file of a listing.
struct LogFile {
    std::string name;        ///< bare name, as the folder lists it
    std::uint64_t size = 0;  ///< its size when it was listed
};

/// The log files of a folder, in the order a scan reads them.
struct LogListing {
    std::vector<LogFile> files;
    std::uint64_t totalBytes = 0;  ///< the sum of their listed sizes
};

/// The folder of one scan, opened once: it is listed, its logs are opened and
/// its result is written through this one descriptor, so that a folder
/// renamed or swapped for another while the scan runs cannot redirect it, and
/// a log's path may be longer than the system allows for a whole path.
class ScanFolder {
public:
    /// Opens `scanPath` (which ends in "/"). Throws ScanFailure
    /// (ScanStep::ListFolder) naming the folder and the system's reason when
    /// it cannot be opened, a folder that does not exist included.
    explicit ScanFolder(std::string scanPath);
    ~ScanFolder();
    ScanFolder(const ScanFolder&) = delete;
    ScanFolder& operator=(const ScanFolder&) = delete;

    /// The folder's descriptor, for the *at() calls.
    int fd() const { return dirfd(m_Dir); }
    /// The folder as typed, ending in "/": what messages name.
    const std::string& path() const { return m_Path; }
    /// The folder's listing stream; it is read once.
    DIR* dir() const { return m_Dir; }

private:
    std::string m_Path;
    DIR* m_Dir;
};

/// Called now and then while a folder is listed, so that a front end can
/// answer its user; returning false asks for the listing to stop.
using KeepResponsiveCall = std::function<bool()>;

/// The log files of `folder`: regular files, or links to one, whose name ends
/// in ".log" in any letter case, hidden (dot) files excluded. FIFOs, sockets,
/// devices and folders are left out, so nothing listed can block when
/// opened. Sorted by name with a-z read as A-Z, ties in byte order. Calls
/// `keepResponsive`, when given, every few thousand entries and comparisons;
/// once it returned false the listing ends early, and `stopped` (when given)
/// is set. Throws ScanFailure (ScanStep::ListFolder) naming the folder and
/// the system's reason when it cannot be listed, or that its listing does
/// not fit in memory; throws ScanFailure (ScanStep::OpenLog) naming a log
/// that cannot be looked at, unless it vanished or is a link to nothing.
LogListing ListLogFiles(const ScanFolder& folder, const KeepResponsiveCall& keepResponsive = {}, bool* stopped = nullptr);

/// The same for the folder `scanPath` (which ends in "/"), opened for it.
LogListing ListLogFiles(const std::string& scanPath);

}  // namespace tavrix
