// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#include "statistics/result_file.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <ctime>
#include <cstdint>
#include <functional>
#include <random>
#include <stdexcept>
#include <system_error>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include "statistics/file_descriptor.h"

namespace tavrix {

namespace {

// Below this the records are gathered before they are written; a table of
// any size is written through this much memory.
constexpr std::size_t kWriteChunk = std::size_t{1} << 16;

[[noreturn]] void ThrowSystemError(int error) { throw std::system_error(error, std::generic_category()); }

void AppendCount(std::string& out, std::int32_t count) {
    char digits[16];
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, count);
    out.append(digits, end);
}

void AppendRecord(std::string& out, const cTagName& record) {
    out += '\'';
    out += record.m_TagName;
    out += ';';
    AppendCount(out, record.m_InactiveEvents);
    out += ';';
    AppendCount(out, record.m_ActiveEvents);
    out += ';';
    AppendCount(out, record.m_AckedEvents);
    out += "\r\n";
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The signals with which a user or the system asks a process to end. They
// wait while a temporary file exists and are delivered once it is gone.
// This holds for the calling thread: in a process whose other threads take
// such signals, the leftover rule below still cleans up after it.
class EndSignalsHeld {
public:
    EndSignalsHeld() {
        sigset_t held;
        sigemptyset(&held);
        for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&held, signal);
        pthread_sigmask(SIG_BLOCK, &held, &m_Before);
    }
    EndSignalsHeld(const EndSignalsHeld&) = delete;
    EndSignalsHeld& operator=(const EndSignalsHeld&) = delete;
    ~EndSignalsHeld() { pthread_sigmask(SIG_SETMASK, &m_Before, nullptr); }

private:
    sigset_t m_Before;
};

// Temporary files and their leftovers.
//
// A writer holds an exclusive flock on its temporary file from a moment
// after it created it until it has renamed it or removed it. The lock goes
// with the process, however it ends, so a temporary file that nobody holds
// is a leftover of a writer that was killed. Every write first removes such
// leftovers; one that it can lock it removes by name only while the name
// still leads to the file it locked, so a result just renamed into place
// from that name is never touched. A new temporary file that a cleaner
// locks, and so removes, before its writer could lock it is seen by the
// writer (the name no longer leads to its file, or the lock is taken), which
// then starts over with another name.
//
// An unnamed O_TMPFILE file would vanish by itself, but linkat cannot put
// it over an existing name, so it would need a name of its own before the
// rename all the same (and not every file system offers it); a lock on a
// named file covers every moment alike.

constexpr std::size_t kRandomLetters = 6;

// Whether `name` is a temporary name of the file `target`: a dot, the
// target's name, a dot and six random letters.
bool IsTemporaryNameOf(std::string_view name, std::string_view target) {
    const std::size_t prefix = target.size() + 2;
    if (name.size() != prefix + kRandomLetters || name[0] != '.' || name[prefix - 1] != '.') return false;
    if (name.substr(1, target.size()) != target) return false;
    for (const char c : name.substr(prefix)) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!letter && c != '-' && c != '_') return false;
    }
    return true;
}

std::string RandomTemporaryName(std::string_view target) {
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::array<unsigned char, kRandomLetters> random{};
    if (getrandom(random.data(), random.size(), GRND_NONBLOCK) != static_cast<ssize_t>(random.size())) {
        // Early at boot the kernel's pool may not be ready; the name need
        // not be secret, only unlikely to be taken (O_EXCL sees to the rest).
        static std::minstd_rand fallback(static_cast<unsigned>(getpid()) ^ static_cast<unsigned>(time(nullptr)));
        for (unsigned char& byte : random) byte = static_cast<unsigned char>(fallback());
    }
    std::string name = "." + std::string(target) + ".";
    for (const unsigned char byte : random) name += kLetters[byte % 64];
    return name;
}

