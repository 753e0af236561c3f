// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

// Real faults of the disk and the folder, not simulated ones: a file system
// image whose own disk is full, a read-only mount, a link switched by another
// user's process while root scans, a folder swapped during a scan, and a path
// longer than the system allows for a whole path. The mounts need root and a
// kernel that lets this process mount (loop devices for the image); where it
// does not, the test says why it skipped. Each mounting test runs in a mount
// namespace of its own, so that its mounts go with the test process however
// it ends.

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "front_ends.h"
#include "log_text.h"
#include "mounts.h"
#include "scan_in_child.h"
#include "formats/result_file.h"
#include "test_folder.h"

extern char** environ;

namespace tavrix {
namespace {

using test::ChildScan;
using test::ChildScanHooks;
using test::EntriesOf;
using test::EventLine;
using test::kOldResult;
using test::MountTmpfs;
using test::PrivateMounts;
using test::ScanInChild;
using test::TestFolder;
using test::Unmount;
using Names = std::vector<std::string>;

// A failed scan whose error names `path` and one of `reasons`.
void ExpectFailed(const ChildScan& scan, const std::string& path, const std::vector<std::string>& reasons) {
    ASSERT_TRUE(scan.child.exited) << scan.child.Describe();
    EXPECT_EQ(scan.outcome, ScanOutcome::Failed) << scan.last;
    EXPECT_NE(scan.last.find("\"" + path + "\""), std::string::npos) << scan.last;
    EXPECT_TRUE(std::any_of(reasons.begin(), reasons.end(),
                            [&](const std::string& reason) { return scan.last.find(reason) != std::string::npos; }))
        << scan.last;
    EXPECT_EQ(scan.descriptorsAfter, scan.descriptorsBefore);
}

// Runs a program quietly; returns its exit status, or -1 when it cannot start.
int RunProgram(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Writes zero bytes into `path` until the file system holding it is full.
void FillUp(const std::string& path) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    const std::string zeros(1 << 16, '\0');
    for (;;) {
        const ssize_t written = write(fd, zeros.data(), zeros.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) break;
    }
    const int error = errno;
    close(fd);
    ASSERT_EQ(error, ENOSPC);
}

// Drops the page cache, so that what is read next comes from the disk. False
// where the kernel does not allow it.
bool DropCaches() {
    sync();
    std::ofstream drop("/proc/sys/vm/drop_caches");
    drop << "3\n";
    drop.flush();
    return static_cast<bool>(drop);
}

// ---------------------------------------------------------------------------
// An ext4 image in a small tmpfs, mounted through a loop device. The image
// takes the data into its page cache without complaint; only when it is
// flushed does the loop device find no room in the tmpfs. The flush of the
// new result must fail the scan, before the rename, so that the old result
// is still what the disk holds.

TEST(FullDisk, FlushThatFailsKeepsTheOldResultOnDisk) {
    const std::string why = PrivateMounts();
    if (!why.empty()) GTEST_SKIP() << why;
    if (RunProgram({"mkfs.ext4", "-V"}) != 0) GTEST_SKIP() << "mkfs.ext4 is missing (e2fsprogs)";
    const TestFolder place;
    place.MakeFolder("store");
    place.MakeFolder("disk");
    const std::string store = place / "store";
    const std::string disk = place / "disk";
    const std::string mounted = MountTmpfs(store, "size=24m");
    if (!mounted.empty()) GTEST_SKIP() << mounted;
    const Unmount storeGoes{store};
    const std::string image = store + "/image";
    {
        const int fd = open(image.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, off_t{256} << 20), 0);  // sparse: far larger than its tmpfs
        close(fd);
    }
    ASSERT_EQ(RunProgram({"mkfs.ext4", "-q", "-F", "-E", "nodiscard,lazy_itable_init=1,lazy_journal_init=1", image}),
              0);
    // noinit_itable: the kernel must not fill the tmpfs with inode tables of its own.
    if (RunProgram({"mount", "-o", "loop,noinit_itable", image, disk}) != 0) {
        GTEST_SKIP() << "cannot mount an image through a loop device here";
    }
    const Unmount diskGoes{disk};

    // 20,000 tags of some 200 bytes: a result of 4 MB, which the image takes
    // into its cache, and which the full tmpfs cannot take.
    std::string log;
    for (int i = 0; i < 20000; ++i) log += EventLine("Active", "T" + std::to_string(i) + std::string(190, 'x'));
    place.Write("disk/a.log", log);
    place.Write("disk/Result.skv", kOldResult);
    sync();
    FillUp(store + "/filler");

    const ChildScan scan = ScanInChild(disk);

