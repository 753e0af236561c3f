// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

// Scans of folders that hold things other than plain log files, or that other
// programs change while the scan runs. Every scan runs in a forked child with a
// timeout, so a scan that would block on a FIFO or read a device for ever
// fails the test instead of hanging the suite.

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "log_text.h"
#include "scan_in_child.h"
#include "test_folder.h"

namespace tavrix {
namespace {

using test::ChildScan;
using test::ChildScanHooks;
using test::EventLine;
using test::kOldResult;
using test::ScanInChild;
using test::TestFolder;
using Names = std::vector<std::string>;


void MakeSocket(const std::string& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), sizeof address.sun_path) << path;
    path.copy(address.sun_path, path.size());
    ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << path;
    close(fd);  // the socket file stays behind
}

void MakeFifo(const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0644), 0) << path; }

void MakeLink(const std::string& target, const std::string& path) {
    ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0) << path;
}

// A finished scan, the window restored, and no descriptor left open.
void ExpectFinished(const ChildScan& scan) {
    ASSERT_TRUE(scan.child.exited) << scan.child.Describe();
    EXPECT_EQ(scan.outcome, ScanOutcome::Finished) << scan.last;
    EXPECT_EQ(scan.last, "finished");
    EXPECT_EQ(scan.descriptorsAfter, scan.descriptorsBefore);
}

// A failed scan whose error names `path` and the system's `reason`.
void ExpectFailed(const ChildScan& scan, const std::string& path, const std::string& reason) {
    ASSERT_TRUE(scan.child.exited) << scan.child.Describe();
    EXPECT_EQ(scan.outcome, ScanOutcome::Failed);
    EXPECT_EQ(scan.last.rfind("error ", 0), 0u) << scan.last;
    EXPECT_NE(scan.last.find("\"" + path + "\""), std::string::npos) << scan.last;
    EXPECT_NE(scan.last.find(reason), std::string::npos) << scan.last;
    EXPECT_EQ(scan.descriptorsAfter, scan.descriptorsBefore);
}

// ---------------------------------------------------------------------------
// Entries named *.log that are no regular file are never opened.

struct EntryCase {
    const char* name;
    std::function<void(const TestFolder&)> make;
};

void PrintTo(const EntryCase& c, std::ostream* os) { *os << c.name; }

class HostileEntryTest : public testing::TestWithParam<EntryCase> {};

