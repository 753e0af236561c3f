// SPDX-License-Identifier: Apache-2.0
// SPDX-FileCopyrightText: 2026 The Tavrix Event Statistics authors

#include "scan/log_folder.h"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "scan/scan_error.h"
#include "test_folder.h"

namespace tavrix {
namespace {

using test::TestFolder;

// Checks how typed text becomes a scan path, and which files ListLogFiles returns, in what order
// and with what sizes, as well as its error for a missing folder. The listing tests each work in
// their own temporary folder. Names reduces a listing to its file names in order, so a single
// comparison covers both selection and order.
std::vector<std::string> Names(const LogListing& listing) {
    std::vector<std::string> names;
    for (const LogFile& file : listing.files) names.push_back(file.name);
    return names;
}

TEST(ScanPath, SlashIsAppendedUnlessPresent) {
    // Empty text becomes the root folder, and a backslash is an ordinary character that still gets
    // a slash after it.
    const std::pair<std::string, std::string> cases[] = {
        {"", "/"}, {"/", "/"}, {"/var/log", "/var/log/"}, {"/var/log/", "/var/log/"}, {"logs\\", "logs\\/"}};
    for (const auto& [typed, scanPath] : cases) EXPECT_EQ(MakeScanPath(typed), scanPath) << typed;
}

// a-z read as A-Z, as the folders these logs come from order their names:
// the six bytes between Z and a ([ \ ] ^ _ and the backquote) come after
// every letter.
TEST(ListLogFiles, NameOrderIgnoresCaseWithTiesInByteOrder) {
    const TestFolder folder;
    // Of these names, alog and a.logx must be left out, while C.LoG shows that the extension
    // matches in any case.
    for (const char* name : {"b.log", "a.log", "A.log", "_x.log", "C.LoG", "c.log", "\xc3\xa9.log", "alog", "a.logx",
                             "_.log", "Z.log", "z.log", "[.log", "`.log", "PLANT_A.log", "PLANTB.log", "plant^.log",
                             "@.log"}) {
        folder.Write(name, "");
    }
    // After the common PLANT, the bytes B (0x42), ^ (0x5E) and _ (0x5F) decide the order. A.log
    // and a.log tie when case is ignored, so byte order puts the capital first.
    EXPECT_EQ(Names(ListLogFiles(folder.Path() + "/")),
              (std::vector<std::string>{"@.log", "A.log", "a.log", "b.log", "C.LoG", "c.log", "PLANTB.log",
                                        "plant^.log", "PLANT_A.log", "Z.log", "z.log", "[.log", "_.log", "_x.log",
                                        "`.log", "\xc3\xa9.log"}));
}

TEST(ListLogFiles, GivesEachFileItsSizeAndTheTotal) {
    const TestFolder folder;
    folder.Write("a.log", "12345");
    folder.Write("b.log", std::string(1000, 'x'));
    const LogListing listing = ListLogFiles(folder.Path() + "/");
    // Stops the test here on a wrong count, since the lines below index both entries.
    ASSERT_EQ(listing.files.size(), 2u);
    EXPECT_EQ(listing.files[0].size, 5u);
    EXPECT_EQ(listing.files[1].size, 1000u);
    EXPECT_EQ(listing.totalBytes, 1005u);
}

TEST(ListLogFiles, AFolderThatDoesNotExistIsAnError) {
    const TestFolder folder;
    try {
        ListLogFiles(folder / "missing/");
        // Reached only when nothing was thrown; without it a normal return would pass the test.
        FAIL() << "listed a folder that does not exist";
    } catch (const ScanFailure& failure) {
        EXPECT_EQ(failure.error().step, ScanStep::ListFolder);
        // The error carries the path exactly as it was passed in, trailing slash included.
        EXPECT_EQ(failure.error().path, folder / "missing/");
        EXPECT_EQ(failure.error().Reason(), "No such file or directory");
    }
}

}  // namespace
}  // namespace tavrix
