// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace tavrix::test {

/// How a forked child ended and what it reported.
struct ChildResult {
    bool exited = false;  ///< ended by _exit(0) after `work` returned
    int signal = 0;       ///< the signal that ended it, or 0
    std::string output;   ///< what `work` returned, or the text of what it threw
    std::string Describe() const;
};

/// Runs `work` in a forked child that is killed by SIGALRM after `timeout`,
/// so that a call that would block for ever fails the test instead of hanging
/// it. The child never returns into the test framework: its result comes back
/// through a pipe. Assertions must be made in the parent on that result.
ChildResult RunInChild(const std::function<std::string()>& work,
                       std::chrono::seconds timeout = std::chrono::seconds(30));

/// The open file descriptors of this process, in increasing order.
std::vector<int> OpenDescriptors();

/// How many file descriptors this process has open.
int OpenDescriptorCount();

/// A field of /proc/self/status in kB ("VmRSS", "VmHWM"); -1 if absent.
long ProcessStatusKb(const char* field);

/// True when the build carries AddressSanitizer, whose shadow memory and
/// quarantine make resident-size figures meaningless.
bool BuiltWithAddressSanitizer();

}  // namespace tavrix::test
