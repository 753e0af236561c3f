// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#include "mounts.h"

#include <cerrno>
#include <cstring>

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace tavrix::test {

// Lets a test mount file systems of its own through the Linux mount calls. PrivateMounts has to
// succeed before MountTmpfs, or the mount would be made in the namespace shared with other
// processes; Unmount then takes a mount away at the end of its scope.
std::string PrivateMounts() {
    if (geteuid() != 0) return "mounting needs root";
    if (unshare(CLONE_NEWNS) != 0) return std::string("no mount namespace: ") + std::strerror(errno);
    // A new namespace inherits shared propagation, through which later mounts would still reach
    // the original one.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        return std::string("cannot make the mounts private: ") + std::strerror(errno);
    }
    return {};
}

std::string MountTmpfs(const std::string& at, const std::string& options) {
    if (mount("tmpfs", at.c_str(), "tmpfs", 0, options.c_str()) != 0) {
        return std::string("cannot mount a tmpfs: ") + std::strerror(errno);
    }
    return {};
}

Unmount::~Unmount() {
    // Detaching works even while files below the mount are still open.
    if (!at.empty()) umount2(at.c_str(), MNT_DETACH);
}

}  // namespace tavrix::test
