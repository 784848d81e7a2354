#include "common/files.hpp"

#include "common/handle.hpp"
#include "common/utf.hpp"
#include "support/temp_folder.hpp"

#include <gtest/gtest.h>

#include <windows.h>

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

// A reader that shares reading and writing but not deletion lets the file be
// written in place but not renamed over: only a write that goes through a
// temporary file keeps the old bytes whole then.
TEST(Files, AtomicWriteReplacesTheWholeFileOrNothingAndLeavesNoTemporary)
{
    for (const bool held : { false, true }) {
        TempFolder folder;
        const std::string target = folder / "caf\xc3\xa9.json";
        const std::string before = "the previous bytes, longer than the new";
        testing::write_bytes(target, before);
        UniqueFile reader;
        if (held) {
            reader.reset(CreateFileW(to_wide(target).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
            ASSERT_TRUE(reader);
        }
        const auto written = write_file_atomic(target, "new");
        reader.reset();
        EXPECT_EQ(static_cast<bool>(written), !held);
        const std::string after = held ? before : "new";
        EXPECT_EQ(testing::read_bytes(target), after) << "held: " << held;
        auto read = read_file(target);
        ASSERT_TRUE(read);
        EXPECT_EQ(*read, after);

        const std::filesystem::directory_iterator entries(to_wide(folder.path()));
        EXPECT_EQ(std::distance(begin(entries), end(entries)), 1) << "held: " << held;
    }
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
