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
Write g_Write = nullptr;
Flock g_Flock = nullptr;
Openat g_Openat = nullptr;
Read g_Read = nullptr;
Pread g_Pread = nullptr;

__attribute__((constructor)) void FindRealFunctions() {
    g_Write = reinterpret_cast<Write>(dlsym(RTLD_NEXT, "write"));
    g_Flock = reinterpret_cast<Flock>(dlsym(RTLD_NEXT, "flock"));
    g_Openat = reinterpret_cast<Openat>(dlsym(RTLD_NEXT, "openat"));
    g_Read = reinterpret_cast<Read>(dlsym(RTLD_NEXT, "read"));
    g_Pread = reinterpret_cast<Pread>(dlsym(RTLD_NEXT, "pread64"));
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
        if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) return 0;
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
