#include "ffmpeg/ffmpeg.hpp"

#include "common/files.hpp"
#include "common/handle.hpp"
#include "common/scope_exit.hpp"
#include "common/user_sid.hpp"
#include "common/utf.hpp"
#include "common/win_buffer.hpp"
#include "ffmpeg/candidates.hpp"
#include "ffmpeg/trusted_place.hpp"
#include "no_ffmpeg_elsewhere.hpp"
#include "support/linux_command.hpp"
#include "support/temp_folder.hpp"

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <gtest/gtest.h>

namespace frameloft {
namespace {

using testing::make_file;
using testing::make_folder;
using testing::TempFolder;

// What a stand-in program file holds: the start of a program's header.
const std::string PROGRAM_BYTES = "MZ";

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
    make_file(temp / "tools\\ffmpeg.exe", PROGRAM_BYTES);
    set_path(temp / "empty" + ";" + temp / "tools");
    EXPECT_EQ(find_ffmpeg(), temp / "tools\\ffmpeg.exe");
}

TEST_F(FindFfmpeg, FolderNamedFfmpegExeIsPassedOver)
{
    make_folder(temp / "decoy\\ffmpeg.exe");
    make_file(temp / "real\\ffmpeg.exe", PROGRAM_BYTES);
    set_path(temp / "decoy");
    EXPECT_EQ(find_ffmpeg(), std::nullopt);
    set_path(temp / "decoy;" + temp / "real");
    EXPECT_EQ(find_ffmpeg(), temp / "real\\ffmpeg.exe");
}

TEST_F(FindFfmpeg, QuotedEntryKeepsItsSemicolon)
{
    make_file(temp / "b;c\\ffmpeg.exe", PROGRAM_BYTES);
    set_path(temp / "a;\"" + temp / "b;c\";.;;" + temp / "d");
    EXPECT_EQ(find_ffmpeg(), temp / "b;c\\ffmpeg.exe");
}

TEST_F(FindFfmpeg, CurrentFolderIsNeverSearched)
{
    make_file(temp / "ffmpeg.exe", PROGRAM_BYTES);
    ASSERT_TRUE(SetCurrentDirectoryW(to_wide(temp.path()).c_str()));
    for (const std::string path : { ".", ".\\", "./.", ";.;" }) {
        set_path(path);
        EXPECT_EQ(find_ffmpeg(), std::nullopt) << path;
    }
}

TEST_F(FindFfmpeg, PathUnsetOrNotUnicodeIsSkipped)
{
    make_file(temp / "tools\\ffmpeg.exe", PROGRAM_BYTES);
    SetEnvironmentVariableW(L"PATH", nullptr);
    EXPECT_EQ(find_ffmpeg(), std::nullopt);
    const std::wstring unpaired = to_wide(temp / "tools") + L";C:\\x\xD800y";
    SetEnvironmentVariableW(L"PATH", unpaired.c_str());
    EXPECT_EQ(find_ffmpeg(), std::nullopt);
}

// An SDDL text with its placeholders filled in: {me} (this user), {ti} (NT
// SERVICE\TrustedInstaller), {apps} and {restricted apps} (ALL APPLICATION
// PACKAGES and ALL RESTRICTED APPLICATION PACKAGES).
std::string filled(std::string sddl)
{
    const std::pair<std::string, std::string> names[] = {
        { "{me}", sid_text(current_user_sid().value_or(Sid({})).get()) },
        { "{ti}", "S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464" },
        { "{apps}", "S-1-15-2-1" },
        { "{restricted apps}", "S-1-15-2-2" },
    };
    for (const auto& [name, sid] : names)
        for (size_t at; (at = sddl.find(name)) != std::string::npos;)
            sddl.replace(at, name.size(), sid);
    return sddl;
}

// Windows reads "D:NO_ACCESS_CONTROL" as a NULL DACL, Wine as an empty one: the
// NULL DACL is made here by hand, under the owner that the SDDL text names.
UniqueLocal null_dacl_descriptor(const std::string& owner_sddl)
{
    const Sid owner = sid_from_text(filled(owner_sddl.substr(2)));
    SECURITY_DESCRIPTOR absolute {};
    InitializeSecurityDescriptor(&absolute, SECURITY_DESCRIPTOR_REVISION);
    SetSecurityDescriptorOwner(&absolute, owner.get(), FALSE);
    SetSecurityDescriptorDacl(&absolute, TRUE, nullptr, FALSE);
    DWORD size = 0;
    MakeSelfRelativeSD(&absolute, nullptr, &size);
    UniqueLocal made(LocalAlloc(LMEM_FIXED, size));
    EXPECT_TRUE(made && MakeSelfRelativeSD(&absolute, made.get(), &size));
    return made;
}

// A descriptor made from SDDL; an empty text stands for one that cannot be read.
UniqueLocal descriptor(const std::string& sddl)
{
    constexpr std::string_view NULL_DACL = "D:NO_ACCESS_CONTROL";
    if (sddl.ends_with(NULL_DACL))
        return null_dacl_descriptor(sddl.substr(0, sddl.size() - NULL_DACL.size()));
    PSECURITY_DESCRIPTOR raw = nullptr;
    if (!sddl.empty()) {
        EXPECT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(
            to_wide(filled(sddl)).c_str(), SDDL_REVISION_1, &raw, nullptr))
            << sddl;
    }
    return UniqueLocal(raw);
}

