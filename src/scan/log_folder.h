#pragma once

#include <cstdint>
#include <string>
#include <vector>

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

/// The log files of `scanPath` (which ends in "/"): regular files, or links to
/// one, whose name ends in ".log" in any letter case, hidden (dot) files
/// excluded. FIFOs, sockets, devices and folders are left out, so nothing
/// listed can block when opened. Sorted by name with a-z case ignored, ties
/// in byte order. Throws ScanFailure (ScanStep::ListFolder) naming the folder
/// and the system's reason when it cannot be listed, a folder that does not
/// exist included.
LogListing ListLogFiles(const std::string& scanPath);

}  // namespace tavrix
