#include "common/files.hpp"

#include "common/utf.hpp"
#include "support/temp_folder.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace frameloft {
namespace {

using testing::TempFolder;

TEST(Files, JoinPutsOneSeparatorBetweenTheParts)
{
    const std::tuple<std::string, std::string, std::string> cases[] = {
        { "C:\\a", "b", "C:\\a\\b" },
        { "C:\\a\\", "b", "C:\\a\\b" },
        { "C:/a/", "b", "C:/a/b" },
        { "", "b", "b" },
    };
    for (const auto& [base, name, joined] : cases)
        EXPECT_EQ(join_path(base, name), joined);
    EXPECT_EQ(parent_folder("C:\\a\\b.exe"), "C:\\a");
    EXPECT_EQ(parent_folder("b.exe"), "");
}

TEST(Files, AtomicWriteReplacesTheWholeFileAndLeavesNoTemporary)
{
    TempFolder folder;
    const std::string target = folder / "caf\xc3\xa9.json";
    testing::write_bytes(target, std::string(1000, 'o'));
    ASSERT_TRUE(write_file_atomic(target, "new"));
    EXPECT_EQ(testing::read_bytes(target), "new");
    auto read = read_file(target);
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, "new");

    const std::filesystem::directory_iterator entries(to_wide(folder.path()));
    EXPECT_EQ(std::distance(begin(entries), end(entries)), 1);
}

TEST(Files, OnlyARegularFileIsOneButAFolderExistsToo)
{
    TempFolder folder;
    testing::write_bytes(folder / "file.exe", "MZ");
    std::filesystem::create_directories(to_wide(folder / "folder.exe"));
    const std::tuple<std::string, bool, bool> cases[] = {
        // path, regular file, exists
        { "file.exe", true, true },
        { "folder.exe", false, true },
        { "missing.exe", false, false },
        { "missing\\file.exe", false, false },
        { "file.*", false, false },
    };
    for (const auto& [name, regular, exists] : cases) {
        EXPECT_EQ(is_regular_file(folder / name), regular) << name;
        EXPECT_EQ(entry_exists(folder / name), exists) << name;
    }
    EXPECT_FALSE(is_regular_file(""));
}

TEST(Files, ReadingAMissingFileFailsWithTheSystemsText)
{
    TempFolder folder;
    auto read = read_file(folder / "absent");
    ASSERT_FALSE(read);
    EXPECT_NE(read.error().text().find("(os error 2)"), std::string::npos) << read.error().text();
}

} // namespace
} // namespace frameloft
