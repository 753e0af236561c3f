// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#include "child_process.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tavrix::test {

// Runs work in a forked process, carries its text back through a pipe, and reads this process's
// own figures from /proc/self. The parent reads the pipe to its end before it waits for the child,
// so text larger than the pipe's buffer cannot leave the two waiting on each other. The wait
// status then tells a normal return from an exception or a fatal signal.
std::string ChildResult::Describe() const {
    if (exited) return "exited: " + output;
    if (signal != 0) return std::string("killed by ") + strsignal(signal) + (signal == SIGALRM ? " (timed out)" : "");
    return "failed: " + output;
}

namespace {

// One write may take only part of the text, so this loops; on an error it gives up silently and
// the reader gets a shorter text.
void WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t put = write(fd, text.data() + done, text.size() - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return;
        done += static_cast<std::size_t>(put);
    }
}

}  // namespace

ChildResult RunInChild(const std::function<std::string()>& work, std::chrono::seconds timeout) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) throw std::runtime_error("pipe failed");
    // Anything buffered now would otherwise be printed twice.
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        close(pipeFds[0]);
        // A SIGALRM handler or ignore setting inherited through fork would keep the alarm from
        // killing the child.
        signal(SIGALRM, SIG_DFL);
        alarm(static_cast<unsigned>(timeout.count()));
        int code = 0;
        std::string output;
        try {
            output = work();
        } catch (const std::exception& error) {
            output = std::string("threw: ") + error.what();
            // Nonzero leaves `exited` false with `signal` 0, so Describe gives "failed: threw:
            // ...".
            code = 3;
        }
        WriteAll(pipeFds[1], output);
        close(pipeFds[1]);
        // Skips exit handlers and static destructors, which the child copied from the parent.
        _exit(code);
    }
    // While the parent held this write end, its read below would never see end of file.
    close(pipeFds[1]);
    ChildResult result;
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(pipeFds[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        result.output.append(buffer, static_cast<std::size_t>(got));
    }
    close(pipeFds[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) {
        result.exited = WEXITSTATUS(status) == 0;
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
    return result;
}

std::vector<int> OpenDescriptors() {
    std::vector<int> descriptors;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        descriptors.push_back(std::stoi(entry.path().filename()));
    }
    // The listing's own descriptor is closed by now; leave it out.
    std::sort(descriptors.begin(), descriptors.end());
    descriptors.erase(std::remove_if(descriptors.begin(), descriptors.end(),
                                     [](int fd) { return fcntl(fd, F_GETFD) == -1; }),
                      descriptors.end());
    return descriptors;
}

int OpenDescriptorCount() { return static_cast<int>(OpenDescriptors().size()); }

long ProcessStatusKb(const char* field) {
    std::ifstream status("/proc/self/status");
    const std::string prefix = std::string(field) + ":";
    for (std::string line; std::getline(status, line);) {
        // For "VmRSS:  1234 kB", stol skips the blanks and stops at the unit, giving 1234.
        if (line.rfind(prefix, 0) == 0) return std::stol(line.substr(prefix.size()));
    }
    return -1;
}

// GCC defines the macro, Clang answers through __has_feature; the nested #if spares compilers that
// lack the latter from parsing it.
bool BuiltWithAddressSanitizer() {
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#else
    return false;
#endif
#else
    return false;
#endif
}

}  // namespace tavrix::test
