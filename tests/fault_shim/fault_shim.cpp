// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

// Faults for a program run under LD_PRELOAD, chosen by environment variables:
//
//   TAVRIX_SHIM_FAIL_ALLOC_FROM=N   the Nth allocation from main on, and every
//                                   later one, fails (malloc, calloc, realloc,
//                                   the aligned ones; operator new through them)
//   TAVRIX_SHIM_COUNT_TO=FILE       at exit, the number of allocations made
//                                   from main on is written to FILE
//   TAVRIX_SHIM_WRITE_ZERO=1        write on a regular file above descriptor 2
//                                   returns 0, as if nothing could be written
//   TAVRIX_SHIM_FLOCK_BUSY=1        every flock fails with EWOULDBLOCK
//   TAVRIX_SHIM_CREATE_EINTR=1      every openat with O_CREAT fails with EINTR
//   TAVRIX_SHIM_TRUNCATE_AFTER_BLOCK=FILE
//                                   once a read or pread of FILE has given a
//                                   whole block (1 MiB), FILE is cut to 0 bytes
//                                   before the call returns, as a rotation by
//                                   copy and truncate does during a scan
//   TAVRIX_SHIM_STAT_ERRNO=N        stat, lstat and fstatat of a path that ends
//   TAVRIX_SHIM_STAT_PATH=TEXT      in TEXT fail with the error number N;
//   TAVRIX_SHIM_STAT_ONCE=1         with ONCE only the first such call fails
//   TAVRIX_SHIM_FSTAT_PARTIAL_EIO=1 the first fstat of a temporary file of a
//                                   safe replace (".tavrix-partial.") fails
//                                   with EIO
//   TAVRIX_SHIM_FCHMOD_EIO=1        every fchmod fails with EIO
//   TAVRIX_SHIM_ICONV_ERRNO=N       every iconv_open fails with the error number N
//
// Allocations before main (the loader, the libraries' own start) are
// neither counted nor failed: nothing of the program could answer them.
// Nothing here allocates.

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include <dlfcn.h>
#include <fcntl.h>
#include <iconv.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* old, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
}

