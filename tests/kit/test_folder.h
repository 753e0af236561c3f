// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tavrix::test {

/// A fresh folder under the system's temporary directory, removed with
/// everything in it when the object goes.
class TestFolder {
public:
    TestFolder();
    ~TestFolder();
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;

    /// The folder, without a trailing "/".
    const std::string& Path() const { return m_Path; }
    /// `name` joined to the folder.
    std::string operator/(std::string_view name) const { return m_Path + "/" + std::string(name); }

    /// Creates or replaces the file `name` (which may hold sub-folders that exist) with `bytes`.
    void Write(std::string_view name, std::string_view bytes) const;
    /// The whole content of `name`; fails the test when it cannot be read.
    std::string Read(std::string_view name) const;
    bool Exists(std::string_view name) const;
    void MakeFolder(std::string_view name) const;
    /// The names of the entries of the folder, or of its sub-folder `name`, sorted.
    std::vector<std::string> Entries(std::string_view name = {}) const;

private:
    std::string m_Path;
};

/// The names of the entries of `folder`, any folder, sorted.
std::vector<std::string> EntriesOf(const std::string& folder);

/// Reads a whole file by path; fails the current test when it cannot.
std::string ReadFile(const std::string& path);

}  // namespace tavrix::test