// The temporary names in the folder.
std::vector<std::string> ListTemporaryNames(int folderFd, std::string_view target) {
    std::vector<std::string> candidates;
    {
        // A descriptor of its own, so that the folder's is left where it is.
        const int listFd = openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (listFd < 0) return candidates;
        DIR* const dir = fdopendir(listFd);
        if (dir == nullptr) {
            close(listFd);
            return candidates;
        }
        while (const dirent* entry = readdir(dir)) {
            if (entry->d_name[0] == '.' && IsTemporaryNameOf(entry->d_name, target)) candidates.emplace_back(entry->d_name);
        }
        closedir(dir);
    }
    return candidates;
}

// Removes those of the temporary files `candidates` that no writer holds any
// more. Best effort: whatever cannot be looked at is left for a later write.
void RemoveLeftovers(int folderFd, std::string_view target, const std::vector<std::string>& candidates) {
    for (const std::string& name : candidates) {
        if (!IsTemporaryNameOf(name, target)) continue;
        struct stat listed {};
        if (fstatat(folderFd, name.c_str(), &listed, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(listed.st_mode)) continue;
        const FileDescriptor file(openat(folderFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat opened {};
        if (file.get() < 0 || fstat(file.get(), &opened) != 0 || !S_ISREG(opened.st_mode)) continue;
        if (flock(file.get(), LOCK_EX | LOCK_NB) != 0) continue;  // its writer is alive (or locks are not kept here)
        struct stat now {};
        if (fstatat(folderFd, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(now, opened)) {
            unlinkat(folderFd, name.c_str(), 0);
        }
    }
}

// A new temporary file in the folder, locked as its writer's.
struct TemporaryFile {
    int fd = -1;
    std::string name;
};

TemporaryFile CreateTemporaryFile(int folderFd, std::string_view target) {
    constexpr int kAttempts = 100;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        std::string name = RandomTemporaryName(target);
        // O_EXCL with O_NOFOLLOW: a name that is taken, a planted link
        // included, is never opened; the file is always a new one.
        const int fd = openat(folderFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST || errno == EINTR) continue;
            ThrowSystemError(errno);
        }
        if (flock(fd, LOCK_EX | LOCK_NB) != 0 && (errno == EWOULDBLOCK || errno == EINTR)) {
            close(fd);  // a cleaner took it for a leftover and removes it
            continue;
        }
        // Without locks on this file system no cleaner removes anything, so
        // the file stays the writer's all the same.
        struct stat opened {};
        struct stat named {};
        if (fstat(fd, &opened) == 0 && fstatat(folderFd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            SameFile(opened, named)) {
            return TemporaryFile{fd, std::move(name)};
        }
        close(fd);  // removed by a cleaner before the lock was taken
    }
    ThrowSystemError(EEXIST);
}

void WriteAll(int fd, std::string_view bytes) {
    const char* next = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        // A full disk first shows as a short write; the write of the rest
        // then fails with the system's reason.
        const ssize_t written = write(fd, next, left);
        if (written < 0) {
            if (errno == EINTR) continue;
            ThrowSystemError(errno);
        }
        next += written;
        left -= static_cast<std::size_t>(written);
    }
}

// Gives the new file the mode, owner and group of the regular file it
// replaces, as far as the process may: only root may give a file away, and
// a group only to one of the process's own. Set-user-ID and set-group-ID
// bits are not carried over, since the content is new.
void TakeOverAttributes(int fd, const struct stat& old) {
    if (fchown(fd, old.st_uid, old.st_gid) != 0) {
        if (fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
            // Keeps the process's own group; nothing more can be done.
        }
    }
    fchmod(fd, old.st_mode & 0777);
}

// Writes the whole content into the descriptor it is given; throws as WriteAll.
using ContentWriter = std::function<void(int fd)>;

void WriteThroughTemporaryFile(int folderFd, const std::string& target, const ContentWriter& writeContent,
                               const struct stat* old) {
    const EndSignalsHeld held;
    const TemporaryFile temporary = CreateTemporaryFile(folderFd, target);
    const FileDescriptor file(temporary.fd);
    try {
        if (old != nullptr) TakeOverAttributes(file.get(), *old);
        writeContent(file.get());
        // Written is not stored: a disk that cannot take the data (a full
        // thin volume, an image on a full disk) says so only here.
        if (fsync(file.get()) != 0) ThrowSystemError(errno);
        // The entry `target` of this folder is replaced, whatever it is
        // by now. rename never follows a link in its target, so a link is
        // replaced and not what it leads to. Should the entry have turned
        // from a regular file into something else since it was looked at (a
        // user who may write the folder can do that at any moment), a folder
        // makes the rename fail, and a FIFO, socket or device node is only
        // unlinked from this folder, as that user could unlink it himself:
        // nothing outside the folder is written, opened or replaced.
        if (renameat(folderFd, temporary.name.c_str(), folderFd, target.c_str()) != 0) {
            ThrowSystemError(errno);
        }
    } catch (...) {
        unlinkat(folderFd, temporary.name.c_str(), 0);
        throw;
    }
    // The rename is stored with the folder. Some file systems cannot flush
    // a folder (EINVAL); the result stands then as their other writes do.
    if (fsync(folderFd) != 0 && errno != EINVAL) ThrowSystemError(errno);
}

// Replaces the entry `target` of the folder `folderFd` with a new regular
// file of the content that `writeContent` writes; see WriteResultFile.
void ReplaceEntry(int folderFd, const std::string& target, const ContentWriter& writeContent,
                  const std::vector<std::string>* leftovers) {
    struct stat old {};
    const bool hasOld = fstatat(folderFd, target.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
    if (!hasOld && errno != ENOENT) ThrowSystemError(errno);
    const bool keepAttributes = hasOld && S_ISREG(old.st_mode);
    if (hasOld && !S_ISREG(old.st_mode) && !S_ISLNK(old.st_mode)) throw std::runtime_error("it is not a regular file");
    // A regular file that may not be written stays, as it would if it were
    // opened for writing: read-only by its mode, or on a read-only file
    // system, with the system's reason.
    if (keepAttributes && faccessat(folderFd, target.c_str(), W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) != 0) {
        ThrowSystemError(errno);
    }
    RemoveLeftovers(folderFd, target, leftovers != nullptr ? *leftovers : ListTemporaryNames(folderFd, target));
    WriteThroughTemporaryFile(folderFd, target, writeContent, keepAttributes ? &old : nullptr);
}

}  // namespace

bool IsResultTemporaryName(std::string_view name) { return IsTemporaryNameOf(name, kResultFileName); }

std::string FormatResult(const TagTable& table) {
    std::string out;
    for (const cTagName& record : table.Records()) AppendRecord(out, record);
    return out;
}

void WriteResultFile(const TagTable& table, int folderFd, const std::vector<std::string>* leftovers) {
    // The records are written a chunk at a time: a table of any size needs
    // no copy of all of it as text.
    const auto writeRecords = [&table](int fd) {
        std::string chunk;
        chunk.reserve(kWriteChunk + 256);
        for (const cTagName& record : table.Records()) {
            AppendRecord(chunk, record);
            if (chunk.size() >= kWriteChunk) {
                WriteAll(fd, chunk);
                chunk.clear();
            }
        }
        WriteAll(fd, chunk);
    };
    ReplaceEntry(folderFd, std::string(kResultFileName), writeRecords, leftovers);
}

void WriteResultFile(const TagTable& table, const std::string& folder) {
    const FileDescriptor folderFd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folderFd.get() < 0) ThrowSystemError(errno);
    WriteResultFile(table, folderFd.get());
}

void WriteFileSafely(const std::string& path, std::string_view content) {
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty()) ThrowSystemError(EISDIR);
    const FileDescriptor folderFd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folderFd.get() < 0) ThrowSystemError(errno);
    ReplaceEntry(folderFd.get(), name, [content](int fd) { WriteAll(fd, content); }, nullptr);
}

}  // namespace tavrix