// A folder and file that only this user, the system and the administrators reach.
const std::string PRIVATE_FOLDER = "O:{me}D:P(A;OICI;FA;;;{me})(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";
const std::string PRIVATE_FILE = "O:{me}D:AI(A;ID;FA;;;{me})(A;ID;FA;;;SY)(A;ID;FA;;;BA)";

struct PlaceCase {
    const char* what;
    std::string folder; // SDDL of the candidate's folder
    std::string file; // SDDL of its ffmpeg.exe
    bool counts;
};

const PlaceCase PLACE_CASES[] = {
    // The root of C: on Windows 10 and 11 gives Authenticated Users Modify on
    // everything made in it, through an inherit-only ACE of generic rights
    // that becomes a Modify ACE on each child.
    { "C:\\Util made by this user, with the root's inherited rights",
        "O:{me}D:AI(A;OICIID;FA;;;BA)(A;OICIID;FA;;;SY)(A;OICIID;0x1200a9;;;BU)(A;ID;0x1301bf;;;AU)"
        "(A;OICIIOID;SDGXGWGR;;;AU)",
        "O:{me}D:AI(A;ID;FA;;;BA)(A;ID;FA;;;SY)(A;ID;0x1200a9;;;BU)(A;ID;0x1301bf;;;AU)", false },
    { "the root of C: itself, where every user may make folders",
        "O:{ti}D:PAI(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1200a9;;;BU)(A;OICIIO;SDGXGWGR;;;AU)(A;;LC;;;AU)",
        PRIVATE_FILE, false },
    // Program Files: TrustedInstaller owns it; users and app containers read
    // and run; CREATOR OWNER's full rights are inherit-only.
    { "Program Files itself",
        "O:{ti}D:PAI(A;;FA;;;{ti})(A;CIIO;GA;;;{ti})(A;;0x1301bf;;;SY)(A;OICIIO;GA;;;SY)(A;;0x1301bf;;;BA)"
        "(A;OICIIO;GA;;;BA)(A;;0x1200a9;;;BU)(A;OICIIO;GXGR;;;BU)(A;OICIIO;GA;;;CO)(A;;0x1200a9;;;{apps})"
        "(A;OICIIO;GXGR;;;{apps})(A;;0x1200a9;;;{restricted apps})(A;OICIIO;GXGR;;;{restricted apps})",
        "O:{ti}D:AI(A;ID;FA;;;SY)(A;ID;FA;;;BA)(A;ID;0x1200a9;;;BU)(A;ID;0x1200a9;;;{apps})", true },
    { "a folder the installer made in Program Files",
        "O:BAD:AI(A;ID;FA;;;{ti})(A;CIIOID;GA;;;{ti})(A;ID;FA;;;SY)(A;OICIIOID;GA;;;SY)(A;ID;FA;;;BA)"
        "(A;OICIIOID;GA;;;BA)(A;ID;0x1200a9;;;BU)(A;OICIIOID;GXGR;;;BU)(A;OICIIOID;GA;;;CO)",
        "O:BAD:AI(A;ID;FA;;;SY)(A;ID;FA;;;BA)(A;ID;0x1200a9;;;BU)", true },
    { "a private folder of this user", PRIVATE_FOLDER, PRIVATE_FILE, true },
    { "owned by the system, no DACL entries but the owner's implicit rights", "O:SYD:P", "O:SYD:P", true },
    { "the owner's rights spelled out (OWNER RIGHTS)", PRIVATE_FOLDER, "O:{me}D:P(A;;FA;;;S-1-3-4)", true },
    { "everyone may read, run and set the file's attributes", PRIVATE_FOLDER,
        "O:{me}D:P(A;;FA;;;{me})(A;;0x1201a9;;;WD)", true },
    { "everyone may write the file only", PRIVATE_FOLDER, "O:{me}D:P(A;;FA;;;{me})(A;;FW;;;WD)", false },
    { "users may append to the file", PRIVATE_FOLDER, "O:{me}D:P(A;;FA;;;{me})(A;;0x4;;;BU)", false },
    { "another user may delete the file", PRIVATE_FOLDER, "O:{me}D:P(A;;FA;;;{me})(A;;SD;;;S-1-5-21-1-2-3-1001)",
        false },
    { "everyone may change the file's permissions", PRIVATE_FOLDER, "O:{me}D:P(A;;FA;;;{me})(A;;WD;;;WD)", false },
    { "everyone may take the file over", PRIVATE_FOLDER, "O:{me}D:P(A;;FA;;;{me})(A;;WO;;;WD)", false },
    { "generic write to Authenticated Users", PRIVATE_FOLDER, "O:{me}D:P(A;;FA;;;{me})(A;;GW;;;AU)", false },
    { "generic all to Authenticated Users", PRIVATE_FOLDER, "O:{me}D:P(A;;FA;;;{me})(A;;GA;;;AU)", false },
    { "a NULL DACL on the file", PRIVATE_FOLDER, "O:{me}D:NO_ACCESS_CONTROL", false },
    { "a NULL DACL on the folder", "O:{me}D:NO_ACCESS_CONTROL", PRIVATE_FILE, false },
    { "no DACL on the file", PRIVATE_FOLDER, "O:{me}", false },
    { "users may add files to the folder", "O:{me}D:P(A;OICI;FA;;;{me})(A;;0x2;;;BU)", PRIVATE_FILE, false },
    { "users may add folders to the folder", "O:{me}D:P(A;OICI;FA;;;{me})(A;;0x4;;;BU)", PRIVATE_FILE, false },
    { "users may delete what the folder holds", "O:{me}D:P(A;OICI;FA;;;{me})(A;;0x40;;;BU)", PRIVATE_FILE, false },
    { "everyone may delete the folder", "O:{me}D:P(A;OICI;FA;;;{me})(A;;SD;;;WD)", PRIVATE_FILE, false },
    { "everyone's full rights only for the folder's future children", "O:{me}D:P(A;OICI;FA;;;{me})(A;OICIIO;GA;;;WD)",
        PRIVATE_FILE, true },
    { "a deny to users before their allow is not relied on", PRIVATE_FOLDER,
        "O:{me}D:P(D;;FA;;;BU)(A;;FA;;;{me})(A;;FA;;;BU)", false },
    { "a deny beside private allows does no harm", PRIVATE_FOLDER, "O:{me}D:P(D;;FW;;;WD)(A;;FA;;;{me})", true },
    { "the file belongs to another user", PRIVATE_FOLDER, "O:S-1-5-21-1-2-3-1001D:P(A;;FA;;;{me})(A;;FA;;;SY)", false },
    { "the folder belongs to another user", "O:S-1-5-21-1-2-3-1001D:P(A;OICI;FA;;;{me})", PRIVATE_FILE, false },
    { "the file belongs to the users group", PRIVATE_FOLDER, "O:BUD:P(A;;FA;;;{me})", false },
    { "the file belongs to everyone", PRIVATE_FOLDER, "O:WDD:P(A;;FA;;;{me})", false },
    { "the file's security cannot be read", PRIVATE_FOLDER, "", false },
    { "the folder's security cannot be read", "", PRIVATE_FILE, false },
};

