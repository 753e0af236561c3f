// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#include "scan/log_reading.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrix::detail {

void ThrowReadError(const std::string& path, int error) {
    throw ScanFailure(SystemError(ScanStep::ReadLog, path, error));
}

OpenedLog OpenLog(int folderFd, const std::string& name, const std::string& path) {
    // Relative to the folder, so that neither the length of its path nor a
    // folder renamed since it was opened matters. Links are followed, as a
    // link to a regular file counts as a log. O_NONBLOCK: should the name
    // have turned into a FIFO since it was listed, opening it must not wait
    // for a writer.
    OpenedLog log{FileDescriptor(openat(folderFd, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC))};
    if (log.file.get() < 0) throw ScanFailure(SystemError(ScanStep::OpenLog, path, errno));
    struct stat info {};
    if (fstat(log.file.get(), &info) != 0) ThrowReadError(path, errno);
    log.regular = S_ISREG(info.st_mode);
    log.size = static_cast<std::uint64_t>(info.st_size);
    if (log.regular) posix_fadvise(log.file.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    return log;
}

bool LastLineGoesOn(int fd, std::uint64_t size, const std::string& path) {
    char next = 0;
    for (;;) {
        const ssize_t got = pread(fd, &next, 1, static_cast<off_t>(size));
        if (got > 0) return next != '\r' && next != '\n';
        if (got == 0) return false;
        if (errno != EINTR) ThrowReadError(path, errno);
    }
}

}  // namespace tavrix::detail
