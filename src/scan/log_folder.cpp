// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#include "scan/log_folder.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <new>
#include <string_view>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "line/event_kind.h"
#include "scan/scan_error.h"

namespace tavrix {

namespace {

bool HasLogSuffix(std::string_view name) {
    constexpr std::string_view kSuffix = ".LOG";
    if (name.size() < kSuffix.size()) return false;
    const std::string_view tail = name.substr(name.size() - kSuffix.size());
    return std::equal(tail.begin(), tail.end(), kSuffix.begin(),
                      [](char a, char b) { return UpperAscii(a) == b; });
}

// Name order with a-z read as A-Z, as the folders these logs come from
// order their names: the six bytes between Z and a ([ \ ] ^ _ and the
// backquote) come after every letter, "Z.log" before "_.log". Names equal
// but for case fall back to byte order, so the order is total.
bool NameBefore(const std::string& a, const std::string& b) {
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        const auto x = static_cast<unsigned char>(UpperAscii(a[i]));
        const auto y = static_cast<unsigned char>(UpperAscii(b[i]));
        if (x != y) return x < y;
    }
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;
}

// Whether a look at the entry `name` that failed with `error` found nothing
// there: the entry vanished since it was listed, or it is a link that leads
// nowhere (to nothing, through a file, or round in a loop). Keeps errno.
bool LeadsNowhere(int folderFd, const char* name, int error) {
    if (error == ENOENT) return true;
    if (error != ENOTDIR && error != ELOOP) return false;
    struct stat link {};
    const bool isLink = fstatat(folderFd, name, &link, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(link.st_mode);
    errno = error;
    return isLink;
}

// Entries read, and name comparisons made, between two chances for the front
// end to answer its user: some milliseconds of work each.
constexpr unsigned kEntriesPerCall = 4096;
constexpr unsigned kComparisonsPerCall = 1u << 16;

}  // namespace

std::string MakeScanPath(const std::string& folderText) {
    if (!folderText.empty() && folderText.back() == '/') return folderText;
    return folderText + '/';
}

ScanFolder::ScanFolder(std::string scanPath) : m_Path(std::move(scanPath)), m_Dir(nullptr) {
    const int fd = open(m_Path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) throw ScanFailure(SystemError(ScanStep::ListFolder, m_Path, errno));
    m_Dir = fdopendir(fd);
    if (m_Dir == nullptr) {
        const int error = errno;
        close(fd);
        throw ScanFailure(SystemError(ScanStep::ListFolder, m_Path, error));
    }
}

ScanFolder::~ScanFolder() { closedir(m_Dir); }

LogListing ListLogFiles(const ScanFolder& folder, const KeepResponsiveCall& keepResponsive, bool* stopped) {
    bool goOn = true;
    const auto check = [&] {
        if (goOn && keepResponsive && !keepResponsive()) goOn = false;
    };
    LogListing listing;
    try {
        unsigned sinceCall = 0;
        errno = 0;
        while (const dirent* entry = readdir(folder.dir())) {
            if (++sinceCall == kEntriesPerCall) {
                sinceCall = 0;
                check();
                if (!goOn) break;
            }
            const std::string_view name = entry->d_name;
            if (name.front() == '.' || !HasLogSuffix(name)) {
                errno = 0;
                continue;
            }
            struct stat info {};
            // Follows links: a link to a regular file counts, a dangling one does not.
            if (fstatat(folder.fd(), entry->d_name, &info, 0) == 0) {
                if (S_ISREG(info.st_mode)) {
                    const auto size = static_cast<std::uint64_t>(info.st_size);
                    listing.files.push_back(LogFile{std::string(name), size});
                    listing.totalBytes += size;
                }
            } else if (!LeadsNowhere(folder.fd(), entry->d_name, errno)) {
                // A log that cannot be looked at is not left out unsaid.
                throw ScanFailure(SystemError(ScanStep::OpenLog, folder.path() + entry->d_name, errno));
            }
            errno = 0;
        }
        if (goOn && errno != 0) throw ScanFailure(SystemError(ScanStep::ListFolder, folder.path(), errno));
        if (goOn) {
            // A million names take a while to sort, so the front end is
            // called from the comparison too; the sort itself runs to its end.
            unsigned comparisons = 0;
            std::sort(listing.files.begin(), listing.files.end(), [&](const LogFile& a, const LogFile& b) {
                if (++comparisons == kComparisonsPerCall) {
                    comparisons = 0;
                    check();
                }
                return NameBefore(a.name, b.name);
            });
        }
    } catch (const std::bad_alloc&) {
        throw ScanFailure(OtherError(ScanStep::ListFolder, folder.path(),
                                     "out of memory after " + std::to_string(listing.files.size()) + " log files"));
    }
    if (stopped != nullptr) *stopped = !goOn;
    return listing;
}

LogListing ListLogFiles(const std::string& scanPath) {
    ScanFolder folder(scanPath);
    return ListLogFiles(folder);
}

}  // namespace tavrix
