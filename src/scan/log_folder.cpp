#include "scan/log_folder.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string_view>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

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

// Name order with A-Z folded onto a-z, as strcasecmp in the C locale orders;
// names equal but for case fall back to byte order, so the order is total.
bool NameBefore(const std::string& a, const std::string& b) {
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        const auto x = static_cast<unsigned char>(LowerAscii(a[i]));
        const auto y = static_cast<unsigned char>(LowerAscii(b[i]));
        if (x != y) return x < y;
    }
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;
}

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

}  // namespace

std::string MakeScanPath(const std::string& folderText) {
    if (!folderText.empty() && folderText.back() == '/') return folderText;
    return folderText + '/';
}

LogListing ListLogFiles(const std::string& scanPath) {
    std::unique_ptr<DIR, DirCloser> dir(opendir(scanPath.c_str()));
    if (!dir) throw ScanFailure(SystemError(ScanStep::ListFolder, scanPath, errno));
    LogListing listing;
    errno = 0;
    while (const dirent* entry = readdir(dir.get())) {
        const std::string_view name = entry->d_name;
        if (name.front() == '.' || !HasLogSuffix(name)) continue;
        struct stat info {};
        // Follows links: a link to a regular file counts, a dangling one does not.
        if (fstatat(dirfd(dir.get()), entry->d_name, &info, 0) == 0 && S_ISREG(info.st_mode)) {
            const auto size = static_cast<std::uint64_t>(info.st_size);
            listing.files.push_back(LogFile{std::string(name), size});
            listing.totalBytes += size;
        }
        errno = 0;
    }
    if (errno != 0) throw ScanFailure(SystemError(ScanStep::ListFolder, scanPath, errno));
    std::sort(listing.files.begin(), listing.files.end(),
              [](const LogFile& a, const LogFile& b) { return NameBefore(a.name, b.name); });
    return listing;
}

}  // namespace tavrix