// Wine makes every file's descriptor up from its Unix mode and keeps what it
// cannot map, so the descriptors of Windows come through the lookup's seam.
TEST_F(FindFfmpeg, APlaceCountsOnlyWhenNoOneElseCanChangeTheFileOrItsFolder)
{
    make_file(temp / "planted\\ffmpeg.exe", PROGRAM_BYTES);
    make_file(temp / "own\\ffmpeg.exe", PROGRAM_BYTES);
    set_path(temp / "planted;" + temp / "own");
    for (const PlaceCase& c : PLACE_CASES) {
        const auto security_of = [&](const std::string& path) {
            if (path == temp / "planted\\ffmpeg.exe")
                return descriptor(c.file);
            if (path == temp / "planted")
                return descriptor(c.folder);
            return descriptor(path.ends_with(".exe") ? PRIVATE_FILE : PRIVATE_FOLDER);
        };
        EXPECT_EQ(find_ffmpeg(security_of), c.counts ? temp / "planted\\ffmpeg.exe" : temp / "own\\ffmpeg.exe")
            << c.what;
    }
}

// Gives a file or folder a DACL of this user, the system and the
// administrators, plus the ACEs given; Wine turns it into the Unix mode.
void set_dacl(const std::string& path, const std::string& extra)
{
    const UniqueLocal made = descriptor("D:P(A;OICI;FA;;;{me})(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)" + extra);
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    ASSERT_TRUE(GetSecurityDescriptorDacl(made.get(), &present, &dacl, &defaulted));
    ASSERT_EQ(SetNamedSecurityInfoW(to_wide(path).data(), SE_FILE_OBJECT,
                  DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr, dacl, nullptr),
        ERROR_SUCCESS)
        << path;
}

