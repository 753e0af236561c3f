// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#include "scan/log_reader.h"

#include <algorithm>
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

ssize_t ReadLogAt(int fd, std::uint64_t at, char* into, std::size_t size, const std::string& path) {
    for (;;) {
        const ssize_t got = pread(fd, into, size, static_cast<off_t>(at));
        if (got >= 0) return got;
        if (errno != EINTR) ThrowReadError(path, errno);
    }
}

bool LogReader::ReadNextBlock(Span& span) {
    if (span.at >= span.end) return false;
    // From the start of a page, so that the kernel copies page onto page.
    const std::uint64_t from = span.at - span.at % ReadBlock::kAlignment;
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(m_Block.size(), span.end - from));
    const ssize_t got = ReadLogAt(span.log.file.get(), from, m_Block.data(), want, span.path);
    const std::size_t skip = static_cast<std::size_t>(span.at - from);
    if (got <= static_cast<ssize_t>(skip)) {
        // The log ends before the size it had when it was opened: it was cut
        // since, and the line carried across the cut is not whole.
        span.read.cut = true;
        m_Splitter.Reset();
        return false;
    }
    m_Last = BlockBytes{reinterpret_cast<std::uintptr_t>(m_Block.data() + skip), static_cast<std::size_t>(got) - skip};
    return true;
}

void LogReader::NoteWholeLines(Span& span) {
    const char* const bytes = reinterpret_cast<const char*>(m_Last.begin);
    std::size_t whole = m_Last.length;
    if (m_Splitter.Carrying()) {
        // The carried line begins after the block's last line end, if any.
        while (whole != 0 && bytes[whole - 1] != '\n' && bytes[whole - 1] != '\r') --whole;
    }
    if (whole != 0) span.read.wholeLinesEnd = span.at + whole;
    span.at += m_Last.length;
}

bool LastLineGoesOn(int fd, std::uint64_t size, const std::string& path) {
    char next = 0;
    return ReadLogAt(fd, size, &next, 1, path) > 0 && next != '\r' && next != '\n';
}

}  // namespace tavrix::detail