namespace {

std::atomic<bool> g_Armed{false};
std::atomic<unsigned long> g_Allocations{0};
unsigned long g_FailFrom = 0;  // 0: never

bool EnvSet(const char* name) {
    const char* value = getenv(name);
    return value != nullptr && value[0] == '1';
}

// Counts one allocation; true when it must fail.
bool MustFail() {
    if (!g_Armed.load(std::memory_order_relaxed)) return false;
    const unsigned long index = g_Allocations.fetch_add(1, std::memory_order_relaxed) + 1;
    if (g_FailFrom != 0 && index >= g_FailFrom) {
        errno = ENOMEM;
        return true;
    }
    return false;
}

void WriteCount() {
    const char* path = getenv("TAVRIX_SHIM_COUNT_TO");
    if (path == nullptr) return;
    char digits[32];
    int length = 0;
    unsigned long count = g_Allocations.load();
    char reversed[32];
    do {
        reversed[length++] = static_cast<char>('0' + count % 10);
        count /= 10;
    } while (count != 0);
    for (int i = 0; i < length; ++i) digits[i] = reversed[length - 1 - i];
    const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    if (write(fd, digits, static_cast<std::size_t>(length)) < 0) {
        // nothing to be done
    }
    close(fd);
}

// The real functions, found before main, so that no lookup happens while
// allocations fail.
using Write = ssize_t (*)(int, const void*, std::size_t);
using Flock = int (*)(int, int);
using Openat = int (*)(int, const char*, int, ...);
using Read = ssize_t (*)(int, void*, std::size_t);
using Pread = ssize_t (*)(int, void*, std::size_t, off_t);
using Fstatat = int (*)(int, const char*, struct stat*, int);
using Fstat = int (*)(int, struct stat*);
using Fchmod = int (*)(int, mode_t);
using IconvOpen = iconv_t (*)(const char*, const char*);
Write g_Write = nullptr;
Flock g_Flock = nullptr;
Openat g_Openat = nullptr;
Read g_Read = nullptr;
Pread g_Pread = nullptr;
Fstatat g_Fstatat = nullptr;
Fstat g_Fstat = nullptr;
Fchmod g_Fchmod = nullptr;
IconvOpen g_IconvOpen = nullptr;

__attribute__((constructor)) void FindRealFunctions() {
    g_Write = reinterpret_cast<Write>(dlsym(RTLD_NEXT, "write"));
    g_Flock = reinterpret_cast<Flock>(dlsym(RTLD_NEXT, "flock"));
    g_Openat = reinterpret_cast<Openat>(dlsym(RTLD_NEXT, "openat"));
    g_Read = reinterpret_cast<Read>(dlsym(RTLD_NEXT, "read"));
    g_Pread = reinterpret_cast<Pread>(dlsym(RTLD_NEXT, "pread64"));
    g_Fstatat = reinterpret_cast<Fstatat>(dlsym(RTLD_NEXT, "fstatat"));
    g_Fstat = reinterpret_cast<Fstat>(dlsym(RTLD_NEXT, "fstat"));
    g_Fchmod = reinterpret_cast<Fchmod>(dlsym(RTLD_NEXT, "fchmod"));
    g_IconvOpen = reinterpret_cast<IconvOpen>(dlsym(RTLD_NEXT, "iconv_open"));
}

std::atomic<bool> g_Truncated{false};

// After `got` bytes were read from `fd`: cuts the file TAVRIX_SHIM_TRUNCATE_AFTER_BLOCK
// names, once, if `fd` is that file and the read gave a whole block.
void TruncateAfterBlock(int fd, ssize_t got) {
    const char* path = getenv("TAVRIX_SHIM_TRUNCATE_AFTER_BLOCK");
    if (path == nullptr || got < (ssize_t{1} << 20) || g_Truncated.load()) return;
    struct stat opened {};
    struct stat named {};
    if (fstat(fd, &opened) != 0 || stat(path, &named) != 0) return;
    if (opened.st_dev != named.st_dev || opened.st_ino != named.st_ino) return;
    if (!g_Truncated.exchange(true) && truncate(path, 0) != 0) abort();
}

// The error number of an environment variable, or 0.
int EnvErrno(const char* name) {
    const char* value = getenv(name);
    return value != nullptr ? static_cast<int>(std::strtol(value, nullptr, 10)) : 0;
}

// Whether a stat of `path` must fail (then errno is set).
bool StatMustFail(const char* path) {
    static std::atomic<bool> failedOnce{false};
    const int error = EnvErrno("TAVRIX_SHIM_STAT_ERRNO");
    const char* suffix = getenv("TAVRIX_SHIM_STAT_PATH");
    if (error == 0 || suffix == nullptr || path == nullptr) return false;
    const std::size_t length = std::strlen(path);
    const std::size_t suffixLength = std::strlen(suffix);
    if (length < suffixLength || std::strcmp(path + length - suffixLength, suffix) != 0) return false;
    if (EnvSet("TAVRIX_SHIM_STAT_ONCE") && failedOnce.exchange(true)) return false;
    errno = error;
    return true;
}

using MainFunction = int (*)(int, char**, char**);
MainFunction g_Main = nullptr;

int ArmedMain(int argc, char** argv, char** envp) {
    const char* from = getenv("TAVRIX_SHIM_FAIL_ALLOC_FROM");
    g_FailFrom = from != nullptr ? std::strtoul(from, nullptr, 10) : 0;
    atexit(WriteCount);  // before arming: its own record must not fail
    g_Armed = true;
    return g_Main(argc, argv, envp);
}

}  // namespace