TEST_F(FindFfmpeg, TheRealSecurityOfTheFileAndItsFolderIsRead)
{
    const std::string folder = temp / "tools";
    const std::string file = folder + "\\ffmpeg.exe";
    make_file(file, PROGRAM_BYTES);
    set_path(folder);
    EXPECT_EQ(find_ffmpeg(), file) << "a file this test wrote into its own folder";

    set_dacl(file, "(A;;FA;;;WD)");
    EXPECT_EQ(find_ffmpeg(), std::nullopt) << "everyone may write the file";
    set_dacl(file, "(A;;0x1200a9;;;WD)");
    EXPECT_EQ(find_ffmpeg(), file) << "everyone may only read and run the file";

    set_dacl(folder, "(A;OICI;FA;;;WD)");
    EXPECT_EQ(find_ffmpeg(), std::nullopt) << "everyone may change what the folder holds";
}

TEST_F(FindFfmpeg, TheProgramFolderCountsWhateverItsRights)
{
    const std::string beside = join_path(program_folder().value_or(""), "ffmpeg.exe");
    make_file(beside, PROGRAM_BYTES);
    const ScopeExit remove([&] { DeleteFileW(to_wide(beside).c_str()); });
    const auto everyone_writes = [](const std::string&) { return descriptor("O:WDD:NO_ACCESS_CONTROL"); };
    EXPECT_EQ(find_ffmpeg(everyone_writes), beside);
}

// A run that was stopped half-way leaves its ffmpeg.exe where it put it; the
// next run's tests must not find it.
TEST(NoFfmpegElsewhere, RemovesWhatAStoppedRunLeft)
{
    for (const std::string& folder : { std::string(INSTALL_DIR), program_folder().value_or("") }) {
        const bool made = !entry_exists(folder);
        const std::string leftover = join_path(folder, "ffmpeg.exe");
        make_file(leftover, PROGRAM_BYTES);
        EXPECT_TRUE(testing::no_ffmpeg_elsewhere()) << leftover;
        EXPECT_FALSE(entry_exists(leftover)) << leftover;
        if (made)
            RemoveDirectoryW(to_wide(folder).c_str());
    }
}

// Wine 8 answers CreateSymbolicLinkW with success but makes no link; the
// links that it follows are those of the Linux file system, made here by ln.
TEST_F(FindFfmpeg, SymbolicLinksAreFollowed)
{
    const testing::LinuxFolder folder;
    make_file(folder.windows_path("real\\ffmpeg.exe"), PROGRAM_BYTES);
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