TEST_P(HostileEntryTest, IsSkippedWithoutBlocking) {
    const TestFolder folder;
    folder.Write("m.log", EventLine("Active", "t1") + EventLine("Inactive", "t2"));
    folder.Write("Result.skv", kOldResult);
    GetParam().make(folder);

    const ChildScan scan = ScanInChild(folder.Path(), {}, std::chrono::seconds(10));

    ExpectFinished(scan);
    EXPECT_EQ(scan.filesShown, Names{"m.log"});
    EXPECT_EQ(folder.Read("Result.skv"), "'T1;0;1;0\r\n'T2;1;0;0\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Entries, HostileEntryTest,
    testing::Values(
        // Opening a FIFO for reading waits for a writer; reading a link to
        // /dev/zero never ends.
        EntryCase{"Fifo", [](const TestFolder& f) { MakeFifo(f / "a.log"); }},
        EntryCase{"LinkToDevZero", [](const TestFolder& f) { MakeLink("/dev/zero", f / "z.log"); }},
        EntryCase{"LinkToFifo", [](const TestFolder& f) {
                      MakeFifo(f / "pipe");
                      MakeLink("pipe", f / "p.log");
                  }},
        EntryCase{"Socket", [](const TestFolder& f) { MakeSocket(f / "s.log"); }},
        EntryCase{"Folder", [](const TestFolder& f) { f.MakeFolder("x.log"); }},
        EntryCase{"LinkToItsOwnFolder", [](const TestFolder& f) { MakeLink(".", f / "here.log"); }},
        EntryCase{"DanglingLink", [](const TestFolder& f) { MakeLink("nowhere.log", f / "d.log"); }},
        EntryCase{"LinkLoop", [](const TestFolder& f) {
                      MakeLink("l2.log", f / "l1.log");
                      MakeLink("l1.log", f / "l2.log");
                  }},
        EntryCase{"LinkToItself", [](const TestFolder& f) { MakeLink("self.log", f / "self.log"); }},
        EntryCase{"AllAtOnce",
                  [](const TestFolder& f) {
                      MakeFifo(f / "a.log");
                      MakeLink("/dev/zero", f / "z.log");
                      MakeSocket(f / "s.log");
                      f.MakeFolder("x.log");
                      MakeLink("nowhere.log", f / "d.log");
                      MakeLink("l2.log", f / "l1.log");
                      MakeLink("l1.log", f / "l2.log");
                  }}),
    [](const testing::TestParamInfo<EntryCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// A log that another program removes or replaces between the listing and its
// opening. ShowFileName comes right before the file is opened, so the change
// is made there.

struct ChangeCase {
    const char* name;
    std::function<void(const std::string& path)> change;  // applied to b.log
    bool fails;
    std::string reason;  // for a failure: the system's reason in the message
    std::string result;  // for a finished scan: the new "Result.skv"
};

void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.name; }

class ChangedAfterListingTest : public testing::TestWithParam<ChangeCase> {};

TEST_P(ChangedAfterListingTest, FailsClearlyOrSkipsAndKeepsWhatItMust) {
    const ChangeCase& c = GetParam();
    const TestFolder folder;
    folder.Write("a.log", EventLine("Active", "t1"));
    folder.Write("b.log", EventLine("Active", "t2"));
    folder.Write("c.log", EventLine("Active", "t3"));
    folder.Write("Result.skv", kOldResult);
    ChildScanHooks hooks;
    hooks.onFileName = [&](std::string_view name) {
        if (name == "b.log") c.change(folder / "b.log");
    };

    const ChildScan scan = ScanInChild(folder.Path(), hooks, std::chrono::seconds(10));

    if (c.fails) {
        ExpectFailed(scan, folder / "b.log", c.reason);
        EXPECT_EQ(scan.filesShown, (Names{"a.log", "b.log"}));
        EXPECT_EQ(folder.Read("Result.skv"), kOldResult);
    } else {
        ExpectFinished(scan);
        EXPECT_EQ(scan.filesShown, (Names{"a.log", "b.log", "c.log"}));
        EXPECT_EQ(folder.Read("Result.skv"), c.result);
    }
}

void Remove(const std::string& path) { ASSERT_EQ(unlink(path.c_str()), 0) << path; }

INSTANTIATE_TEST_SUITE_P(
    Changes, ChangedAfterListingTest,
    testing::Values(
        ChangeCase{"Vanishes", [](const std::string& p) { Remove(p); }, true, "No such file or directory", ""},
        ChangeCase{"BecomesDanglingLink",
                   [](const std::string& p) {
                       Remove(p);
                       MakeLink("gone.log", p);
                   },
                   true, "No such file or directory", ""},
        ChangeCase{"BecomesLinkLoop",
                   [](const std::string& p) {
                       Remove(p);
                       MakeLink("b.log", p);
                   },
                   true, "Too many levels of symbolic links", ""},
        // Opening a socket file fails; the scan reports it rather than guess.
        ChangeCase{"BecomesSocket",
                   [](const std::string& p) {
                       Remove(p);
                       MakeSocket(p);
                   },
                   true, "No such device or address", ""},
        // A regular file whose reading fails: the descriptor must still be closed.
        ChangeCase{"BecomesUnreadable",
                   [](const std::string& p) {
                       Remove(p);
                       MakeLink("/proc/self/mem", p);
                   },
                   true, "Input/output error", ""},
        ChangeCase{"BecomesFifo",
                   [](const std::string& p) {
                       Remove(p);
                       MakeFifo(p);
                   },
                   false, "", "'T1;0;1;0\r\n'T3;0;1;0\r\n"},
        ChangeCase{"BecomesLinkToDevZero",
                   [](const std::string& p) {
                       Remove(p);
                       MakeLink("/dev/zero", p);
                   },
                   false, "", "'T1;0;1;0\r\n'T3;0;1;0\r\n"},
        ChangeCase{"BecomesFolder",
                   [](const std::string& p) {
                       Remove(p);
                       ASSERT_EQ(mkdir(p.c_str(), 0755), 0);
                   },
                   false, "", "'T1;0;1;0\r\n'T3;0;1;0\r\n"},
        ChangeCase{"IsEmptied", [](const std::string& p) { ASSERT_EQ(truncate(p.c_str(), 0), 0); }, false, "",
                   "'T1;0;1;0\r\n'T3;0;1;0\r\n"},
        // Replaced as a logger rotating its files would: the new content counts.
        ChangeCase{"IsReplacedByANewFile",
                   [](const std::string& p) {
                       const std::string fresh = p + ".new";
                       const int fd = open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                       ASSERT_GE(fd, 0);
                       const std::string text = EventLine("Inactive", "t9") + EventLine("Inactive", "t9");
                       ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
                       close(fd);
                       ASSERT_EQ(rename(fresh.c_str(), p.c_str()), 0);
                   },
                   false, "", "'T1;0;1;0\r\n'T9;2;0;0\r\n'T3;0;1;0\r\n"}),
    [](const testing::TestParamInfo<ChangeCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Rights that only bind an unprivileged user. As root these skip; CTest runs
// them again as "nobody" (see tests/run_unprivileged.sh).

struct RightsCase {
    const char* name;
    std::function<void(const TestFolder&)> before;       // before the scan
    std::function<void(const std::string& path)> atLog;  // applied to b.log as its reading begins
    std::string failingPath;                             // relative to the folder
    std::string reason;
};

void PrintTo(const RightsCase& c, std::ostream* os) { *os << c.name; }

class PermissionsTest : public testing::TestWithParam<RightsCase> {};

TEST_P(PermissionsTest, ErrorNamesThePathAndKeepsTheOldResult) {
    if (geteuid() == 0) GTEST_SKIP() << "root ignores file modes";
    const RightsCase& c = GetParam();
    const TestFolder folder;
    folder.Write("a.log", EventLine("Active", "t1"));
    folder.Write("b.log", EventLine("Active", "t2"));
    folder.Write("Result.skv", kOldResult);
    if (c.before) c.before(folder);
    ChildScanHooks hooks;
    hooks.onFileName = [&](std::string_view name) {
        if (name == "b.log" && c.atLog) c.atLog(folder / "b.log");
    };

    const ChildScan scan = ScanInChild(folder.Path(), hooks, std::chrono::seconds(10));

    namespace fs = std::filesystem;
    fs::permissions(folder.Path(), fs::perms::owner_all, fs::perm_options::add);
    ExpectFailed(scan, folder / c.failingPath, c.reason);
    EXPECT_EQ(folder.Read("Result.skv"), kOldResult);
    // Nothing was left beside the old result.
    EXPECT_EQ(folder.Entries(), (Names{"Result.skv", "a.log", "b.log"}));
}

void Chmod(const std::string& path, mode_t mode) { ASSERT_EQ(chmod(path.c_str(), mode), 0) << path; }

INSTANTIATE_TEST_SUITE_P(
    Rights, PermissionsTest,
    testing::Values(
        RightsCase{"FolderCannotBeListed", [](const TestFolder& f) { Chmod(f.Path(), 0300); }, {}, "",
                   "Permission denied"},
        RightsCase{"FolderCannotBeWritten", [](const TestFolder& f) { Chmod(f.Path(), 0555); }, {}, "Result.skv",
                   "Permission denied"},
        RightsCase{"ResultFileIsReadOnly", [](const TestFolder& f) { Chmod(f / "Result.skv", 0444); }, {},
                   "Result.skv", "Permission denied"},
        RightsCase{"LogLosesItsReadRightAfterListing", {}, [](const std::string& p) { Chmod(p, 0); }, "b.log",
                   "Permission denied"}),
    [](const testing::TestParamInfo<RightsCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// What stands where "Result.skv" goes. The entry itself is replaced and never
// followed: a link there, whatever it leads to, gives way to the new regular
// file, and what it led to is left exactly as it was. A folder, FIFO, socket
// or device standing there itself is an error and stays.

struct LinkCase {
    const char* name;
    std::string target;                            // of the link "Result.skv"
    std::function<void(const TestFolder&)> make;   // makes what it leads to
    std::string led;                               // that entry, relative to the folder, or empty
};

void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.name; }

class ResultLinkTest : public testing::TestWithParam<LinkCase> {};

TEST_P(ResultLinkTest, IsReplacedAndWhatItLeadsToIsLeftAlone) {
    const LinkCase& c = GetParam();
    const TestFolder folder;
    folder.Write("a.log", EventLine("Active", "t1"));
    if (c.make) c.make(folder);
    MakeLink(c.target, folder / "Result.skv");
    struct stat before {};
    if (!c.led.empty()) {
        ASSERT_EQ(lstat((folder / c.led).c_str(), &before), 0);
    }
    const std::string ledContent = !c.led.empty() && S_ISREG(before.st_mode) ? folder.Read(c.led) : "";

    ExpectFinished(ScanInChild(folder.Path(), {}, std::chrono::seconds(10)));

    EXPECT_FALSE(std::filesystem::is_symlink(folder / "Result.skv"));
    EXPECT_EQ(folder.Read("Result.skv"), "'T1;0;1;0\r\n");
    if (!c.led.empty()) {
        struct stat after {};
        ASSERT_EQ(lstat((folder / c.led).c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
        if (S_ISREG(before.st_mode)) {
            EXPECT_EQ(folder.Read(c.led), ledContent);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Targets, ResultLinkTest,
    testing::Values(
        LinkCase{"ToAFileElsewhere", "elsewhere/kept.txt",
                 [](const TestFolder& f) {
                     f.MakeFolder("elsewhere");
                     f.Write("elsewhere/kept.txt", std::string(5000, 'o'));
                 },
                 "elsewhere/kept.txt"},
        LinkCase{"Dangling", "made.txt", {}, ""},
        LinkCase{"ToItself", "Result.skv", {}, ""},
        LinkCase{"ToAFolder", "sub", [](const TestFolder& f) { f.MakeFolder("sub"); }, "sub"},
        LinkCase{"ToAFifo", "pipe", [](const TestFolder& f) { MakeFifo(f / "pipe"); }, "pipe"},
        LinkCase{"ToADevice", "/dev/null", {}, ""}),
    [](const testing::TestParamInfo<LinkCase>& info) { return std::string(info.param.name); });

// A link to a file in another folder, by its full path: the case of a user
// who plants "Result.skv -> /a/file/of/root" for root's scan to replace.
TEST(ResultLink, ToAFileInAnotherFolderLeavesThatFileAsItWas) {
    const TestFolder folder;
    const TestFolder outside;
    outside.Write("precious", "do not touch\n");
    folder.Write("a.log", EventLine("Active", "t1"));
    MakeLink(outside / "precious", folder / "Result.skv");

    ExpectFinished(ScanInChild(folder.Path()));

    EXPECT_EQ(outside.Read("precious"), "do not touch\n");
    EXPECT_FALSE(std::filesystem::is_symlink(folder / "Result.skv"));
    EXPECT_EQ(folder.Read("Result.skv"), "'T1;0;1;0\r\n");
    EXPECT_EQ(outside.Entries(), Names{"precious"});
}

struct SpecialCase {
    const char* name;
    std::function<void(const TestFolder&)> make;  // makes "Result.skv"
};

void PrintTo(const SpecialCase& c, std::ostream* os) { *os << c.name; }

class SpecialResultFileTest : public testing::TestWithParam<SpecialCase> {};

TEST_P(SpecialResultFileTest, IsAnErrorAndStaysAsItWas) {
    const SpecialCase& c = GetParam();
    const TestFolder folder;
    folder.Write("a.log", EventLine("Active", "t1"));
    c.make(folder);
    if (::testing::Test::IsSkipped()) return;
    struct stat before {};
    ASSERT_EQ(lstat((folder / "Result.skv").c_str(), &before), 0);

    const ChildScan scan = ScanInChild(folder.Path(), {}, std::chrono::seconds(10));

    ExpectFailed(scan, folder / "Result.skv", "not a regular file");
    struct stat after {};
    ASSERT_EQ(lstat((folder / "Result.skv").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_rdev, before.st_rdev);
    EXPECT_EQ(folder.Entries(), (Names{"Result.skv", "a.log"}));
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, SpecialResultFileTest,
    testing::Values(SpecialCase{"Folder", [](const TestFolder& f) { f.MakeFolder("Result.skv"); }},
                    SpecialCase{"Fifo", [](const TestFolder& f) { MakeFifo(f / "Result.skv"); }},
                    SpecialCase{"Socket", [](const TestFolder& f) { MakeSocket(f / "Result.skv"); }},
                    SpecialCase{"Device",
                                [](const TestFolder& f) {
                                    // The node of /dev/null: a character device that harms nothing.
                                    if (mknod((f / "Result.skv").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
                                        GTEST_SKIP() << "cannot make a device node here: " << std::strerror(errno);
                                    }
                                }}),
    [](const testing::TestParamInfo<SpecialCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Names in an 8-bit code page, as older systems wrote them. The scan reads
// and writes them byte for byte: the result goes into the folder of exactly
// those bytes, never into the one whose name their Unicode reading gives.

TEST(EightBitNames, ResultIsWrittenIntoThatFolderAndNoOther) {
    const TestFolder folder;
    const std::string latin = "\xe4rger";                   // "Ärger" in Latin-1
    const std::string lookalike = "\xef\xbf\xbd" "rger";  // the same, decoded as UTF-8 with a replacement character
    folder.MakeFolder(latin);
    folder.MakeFolder(lookalike);
    folder.Write(latin + "/\xe4.log", EventLine("Active", "\xe4"));
    folder.Write(latin + "/Result.skv", kOldResult);
    folder.Write(lookalike + "/Result.skv", "'SIBLING;1;1;1\r\n");

    const ChildScan scan = ScanInChild(folder / latin);

    ExpectFinished(scan);
    EXPECT_EQ(scan.filesShown, Names{"\xe4.log"});
    EXPECT_EQ(folder.Read(latin + "/Result.skv"), "'\xe4;0;1;0\r\n");
    EXPECT_EQ(folder.Read(lookalike + "/Result.skv"), "'SIBLING;1;1;1\r\n");
}

TEST(EightBitNames, LogNamesAndTagsInAnyBytesAreCounted) {
    const TestFolder folder;
    folder.Write("\xe4.log", EventLine("Active", "v\xe4lve"));
    folder.Write("\xff\xfe.log", EventLine("Inactive", "v\xe4lve"));

    const ChildScan scan = ScanInChild(folder.Path());

    ExpectFinished(scan);
    EXPECT_EQ(scan.filesShown, (Names{"\xe4.log", "\xff\xfe.log"}));
    EXPECT_EQ(folder.Read("Result.skv"), "'V\xe4LVE;1;1;0\r\n");
}

}  // namespace
}  // namespace tavrix
