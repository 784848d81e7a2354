#include "ffmpeg/ffmpeg.hpp"

#include "common/files.hpp"
#include "common/utf.hpp"
#include "common/win_buffer.hpp"
#include "support/temp_folder.hpp"

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>

namespace frameloft {
namespace {

using testing::TempFolder;
using testing::write_bytes;

void make_folder(const std::string& path)
{
    std::filesystem::create_directories(to_wide(path));
}

// A stand-in program file, its folder made first.
void put_program(const std::string& path)
{
    make_folder(parent_folder(path));
    write_bytes(path, "MZ");
}

// Puts PATH (or its absence) in place for one test and restores it afterwards.
class FindFfmpeg : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_path_ = environment_variable(L"PATH");
        GetCurrentDirectoryW(MAX_PATH, saved_directory_);
        for (const std::string& place : { join_path(program_folder().value_or(""), "ffmpeg.exe"),
                 std::string("C:\\Program Files\\frameloft\\ffmpeg.exe"), std::string("C:\\Util\\ffmpeg.exe") }) {
            if (entry_exists(place))
                GTEST_SKIP() << place << " exists on this machine and would be found first";
        }
    }
    void TearDown() override
    {
        SetEnvironmentVariableW(L"PATH", saved_path_ ? saved_path_->c_str() : nullptr);
        SetCurrentDirectoryW(saved_directory_);
    }

    static void set_path(const std::string& value) { SetEnvironmentVariableW(L"PATH", to_wide(value).c_str()); }

    TempFolder temp;

private:
    std::optional<std::wstring> saved_path_;
    wchar_t saved_directory_[MAX_PATH] {};
};

TEST_F(FindFfmpeg, FoundOnPathOnly)
{
    make_folder(temp / "empty");
    put_program(temp / "tools\\ffmpeg.exe");
    set_path(temp / "empty" + ";" + temp / "tools");
    EXPECT_EQ(find_ffmpeg(), temp / "tools\\ffmpeg.exe");
}

TEST_F(FindFfmpeg, FolderNamedFfmpegExeIsPassedOver)
{
    make_folder(temp / "decoy\\ffmpeg.exe");
    put_program(temp / "real\\ffmpeg.exe");
    set_path(temp / "decoy");
    EXPECT_EQ(find_ffmpeg(), std::nullopt);
    set_path(temp / "decoy;" + temp / "real");
    EXPECT_EQ(find_ffmpeg(), temp / "real\\ffmpeg.exe");
}

TEST_F(FindFfmpeg, QuotedEntryKeepsItsSemicolon)
{
    put_program(temp / "b;c\\ffmpeg.exe");
    set_path(temp / "a;\"" + temp / "b;c\";.;;" + temp / "d");
    EXPECT_EQ(find_ffmpeg(), temp / "b;c\\ffmpeg.exe");
}

TEST_F(FindFfmpeg, CurrentFolderIsNeverSearched)
{
    put_program(temp / "ffmpeg.exe");
    ASSERT_TRUE(SetCurrentDirectoryW(to_wide(temp.path()).c_str()));
    for (const std::string path : { ".", ".\\", "./.", ";.;" }) {
        set_path(path);
        EXPECT_EQ(find_ffmpeg(), std::nullopt) << path;
    }
}

TEST_F(FindFfmpeg, PathUnsetOrNotUnicodeIsSkipped)
{
    put_program(temp / "tools\\ffmpeg.exe");
    SetEnvironmentVariableW(L"PATH", nullptr);
    EXPECT_EQ(find_ffmpeg(), std::nullopt);
    const std::wstring unpaired = to_wide(temp / "tools") + L";C:\\x\xD800y";
    SetEnvironmentVariableW(L"PATH", unpaired.c_str());
    EXPECT_EQ(find_ffmpeg(), std::nullopt);
}

TEST_F(FindFfmpeg, SymbolicLinksAreFollowed)
{
    put_program(temp / "real\\ffmpeg.exe");
    make_folder(temp / "linked");
    make_folder(temp / "dangling");
    const bool made = CreateSymbolicLinkW(to_wide(temp / "linked\\ffmpeg.exe").c_str(),
        to_wide(temp / "real\\ffmpeg.exe").c_str(), SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE);
    // Wine 8 answers success without making a link.
    if (!made || GetFileAttributesW(to_wide(temp / "linked\\ffmpeg.exe").c_str()) == INVALID_FILE_ATTRIBUTES) {
        GTEST_SKIP() << "symbolic links cannot be made here";
    }
    ASSERT_TRUE(CreateSymbolicLinkW(to_wide(temp / "dangling\\ffmpeg.exe").c_str(),
        to_wide(temp / "gone\\ffmpeg.exe").c_str(), SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE));
    set_path(temp / "dangling;" + temp / "linked");
    EXPECT_EQ(find_ffmpeg(), temp / "linked\\ffmpeg.exe");
}

} // namespace
} // namespace frameloft
