#include "statistics/result_file.h"

#include <stdexcept>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace tavrix
