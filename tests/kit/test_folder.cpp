// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#include "test_folder.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <algorithm>
#include <stdexcept>

#include <gtest/gtest.h>

namespace tavrix::test {

// Gives a test its own scratch folder and the means to fill, read and list it. The constructor
// creates the folder and keeps its path, the methods resolve names against that path, and the
// destructor deletes the tree. Read and Entries hand over to the free functions, which take any
// path.
TestFolder::TestFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tavrix-test-XXXXXX").string();
    // mkdtemp replaces the six X's in place, so afterwards the pattern holds the real name.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    m_Path = pattern;
}

TestFolder::~TestFolder() {
    namespace fs = std::filesystem;
    // Errors are collected and dropped, because an exception leaving a destructor would end the
    // test program.
    std::error_code ignored;
    // Tests may have taken rights away; give them back so that removal works.
    fs::permissions(m_Path, fs::perms::owner_all, fs::perm_options::add, ignored);
    // A folder is visited before its content: its rights are restored before the next increment
    // opens it.
    for (fs::recursive_directory_iterator it(m_Path, ignored), end; it != end; it.increment(ignored)) {
        // Changing permissions follows links, so links are skipped to leave their targets alone.
        if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        }
    }
    fs::remove_all(m_Path, ignored);
}

void TestFolder::Write(std::string_view name, std::string_view bytes) const {
    std::ofstream out(*this / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write test file " + *this / name);
}

std::string TestFolder::Read(std::string_view name) const { return ReadFile(*this / name); }

bool TestFolder::Exists(std::string_view name) const {
    // The link itself is examined, not its target, so a dangling link counts as existing.
    return std::filesystem::exists(std::filesystem::symlink_status(*this / name));
}

void TestFolder::MakeFolder(std::string_view name) const { std::filesystem::create_directories(*this / name); }

std::vector<std::string> TestFolder::Entries(std::string_view name) const {
    return EntriesOf(name.empty() ? m_Path : *this / name);
}

std::vector<std::string> EntriesOf(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    // Directory iteration has no specified order; sorting lets tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A failed open marks the test as failed but execution goes on, and the result is an empty
    // string.
    EXPECT_TRUE(in.is_open()) << "cannot read " << path;
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

}  // namespace tavrix::test