    ExpectFailed(scan, disk + "/Result.skv", {"No space left on device", "Input/output error"});
    EXPECT_EQ(place.Read("disk/Result.skv"), kOldResult);
    EXPECT_EQ(EntriesOf(disk), (Names{"Result.skv", "a.log", "lost+found"}));
    if (!DropCaches()) GTEST_SKIP() << "cannot drop the page cache to read the old result back from the image";
    EXPECT_EQ(place.Read("disk/Result.skv"), kOldResult) << "the old result is gone from the disk";
}

// ---------------------------------------------------------------------------
// A read-only file system: the system's reason, whether or not an earlier
// result stands there.

class ReadOnlyMountTest : public testing::TestWithParam<bool> {};

TEST_P(ReadOnlyMountTest, GivesTheSystemsReasonAndKeepsTheOldResult) {
    const bool withOldResult = GetParam();
    const std::string why = PrivateMounts();
    if (!why.empty()) GTEST_SKIP() << why;
    const TestFolder place;
    place.MakeFolder("ro");
    const std::string ro = place / "ro";
    const std::string mounted = MountTmpfs(ro, "size=4m");
    if (!mounted.empty()) GTEST_SKIP() << mounted;
    const Unmount goes{ro};
    place.Write("ro/a.log", EventLine("Active", "t1"));
    if (withOldResult) place.Write("ro/Result.skv", kOldResult);
    ASSERT_EQ(mount(nullptr, ro.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0) << std::strerror(errno);

    const ChildScan scan = ScanInChild(ro);

    ExpectFailed(scan, ro + "/Result.skv", {"Read-only file system"});
    if (withOldResult) {
        EXPECT_EQ(place.Read("ro/Result.skv"), kOldResult);
    } else {
        EXPECT_FALSE(place.Exists("ro/Result.skv"));
    }
}

INSTANTIATE_TEST_SUITE_P(Results, ReadOnlyMountTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "OldResultThere" : "NoResultYet");
                         });

// ---------------------------------------------------------------------------
// Another user who may write the scanned folder switches "Result.skv", as
// fast as it can, between a link to a file of root's, a FIFO, a device node
// and a link to an entry "x" that is itself switched between a regular file
// and a FIFO, while root scans the folder over and over. Every scan either
// finishes (its result then replaced whatever stood there) or fails because
// something other than a regular file stood there; root's file, the device
// and "x" are never written or replaced.

