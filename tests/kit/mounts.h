// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#pragma once

#include <string>

namespace tavrix::test {

/// Gives the calling process a mount namespace of its own with private
/// mounts, so that its mounts go with it however it ends. Returns why the
/// machine does not allow it (not root, no namespaces), else the empty text.
std::string PrivateMounts();

/// Mounts a tmpfs with `options` at `at`; returns why it failed, else the empty text.
std::string MountTmpfs(const std::string& at, const std::string& options);

/// A mount that goes when the object goes, before its folder is removed.
struct Unmount {
    std::string at;
    ~Unmount();
};

}  // namespace tavrix::test
