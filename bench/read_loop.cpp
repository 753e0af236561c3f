// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

// The reference for the scan's reading: read() of every *.log file of a
// folder, in name order, into a 1 MiB buffer that starts a page, doing
// nothing with the bytes. Prints "seconds=... bytes=...".
//
//   read_loop FOLDER [--offset N]
//
// --offset N starts the buffer N bytes into its page instead (16 is where
// new char[] puts it), to show what a misplaced buffer costs.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 2 && !(argc == 4 && std::string_view(argv[2]) == "--offset")) {
        std::fprintf(stderr, "usage: read_loop FOLDER [--offset N]\n");
        return 2;
    }
    const std::size_t offset = argc == 4 ? std::strtoul(argv[3], nullptr, 10) : 0;
    constexpr std::size_t kBlock = std::size_t{1} << 20;
    char* const page = static_cast<char*>(::operator new(kBlock + 4096, std::align_val_t(4096)));
    char* const buffer = page + offset % 4096;

    std::vector<std::string> paths;
    for (const auto& entry : std::filesystem::directory_iterator(argv[1])) {
        if (entry.path().extension() == ".log") paths.push_back(entry.path());
    }
    std::sort(paths.begin(), paths.end());

    const auto start = std::chrono::steady_clock::now();
    unsigned long long bytes = 0;
    for (const std::string& path : paths) {
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            std::perror(path.c_str());
            return 1;
        }
        for (;;) {
            const ssize_t got = read(fd, buffer, kBlock);
            if (got < 0) {
                std::perror(path.c_str());
                return 1;
            }
            if (got == 0) break;
            bytes += static_cast<unsigned long long>(got);
        }
        close(fd);
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    std::printf("seconds=%.6f bytes=%llu\n", elapsed.count(), bytes);
    ::operator delete(page, std::align_val_t(4096));
    return 0;
}
