#include "ffmpeg/ffmpeg.hpp"

#include "common/files.hpp"
#include "common/handle.hpp"
#include "common/scope_exit.hpp"
#include "common/utf.hpp"
#include "common/win_buffer.hpp"
#include "ffmpeg/file_owner.hpp"
#include "no_ffmpeg_elsewhere.hpp"
#include "support/linux_command.hpp"
#include "support/temp_folder.hpp"

#include <sddl.h>

#include <windows.h>

#include <gtest/gtest.h>

namespace frameloft {
namespace {

using testing::make_folder;
using testing::TempFolder;
using testing::write_bytes;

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
        ASSERT_TRUE(testing::no_ffmpeg_elsewhere());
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

Sid sid_from_text(const wchar_t* text)
{
    PSID raw = nullptr;
    ConvertStringSidToSidW(text, &raw);
    const UniqueLocal owned(raw);
    return copy_sid(raw);
}

// Wine keeps every file owned by the user who runs it, whatever is set, so
// the owners come through the lookup's seam.
TEST_F(FindFfmpeg, AFileOutsideTheProgramFolderCountsOnlyWithATrustedOwner)
{
    put_program(temp / "planted\\ffmpeg.exe");
    put_program(temp / "own\\ffmpeg.exe");
    set_path(temp / "planted;" + temp / "own");
    const auto user = current_user_sid();
    ASSERT_TRUE(user);
    const struct {
        const char* owner;
        std::optional<Sid> sid;
        bool counts;
    } cases[] = {
        { "this user", copy_sid(user->get()), true },
        { "administrators", sid_from_text(L"S-1-5-32-544"), true },
        { "system", sid_from_text(L"S-1-5-18"), true },
        { "another user", sid_from_text(L"S-1-5-21-1-2-3-1001"), false },
        { "everyone", sid_from_text(L"S-1-1-0"), false },
        { "users", sid_from_text(L"S-1-5-32-545"), false },
        { "unreadable", std::nullopt, false },
    };
    for (const auto& c : cases) {
        const auto owner_of = [&](const std::string& path) -> std::optional<Sid> {
            if (path == temp / "planted\\ffmpeg.exe")
                return c.sid;
            return copy_sid(user->get());
        };
        EXPECT_EQ(find_ffmpeg(owner_of), c.counts ? temp / "planted\\ffmpeg.exe" : temp / "own\\ffmpeg.exe") << c.owner;
    }
    // The real owner of a file this test wrote is this user.
    EXPECT_EQ(find_ffmpeg(), temp / "planted\\ffmpeg.exe");
}

TEST_F(FindFfmpeg, TheProgramFolderCountsWhoeverOwnsTheFile)
{
    const std::string beside = join_path(program_folder().value_or(""), "ffmpeg.exe");
    put_program(beside);
    const ScopeExit remove([&] { DeleteFileW(to_wide(beside).c_str()); });
    const auto another_user
        = [](const std::string&) -> std::optional<Sid> { return sid_from_text(L"S-1-5-21-1-2-3-1001"); };
    EXPECT_EQ(find_ffmpeg(another_user), beside);
}

// Wine 8 answers CreateSymbolicLinkW with success but makes no link; the
// links that it follows are those of the Linux file system, made here by ln.
TEST_F(FindFfmpeg, SymbolicLinksAreFollowed)
{
    const testing::LinuxFolder folder;
    put_program(folder.windows_path("real\\ffmpeg.exe"));
    const auto made = testing::run_linux({ "sh", "-c",
        "mkdir \"$1/linked\" \"$1/dangling\" && ln -s \"$1/real/ffmpeg.exe\" \"$1/linked/ffmpeg.exe\""
        " && ln -s \"$1/gone/ffmpeg.exe\" \"$1/dangling/ffmpeg.exe\"",
        "sh", folder.unix_path("") });
    ASSERT_TRUE(made && made->exit_code == 0) << (made ? made->output : "ln did not run");

    set_path(folder.windows_path("dangling"));
    EXPECT_EQ(find_ffmpeg(), std::nullopt);
    set_path(folder.windows_path("dangling") + ";" + folder.windows_path("linked"));
    EXPECT_EQ(find_ffmpeg(), folder.windows_path("linked\\ffmpeg.exe"));
}

} // namespace
} // namespace frameloft
