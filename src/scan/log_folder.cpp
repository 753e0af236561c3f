#include "scan/log_folder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string_view>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include "scan/event_line.h"

namespace tavrix {

namespace {

bool HasLogSuffix(std::string_view name) {
    constexpr std::string_view kSuffix = ".LOG";
    if (name.size() < kSuffix.size()) return false;
    const std::string_view tail = name.substr(name.size() - kSuffix.size());
    return std::equal(tail.begin(), tail.end(), kSuffix.begin(),
                      [](char a, char b) { return UpperAscii(a) == b; });
}

unsigned char LowerAscii(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte >= 'A' && byte <= 'Z') ? static_cast<unsigned char>(byte - 'A' + 'a') : byte;
}

// Name order with A-Z folded onto a-z, as strcasecmp in the C locale orders;
// names equal but for case fall back to byte order, so the order is total.
bool NameBefore(const std::string& a, const std::string& b) {
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        const unsigned char x = LowerAscii(a[i]);
        const unsigned char y = LowerAscii(b[i]);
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

std::vector<std::string> ListLogFiles(const std::string& scanPath) {
    std::unique_ptr<DIR, DirCloser> dir(opendir(scanPath.c_str()));
    if (!dir) {
        if (errno == ENOENT) return {};
        throw std::runtime_error("Cannot list the folder \"" + scanPath + "\": " + std::strerror(errno));
    }
    std::vector<std::string> names;
    errno = 0;
    while (const dirent* entry = readdir(dir.get())) {
        const std::string_view name = entry->d_name;
        if (name.front() == '.' || !HasLogSuffix(name)) continue;
        struct stat info {};
        // Follows links: a link to a regular file counts, a dangling one does not.
        if (fstatat(dirfd(dir.get()), entry->d_name, &info, 0) == 0 && S_ISREG(info.st_mode)) {
            names.emplace_back(name);
        }
        errno = 0;
    }
    if (errno != 0) {
        throw std::runtime_error("Cannot list the folder \"" + scanPath + "\": " + std::strerror(errno));
    }
    std::sort(names.begin(), names.end(), NameBefore);
    return names;
}

}  // namespace tavrix
