#pragma once

#include <string>
#include <vector>

namespace tavrix {

/// The folder of a scan as typed: "/" is appended unless the text already ends
/// in "/", so the empty text names the root folder.
std::string MakeScanPath(const std::string& folderText);

/// Bare names of the log files in `scanPath` (which ends in "/"): regular
/// files, or links to one, whose name ends in ".log" in any letter case,
/// hidden (dot) files excluded. FIFOs, sockets, devices and folders are left
/// out, so nothing listed can block when opened. Sorted by name with a-z case
/// ignored, ties in byte order. A folder that does not exist lists nothing.
/// Throws std::runtime_error naming the folder and the system's reason when
/// it exists but cannot be listed.
std::vector<std::string> ListLogFiles(const std::string& scanPath);

}  // namespace tavrix