TEST(SwitchedLink, NeverLetsAScanWriteOutsideTheFolder) {
    const TestFolder folder;
    const TestFolder outside;
    outside.Write("precious", "root's own\n");
    ASSERT_EQ(chmod(outside.Path().c_str(), 0700), 0);
    const bool root = geteuid() == 0;
    // A harmless device (the node of /dev/null) for the other user to link to.
    const bool device = root && mknod((outside / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    struct stat precious {};
    struct stat null {};
    ASSERT_EQ(lstat((outside / "precious").c_str(), &precious), 0);
    if (device) {
        ASSERT_EQ(lstat((outside / "null").c_str(), &null), 0);
    }
    folder.Write("a.log", EventLine("Active", "t1"));
    ASSERT_EQ(chmod(folder.Path().c_str(), 0777), 0);

    std::fflush(nullptr);
    const pid_t racer = fork();
    ASSERT_GE(racer, 0);
    if (racer == 0) {
        if (root && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
        if (chdir(folder.Path().c_str()) != 0) _exit(4);
        const std::string target = outside / "precious";
        const std::string nullNode = outside / "null";
        for (unsigned round = 0;; ++round) {
            switch (round % 4) {
                // A step that fails (the name still taken) only leaves this
                // round's entry as it was; the next round tries again.
                case 0: static_cast<void>(symlink(target.c_str(), "new") == 0); break;
                case 1: mkfifo("new", 0644); break;
                case 2:
                    if (!device || link(nullNode.c_str(), "new") != 0) static_cast<void>(symlink("x", "new") == 0);
                    break;
                case 3: static_cast<void>(symlink("x", "new") == 0); break;
            }
            rename("new", "Result.skv");
            if (round % 2 == 0) {
                const int fd = open("x.new", O_WRONLY | O_CREAT | O_TRUNC, 0644);
                if (fd >= 0) {
                    if (write(fd, "racer", 5) != 5) _exit(5);
                    close(fd);
                }
            } else {
                mkfifo("x.new", 0644);
            }
            rename("x.new", "x");
        }
    }

    int finished = 0;
    int refused = 0;
    std::vector<std::string> others;
    for (int scan = 0; scan < 3000 && (finished < 20 || refused < 20); ++scan) {
        test::RecordingFrontEnd window(folder.Path());
        TagTable table;
        const ScanSummary summary = test::ScanAndStore(window, table);
        if (summary.outcome == ScanOutcome::Finished) {
            ++finished;
        } else if (summary.error && summary.error->reason == "it is not a regular file") {
            ++refused;
        } else {
            others.push_back(window.Last());
        }
    }
    kill(racer, SIGKILL);
    waitpid(racer, nullptr, 0);

    EXPECT_GT(finished, 0);
    EXPECT_GT(refused, 0);
    EXPECT_TRUE(others.empty()) << others.size() << " scans ended otherwise, first: " << others.front();
    EXPECT_EQ(outside.Read("precious"), "root's own\n");
    struct stat now {};
    ASSERT_EQ(lstat((outside / "precious").c_str(), &now), 0);
    EXPECT_EQ(now.st_ino, precious.st_ino);
    if (device) {
        ASSERT_EQ(lstat((outside / "null").c_str(), &now), 0);
        EXPECT_TRUE(S_ISCHR(now.st_mode));
        EXPECT_EQ(now.st_ino, null.st_ino);
    }
    EXPECT_EQ(EntriesOf(outside.Path()), device ? (Names{"null", "precious"}) : Names{"precious"});
    // "x" holds the racer's bytes whenever it is a regular file.
    struct stat x {};
    if (lstat((folder / "x").c_str(), &x) == 0 && S_ISREG(x.st_mode)) {
        EXPECT_EQ(folder.Read("x"), "racer");
    }
    std::cout << finished << " scans finished, " << refused << " refused a FIFO or device"
              << (device ? "" : " (no device node: not root)") << "\n";
}

// ---------------------------------------------------------------------------
// The folder is opened once: renamed, and another put in its place, while
// the scan runs, the scan reads on in the folder it opened and writes its
// result there.

TEST(SwappedFolder, ScanStaysWithTheFolderItOpened) {
    const TestFolder place;
    place.MakeFolder("logs");
    place.Write("logs/a.log", EventLine("Active", "first"));
    place.Write("logs/b.log", EventLine("Active", "second"));
    ChildScanHooks hooks;
    hooks.onFileName = [&](std::string_view name) {
        if (name != "b.log") return;
        std::filesystem::rename(place / "logs", place / "logs.old");
        place.MakeFolder("logs");
        place.Write("logs/b.log", EventLine("Active", "impostor"));
    };

    const ChildScan scan = ScanInChild(place / "logs", hooks);

    ASSERT_TRUE(scan.child.exited) << scan.child.Describe();
    EXPECT_EQ(scan.last, "finished");
    EXPECT_EQ(place.Read("logs.old/Result.skv"), "'FIRST;0;1;0\r\n'SECOND;0;1;0\r\n");
    EXPECT_FALSE(place.Exists("logs/Result.skv"));
}

// ---------------------------------------------------------------------------
// A folder whose path is just short enough to be opened, holding logs whose
// paths are far longer than PATH_MAX: everything that can be listed is read,
// and the result written beside them.

// Removes the tree `name` under the folder `parentFd` through descriptors,
// as no path of its deepest entries can be named whole.
void RemoveTree(int parentFd, const std::string& name) {
    const int fd = openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        Names entries;
        if (DIR* dir = fdopendir(dup(fd))) {
            while (const dirent* entry = readdir(dir)) {
                const std::string entryName = entry->d_name;
                if (entryName != "." && entryName != "..") entries.push_back(entryName);
            }
            closedir(dir);
        }
        for (const std::string& entry : entries) {
            if (unlinkat(fd, entry.c_str(), 0) != 0) RemoveTree(fd, entry);
        }
        close(fd);
    }
    unlinkat(parentFd, name.c_str(), AT_REMOVEDIR);
}

TEST(LongPath, LogsPastThePathLimitAreReadAndTheResultWritten) {
    const TestFolder place;
    // Deeper than a path may be in one piece, less the room for the logs' names.
    constexpr std::size_t kFolderPath = PATH_MAX - 64;
    Names components;
    std::string deep = place.Path();
    while (deep.size() < kFolderPath) {
        components.emplace_back(std::min<std::size_t>(200, kFolderPath - deep.size() - 1), 'd');
        deep += "/" + components.back();
    }
    int fd = open(place.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    for (const std::string& component : components) {
        ASSERT_EQ(mkdirat(fd, component.c_str(), 0755), 0) << std::strerror(errno);
        const int next = openat(fd, component.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        close(fd);
        ASSERT_GE(next, 0);
        fd = next;
    }
    ASSERT_GE(deep.size(), 4000u);
    const std::string logName = std::string(120, 'l') + ".log";
    ASSERT_GT(deep.size() + 1 + logName.size(), static_cast<std::size_t>(PATH_MAX));
    const auto writeAt = [&](const std::string& name, const std::string& bytes) {
        const int file = openat(fd, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(file, 0);
        ASSERT_EQ(write(file, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        close(file);
    };
    writeAt(logName, EventLine("Active", "deep"));
    writeAt("Result.skv", kOldResult);

    const ChildScan scan = ScanInChild(deep);

    std::string result(64, '\0');
    const int file = openat(fd, "Result.skv", O_RDONLY | O_CLOEXEC);
    const ssize_t got = file >= 0 ? read(file, result.data(), result.size()) : -1;
    if (file >= 0) close(file);
    close(fd);
    const int top = open(place.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    RemoveTree(top, components.front());
    close(top);

    ASSERT_TRUE(scan.child.exited) << scan.child.Describe();
    EXPECT_EQ(scan.last, "finished") << deep.size() << "-byte folder";
    EXPECT_EQ(scan.filesShown, Names{logName});
    ASSERT_GE(got, 0);
    result.resize(static_cast<std::size_t>(got));
    EXPECT_EQ(result, "'DEEP;0;1;0\r\n");
}

}  // namespace
}  // namespace tavrix
