// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#include "fsutil/safe_replace.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <ctime>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include "fsutil/file_descriptor.h"

namespace tavrix {

namespace {

[[noreturn]] void ThrowSystemError(int error) { throw std::system_error(error, std::generic_category()); }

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

// Temporary names: "." + the target's name + a marker no person types + 24
// random letters (144 bits), so that no file of a user's is ever taken for
// one. A target's name is cut so that the whole stays within NAME_MAX.
constexpr std::string_view kMarker = ".tavrix-partial.";
constexpr std::size_t kRandomLetters = 24;
constexpr std::size_t kLongestStem = NAME_MAX - 1 - kMarker.size() - kRandomLetters;

std::string_view Stem(std::string_view target) { return target.substr(0, std::min(target.size(), kLongestStem)); }

bool IsBase64UrlLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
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
    std::string name;
    name.reserve(1 + Stem(target).size() + kMarker.size() + kRandomLetters);
    name += '.';
    name += Stem(target);
    name += kMarker;
    for (const unsigned char byte : random) name += kLetters[byte % 64];
    return name;
}

// The temporary names of `target` in the folder: a listing of names only,
// without a look at any entry.
std::vector<std::string> ListTemporaryNames(int folderFd, std::string_view target) {
    std::vector<std::string> candidates;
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
    return candidates;
}

// Leftovers, and the lock that tells them from live temporary files.
//
// A writer holds an exclusive flock on its temporary file from a moment
// after it created it until it has renamed it or removed it. The lock goes
// with the process, however it ends, so a temporary file that nobody holds
// is a leftover of a writer that was killed. Such a file is removed only
// when everything about it says so: its name, a regular file with one link,
// owned by this process's effective user, and its lock free; and only while
// the name still leads to the file that was locked, so a result just renamed
// into place from that name is never touched.
void RemoveLeftovers(int folderFd, const std::vector<std::string>& candidates) {
    for (const std::string& name : candidates) {
        struct stat listed {};
        if (fstatat(folderFd, name.c_str(), &listed, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(listed.st_mode) ||
            listed.st_nlink != 1 || listed.st_uid != geteuid()) {
            continue;
        }
        const FileDescriptor file(openat(folderFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat opened {};
        if (file.get() < 0 || fstat(file.get(), &opened) != 0 || !SameFile(opened, listed)) continue;
        if (flock(file.get(), LOCK_EX | LOCK_NB) != 0) continue;  // its writer is alive (or locks are not kept here)
        struct stat now {};
        if (fstatat(folderFd, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(now, opened)) {
            unlinkat(folderFd, name.c_str(), 0);
        }
    }
}

// Removes the entry `name` while it still leads to the file open as `fd`.
void RemoveIfStillThere(int folderFd, const std::string& name, int fd) {
    struct stat opened {};
    struct stat named {};
    if (fstat(fd, &opened) == 0 && fstatat(folderFd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        SameFile(opened, named)) {
        unlinkat(folderFd, name.c_str(), 0);
    }
}

// A new temporary file in the folder, locked as its writer's.
struct TemporaryFile {
    int fd = -1;
    std::string name;
};

TemporaryFile CreateTemporaryFile(int folderFd, std::string_view target) {
    // A name taken, a call interrupted, or a lock that a cleaner took first
    // are tried again with a new name; should that go on, the last of those
    // reasons is reported.
    constexpr int kAttempts = 100;
    int lastError = EEXIST;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        std::string name = RandomTemporaryName(target);
        // O_EXCL with O_NOFOLLOW: a name that is taken, a planted link
        // included, is never opened; the file is always a new one.
        const int fd = openat(folderFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno != EEXIST && errno != EINTR) ThrowSystemError(errno);
            lastError = errno;
            continue;
        }
        if (flock(fd, LOCK_EX | LOCK_NB) != 0 && (errno == EWOULDBLOCK || errno == EINTR)) {
            // A cleaner may hold it for a leftover and remove it; should
            // nobody, it must not stay: the same rule removes it here.
            lastError = errno;
            RemoveIfStillThere(folderFd, name, fd);
            close(fd);
            continue;
        }
        // Without locks on this file system no cleaner removes anything, so
        // the file stays the writer's all the same.
        struct stat opened {};
        struct stat named {};
        if (fstat(fd, &opened) != 0) {
            // The file cannot be told from another, so the name, which
            // O_EXCL made this writer's a moment ago, goes with it.
            lastError = errno;
            unlinkat(folderFd, name.c_str(), 0);
            close(fd);
            continue;
        }
        const bool looked = fstatat(folderFd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0;
        if (looked && SameFile(opened, named)) return TemporaryFile{fd, std::move(name)};
        if (looked || errno == ENOENT) {
            lastError = ENOENT;  // removed by a cleaner before the lock was taken
        } else {
            lastError = errno;  // the name cannot be looked at: it goes as above
            unlinkat(folderFd, name.c_str(), 0);
        }
        close(fd);
    }
    ThrowSystemError(lastError);
}

// Gives the new file the owner and group of the regular file it replaces,
// as far as the process may: only root may give a file away, and a group
// only to one of the process's own.
void TakeOverOwner(int fd, const struct stat& old) {
    if (fchown(fd, old.st_uid, old.st_gid) != 0) {
        if (fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
            // Keeps the process's own group; nothing more can be done.
        }
    }
}

void WriteThroughTemporaryFile(int folderFd, const std::string& target, const ContentWriter& writeContent,
                               const struct stat* old) {
    const EndSignalsHeld held;
    const TemporaryFile temporary = CreateTemporaryFile(folderFd, target);
    const FileDescriptor file(temporary.fd);
    try {
        // The old mode at once, so that the content is never readable by
        // more people than the old file's (a mode that cannot be set fails
        // the write, the old file stays); set-id bits are not carried over,
        // since the content is new. The owner only once it is written, so
        // that a leftover of a killed writer is still its own.
        if (old != nullptr && fchmod(file.get(), old->st_mode & 0777) != 0) ThrowSystemError(errno);
        writeContent(file.get());
        if (old != nullptr) TakeOverOwner(file.get(), *old);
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

// The folder part of `path` (ending in "/", "./" for none) and its last name.
std::pair<std::string, std::string> SplitPath(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {"./", path};
    return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

// Where the chain of links at `path` ends: the first name that is no link
// or does not exist. Relative links are taken from the folder of theirs.
std::string FollowLinks(std::string path) {
    for (int hops = 0;; ++hops) {
        struct stat info {};
        if (lstat(path.c_str(), &info) != 0) {
            if (errno == ENOENT) return path;
            ThrowSystemError(errno);
        }
        if (!S_ISLNK(info.st_mode)) return path;
        if (hops == 40) ThrowSystemError(ELOOP);
        std::string target(PATH_MAX, '\0');
        const ssize_t length = readlink(path.c_str(), target.data(), target.size());
        if (length < 0) ThrowSystemError(errno);
        if (length == 0) ThrowSystemError(ENOENT);
        if (static_cast<std::size_t>(length) == target.size()) ThrowSystemError(ENAMETOOLONG);
        target.resize(static_cast<std::size_t>(length));
        path = target.front() == '/' ? target : SplitPath(path).first + target;
    }
}

// Standard output or error named by a path (/dev/stdout, /proc/self/fd/1)
// is written through the descriptor itself: a socket cannot be opened by
// name, and a file opened for appending is appended to. False when `named`
// is neither.
bool WroteToStandardStream(const struct stat& named, const ContentWriter& writeContent) {
    for (const int standard : {STDOUT_FILENO, STDERR_FILENO}) {
        struct stat open {};
        if (fstat(standard, &open) == 0 && SameFile(open, named)) {
            writeContent(standard);
            return true;
        }
    }
    return false;
}

// Writes into a file that is not replaced: a character device, FIFO or socket.
void WriteInto(const std::string& path, const ContentWriter& writeContent) {
    // No O_CREAT and no O_TRUNC: the node is written, never made or cut.
    // A FIFO waits here for its reader, as a shell's ">" does.
    const FileDescriptor file(open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC));
    if (file.get() < 0) ThrowSystemError(errno);
    struct stat opened {};
    if (fstat(file.get(), &opened) != 0) ThrowSystemError(errno);
    if (S_ISREG(opened.st_mode) || S_ISDIR(opened.st_mode) || S_ISBLK(opened.st_mode)) {
        throw std::runtime_error("it was replaced while it was opened");
    }
    writeContent(file.get());
}

}  // namespace

bool IsTemporaryNameOf(std::string_view entry, std::string_view target) {
    const std::string_view stem = Stem(target);
    const std::size_t prefix = 1 + stem.size() + kMarker.size();
    if (entry.size() != prefix + kRandomLetters || entry[0] != '.') return false;
    if (entry.substr(1, stem.size()) != stem || entry.substr(1 + stem.size(), kMarker.size()) != kMarker) return false;
    for (const char c : entry.substr(prefix)) {
        if (!IsBase64UrlLetter(c)) return false;
    }
    return true;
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
        // Nothing written and no reason given: trying again would spin.
        if (written == 0) ThrowSystemError(EIO);
        next += written;
        left -= static_cast<std::size_t>(written);
    }
}

void ReplaceFileSafely(int folderFd, std::string_view name, const ContentWriter& writeContent) {
    if (name.empty() || name.find('/') != std::string_view::npos || name.find('\0') != std::string_view::npos) {
        ThrowSystemError(EINVAL);
    }
    const std::string target(name);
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
    RemoveLeftovers(folderFd, ListTemporaryNames(folderFd, target));
    WriteThroughTemporaryFile(folderFd, target, writeContent, keepAttributes ? &old : nullptr);
}

void WriteOutputFile(const std::string& path, std::string_view content) {
    WriteOutputFile(path, [content](int fd) { WriteAll(fd, content); });
}

void WriteOutputFile(const std::string& path, const ContentWriter& writeContent) {
    if (path.empty()) ThrowSystemError(ENOENT);
    if (path.find('\0') != std::string::npos) ThrowSystemError(EINVAL);
    struct stat info {};
    const bool exists = stat(path.c_str(), &info) == 0;
    if (!exists && errno != ENOENT) ThrowSystemError(errno);
    if (exists) {
        if (S_ISDIR(info.st_mode)) throw std::runtime_error("it is not a regular file");
        if (S_ISBLK(info.st_mode)) throw std::runtime_error("it is a block device");
        struct stat link {};
        const bool throughLink = lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode);
        if ((throughLink || !S_ISREG(info.st_mode)) && WroteToStandardStream(info, writeContent)) return;
        if (!S_ISREG(info.st_mode)) {
            WriteInto(path, writeContent);
            return;
        }
    }
    // A regular file or none: replaced where the links lead, links kept.
    const auto [folder, name] = SplitPath(FollowLinks(path));
    if (name.empty()) ThrowSystemError(EISDIR);
    const FileDescriptor folderFd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folderFd.get() < 0) ThrowSystemError(errno);
    ReplaceFileSafely(folderFd.get(), name, writeContent);
}

}  // namespace tavrix
