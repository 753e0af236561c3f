// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#include "formats/result_file.h"

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "fsutil/safe_replace.h"
#include "log_text.h"

#include "test_folder.h"

namespace tavrix {
namespace {

using test::kOldResult;
using test::TestFolder;
using namespace std::string_literals;

TEST(FormatResult, LineBytes) {
    TagTable table;
    for (int i = 0; i < 3; ++i) table.RecordTagEvent(kInactive, "T1");
    for (int i = 0; i < 12; ++i) table.RecordTagEvent(kAcknowledged, "T1");
    table.RecordTagEvent(kActive, "x;'y");  // written unchanged, no quoting
    table.RecordTagEvent(kActive, "\xe4\0\xff"s);
    EXPECT_EQ(FormatResult(table), "'T1;3;0;12\r\n'x;'y;0;1;0\r\n'\xe4\0\xff;0;1;0\r\n"s);
}

TEST(WriteResultFile, EmptyTableReplacesLongerFileWithNothing) {
    const TestFolder folder;
    folder.Write("Result.skv", "'OLD;1;2;3\r\n'OLDER;4;5;6\r\n");
    WriteResultFile(TagTable{}, folder.Path() + "/");
    EXPECT_EQ(folder.Read("Result.skv"), "");
}

TEST(WriteResultFile, ReplacesEarlierContentExactly) {
    const TestFolder folder;
    folder.Write("Result.skv", std::string(1000, 'x'));
    TagTable table;
    table.RecordTagEvent(kActive, "T7");
    WriteResultFile(table, folder.Path() + "/");
    EXPECT_EQ(folder.Read("Result.skv"), "'T7;0;1;0\r\n");
}

TEST(WriteResultFile, FailureGivesTheReasonAndKeepsTheOldFile) {
    const TestFolder folder;
    TagTable table;
    table.RecordTagEvent(kActive, "T7");

    try {
        WriteResultFile(table, folder.Path() + "/missing/");
        FAIL() << "no error for a folder that does not exist";
    } catch (const std::runtime_error& error) {
        EXPECT_STRNE(error.what(), "");  // the reason; the scan names the path
    }

    folder.MakeFolder("blocked/Result.skv");  // a folder stands where the file would go
    folder.Write("blocked/Result.skv/keep", "kept");
    EXPECT_THROW(WriteResultFile(table, folder.Path() + "/blocked/"), std::runtime_error);
    EXPECT_EQ(folder.Read("blocked/Result.skv/keep"), "kept");
}

// The new file takes the place of the old one in every way it may: its
// permission bits (set-id bits dropped, as the content is new) and, for
// root, its owner and group.
TEST(WriteResultFile, KeepsTheModeOwnerAndGroupOfTheFileItReplaces) {
    const TestFolder folder;
    TagTable table;
    table.RecordTagEvent(kActive, "T7");
    const bool root = geteuid() == 0;
    const struct {
        mode_t mode;
        mode_t kept;
    } cases[] = {{0640, 0640}, {0604, 0604}, {04755, 0755}, {root ? 0444u : 0644u, root ? 0444u : 0644u}};
    for (const auto& c : cases) {
        folder.Write("Result.skv", "'OLD;1;2;3\r\n");
        ASSERT_EQ(chmod((folder / "Result.skv").c_str(), c.mode), 0);
        if (root) {
            ASSERT_EQ(chown((folder / "Result.skv").c_str(), 65534, 65534), 0);
        }
        WriteResultFile(table, folder.Path() + "/");
        struct stat now {};
        ASSERT_EQ(stat((folder / "Result.skv").c_str(), &now), 0);
        EXPECT_EQ(now.st_mode & 07777, c.kept) << std::oct << c.mode;
        if (root) {
            EXPECT_EQ(now.st_uid, 65534u);
            EXPECT_EQ(now.st_gid, 65534u);
        }
        EXPECT_EQ(folder.Read("Result.skv"), "'T7;0;1;0\r\n");
    }
    // A new file gets the mode that the process's mask leaves of rw-rw-rw-.
    std::filesystem::remove(folder / "Result.skv");
    const mode_t mask = umask(0);
    umask(mask);
    WriteResultFile(table, folder.Path() + "/");
    struct stat made {};
    ASSERT_EQ(stat((folder / "Result.skv").c_str(), &made), 0);
    EXPECT_EQ(made.st_mode & 07777, 0666 & ~mask);
    EXPECT_EQ(made.st_uid, geteuid());
}

TEST(WriteResultFile, UnwritableFolderKeepsTheOldFile) {
    if (geteuid() == 0) GTEST_SKIP() << "root writes anywhere";
    const TestFolder folder;
    folder.MakeFolder("ro");
    folder.Write("ro/Result.skv", kOldResult);
    ASSERT_EQ(chmod((folder / "ro").c_str(), 0555), 0);
    TagTable table;
    table.RecordTagEvent(kActive, "T7");
    EXPECT_THROW(WriteResultFile(table, folder.Path() + "/ro/"), std::runtime_error);
    EXPECT_EQ(folder.Read("ro/Result.skv"), kOldResult);
}

// What the writer removes beside the result is only what a killed writer
// left: a name no person types, a regular file of this user's with one
// link, that no live writer holds. A user's own files named like a backup
// of the result stay, whatever they are called.
TEST(WriteResultFile, RemovesOnlyWhatAKilledWriterLeft) {
    const TestFolder folder;
    const std::string ours = ".Result.skv.tavrix-partial.";
    const std::string letters(24, 'a');
    const bool root = geteuid() == 0;
    const std::vector<std::string> users = {
        ".Result.skv.backup", ".Result.skv.2026-1", ".Result.skv.AAAAAA", ".Result.skv.tavrix-partial.",
        ours + std::string(23, 'a'), ours + std::string(25, 'a'), ours + std::string(23, 'a') + ".",
        ".Result.skv.tavrix-partia." + letters + "x", ".Other.skv.tavrix-partial." + letters};
    for (const std::string& name : users) {
        EXPECT_FALSE(IsTemporaryNameOf(name, "Result.skv")) << name;
        folder.Write(name, "precious");
    }
    // Names of ours that are not leftovers: a second link, a FIFO, a folder,
    // and (for root) a file of another user's.
    folder.Write("linked", "precious");
    ASSERT_EQ(link((folder / "linked").c_str(), (folder / (ours + std::string(24, 'L'))).c_str()), 0);
    ASSERT_EQ(mkfifo((folder / (ours + std::string(24, 'F'))).c_str(), 0644), 0);
    folder.MakeFolder(ours + std::string(24, 'D'));
    if (root) {
        folder.Write(ours + std::string(24, 'U'), "another user's");
        ASSERT_EQ(chown((folder / (ours + std::string(24, 'U'))).c_str(), 65534, 65534), 0);
    }
    const std::vector<std::string> before = folder.Entries();

    // A writer killed while it writes leaves its temporary file.
    std::fflush(nullptr);
    const pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        const int folderFd = open(folder.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        try {
            ReplaceFileSafely(folderFd, "Result.skv", [](int fd) {
                WriteAll(fd, "half");
                raise(SIGKILL);
            });
        } catch (...) {
        }
        _exit(3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(writer, &status, 0), writer);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    std::vector<std::string> left;
    for (const std::string& name : folder.Entries()) {
        if (IsTemporaryNameOf(name, "Result.skv") && std::find(before.begin(), before.end(), name) == before.end()) {
            left.push_back(name);
        }
    }
    ASSERT_EQ(left.size(), 1u) << "the killed writer left no temporary file";
    EXPECT_EQ(folder.Read(left.front()), "half");

    TagTable table;
    table.RecordTagEvent(kActive, "T7");
    WriteResultFile(table, folder.Path() + "/");
    std::vector<std::string> expected = before;
    expected.push_back("Result.skv");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(folder.Entries(), expected);
    for (const std::string& name : users) EXPECT_EQ(folder.Read(name), "precious") << name;
    EXPECT_EQ(folder.Read("Result.skv"), "'T7;0;1;0\r\n");
}

}  // namespace
}  // namespace tavrix