extern "C" {

// The program's start, wrapped so that counting begins at main.
int __libc_start_main(MainFunction main, int argc, char** argv, void (*init)(), void (*fini)(), void (*rtldFini)(),
                      void* stackEnd) {
    using Start = int (*)(MainFunction, int, char**, void (*)(), void (*)(), void (*)(), void*);
    const auto real = reinterpret_cast<Start>(dlsym(RTLD_NEXT, "__libc_start_main"));
    g_Main = main;
    return real(ArmedMain, argc, argv, init, fini, rtldFini, stackEnd);
}

void* malloc(std::size_t size) { return MustFail() ? nullptr : __libc_malloc(size); }
void* calloc(std::size_t count, std::size_t size) { return MustFail() ? nullptr : __libc_calloc(count, size); }
void* realloc(void* old, std::size_t size) { return MustFail() ? nullptr : __libc_realloc(old, size); }
void* memalign(std::size_t alignment, std::size_t size) {
    return MustFail() ? nullptr : __libc_memalign(alignment, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size) {
    return MustFail() ? nullptr : __libc_memalign(alignment, size);
}
int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
    if (MustFail()) return ENOMEM;
    void* memory = __libc_memalign(alignment, size);
    if (memory == nullptr) return ENOMEM;
    *out = memory;
    return 0;
}

ssize_t write(int fd, const void* bytes, std::size_t count) {
    if (fd > 2 && count > 0 && EnvSet("TAVRIX_SHIM_WRITE_ZERO")) {
        struct stat info {};
        if (g_Fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) return 0;
    }
    return g_Write(fd, bytes, count);
}

ssize_t read(int fd, void* bytes, std::size_t count) {
    const ssize_t got = g_Read(fd, bytes, count);
    TruncateAfterBlock(fd, got);
    return got;
}

ssize_t pread64(int fd, void* bytes, std::size_t count, off_t at) {
    const ssize_t got = g_Pread(fd, bytes, count, at);
    TruncateAfterBlock(fd, got);
    return got;
}
ssize_t pread(int fd, void* bytes, std::size_t count, off_t at) { return pread64(fd, bytes, count, at); }

int fstatat(int folderFd, const char* path, struct stat* info, int flags) {
    if (StatMustFail(path)) return -1;
    return g_Fstatat(folderFd, path, info, flags);
}
// On x86_64 struct stat64 is struct stat.
int fstatat64(int folderFd, const char* path, struct stat64* info, int flags) {
    return fstatat(folderFd, path, reinterpret_cast<struct stat*>(info), flags);
}
int stat(const char* path, struct stat* info) { return fstatat(AT_FDCWD, path, info, 0); }
int stat64(const char* path, struct stat64* info) { return fstatat64(AT_FDCWD, path, info, 0); }
int lstat(const char* path, struct stat* info) { return fstatat(AT_FDCWD, path, info, AT_SYMLINK_NOFOLLOW); }
int lstat64(const char* path, struct stat64* info) { return fstatat64(AT_FDCWD, path, info, AT_SYMLINK_NOFOLLOW); }

int fstat(int fd, struct stat* info) {
    static std::atomic<bool> failedOnce{false};
    if (EnvSet("TAVRIX_SHIM_FSTAT_PARTIAL_EIO") && !failedOnce.load()) {
        char link[64];
        char target[4096];
        std::strcpy(link, "/proc/self/fd/");
        char digits[16];
        int length = 0;
        for (int rest = fd; length == 0 || rest != 0; rest /= 10) digits[length++] = static_cast<char>('0' + rest % 10);
        char* out = link + std::strlen(link);
        while (length > 0) *out++ = digits[--length];
        *out = '\0';
        const ssize_t size = readlink(link, target, sizeof target - 1);
        if (size > 0) {
            target[size] = '\0';
            if (std::strstr(target, ".tavrix-partial.") != nullptr && !failedOnce.exchange(true)) {
                errno = EIO;
                return -1;
            }
        }
    }
    return g_Fstat(fd, info);
}
int fstat64(int fd, struct stat64* info) { return fstat(fd, reinterpret_cast<struct stat*>(info)); }

int fchmod(int fd, mode_t mode) {
    if (EnvSet("TAVRIX_SHIM_FCHMOD_EIO")) {
        errno = EIO;
        return -1;
    }
    return g_Fchmod(fd, mode);
}

iconv_t iconv_open(const char* to, const char* from) {
    if (const int error = EnvErrno("TAVRIX_SHIM_ICONV_ERRNO"); error != 0) {
        errno = error;
        return reinterpret_cast<iconv_t>(-1);
    }
    return g_IconvOpen(to, from);
}

int flock(int fd, int operation) {
    if (EnvSet("TAVRIX_SHIM_FLOCK_BUSY")) {
        errno = EWOULDBLOCK;
        return -1;
    }
    return g_Flock(fd, operation);
}

int openat(int folderFd, const char* path, int flags, ...) {
    mode_t mode = 0;
    if ((flags & (O_CREAT | O_TMPFILE)) != 0) {
        va_list args;
        va_start(args, flags);
        mode = static_cast<mode_t>(va_arg(args, int));
        va_end(args);
        if ((flags & O_CREAT) != 0 && EnvSet("TAVRIX_SHIM_CREATE_EINTR")) {
            errno = EINTR;
            return -1;
        }
    }
    return g_Openat(folderFd, path, flags, mode);
}
int openat64(int folderFd, const char* path, int flags, ...) {
    mode_t mode = 0;
    if ((flags & (O_CREAT | O_TMPFILE)) != 0) {
        va_list args;
        va_start(args, flags);
        mode = static_cast<mode_t>(va_arg(args, int));
        va_end(args);
    }
    return openat(folderFd, path, flags, mode);
}

}  // extern "C"
