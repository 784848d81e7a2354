#include "video_recorder/recording_dir.hpp"

#include "common/files.hpp"
#include "common/utf.hpp"
#include "common/win_error.hpp"
#include "support/scoped_variable.hpp"
#include "support/temp_folder.hpp"

#include <gtest/gtest.h>
#include <windows.h>

namespace frameloft {
namespace {

using namespace testing;

// The user's temporary directory, named by TMP (and TEMP).
struct TemporaryDirectory {
    explicit TemporaryDirectory(const std::string& path)
        : tmp(L"TMP", to_wide(path))
        , temp(L"TEMP", to_wide(path))
    {
    }
    ScopedVariable tmp;
    ScopedVariable temp;
};

TEST(RecordingDir, IsMadeWithItsParentsAndGoesWithItsGuard)
{
    const TempFolder root;
    const TemporaryDirectory temporary(root / "not\\yet");
    const auto folder = create_recording_dir();
    ASSERT_TRUE(folder) << folder.error().text();
    EXPECT_TRUE(folder->starts_with(root / "not\\yet\\frameloft_" + std::to_string(GetCurrentProcessId()) + "_"));
    EXPECT_TRUE(path_exists(*folder));
    {
        const RecordingDirGuard guard(*folder);
    }
    EXPECT_FALSE(path_exists(*folder));
}

// A file where a folder belongs: the system's own text for "already exists",
// with its Windows error code.
TEST(RecordingDir, AFileInThePlaceOfTheTemporaryDirectoryGivesTheAlreadyExistsText)
{
    const TempFolder root;
    write_bytes(root / "in the way", "a file");
    for (const std::string& temporary_path : { root / "in the way", root / "in the way\\below" }) {
        const TemporaryDirectory temporary(temporary_path);
        const auto folder = create_recording_dir();
        ASSERT_FALSE(folder) << temporary_path;
        EXPECT_EQ(folder.error().text(),
            "Failed to create temporary recording directory: " + system_error(ERROR_ALREADY_EXISTS).text())
            << temporary_path;
        EXPECT_TRUE(folder.error().text().ends_with(" (os error 183)")) << folder.error().text();
    }
}

} // namespace
} // namespace frameloft
