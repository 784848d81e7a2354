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

#include <algorithm>
#include <functional>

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

    // The path of what the lookup holds; none when it finds nothing.
    static std::optional<std::string> found(const PlaceReader& reader = system_place_reader())
    {
        const std::optional<HeldProgram> held = find_ffmpeg(reader);
        return held ? std::optional(held->path()) : std::nullopt;
    }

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
    EXPECT_EQ(found(), temp / "tools\\ffmpeg.exe");
}

TEST_F(FindFfmpeg, FolderNamedFfmpegExeIsPassedOver)
{
    make_folder(temp / "decoy\\ffmpeg.exe");
    make_file(temp / "real\\ffmpeg.exe", PROGRAM_BYTES);
    set_path(temp / "decoy");
    EXPECT_EQ(found(), std::nullopt);
    set_path(temp / "decoy;" + temp / "real");
    EXPECT_EQ(found(), temp / "real\\ffmpeg.exe");
}

TEST_F(FindFfmpeg, QuotedEntryKeepsItsSemicolon)
{
    make_file(temp / "b;c\\ffmpeg.exe", PROGRAM_BYTES);
    set_path(temp / "a;\"" + temp / "b;c\";.;;" + temp / "d");
    EXPECT_EQ(found(), temp / "b;c\\ffmpeg.exe");
}

TEST_F(FindFfmpeg, CurrentFolderIsNeverSearched)
{
    make_file(temp / "ffmpeg.exe", PROGRAM_BYTES);
    ASSERT_TRUE(SetCurrentDirectoryW(to_wide(temp.path()).c_str()));
    for (const std::string path : { ".", ".\\", "./.", ";.;" }) {
        set_path(path);
        EXPECT_EQ(found(), std::nullopt) << path;
    }
}

TEST_F(FindFfmpeg, PathUnsetOrNotUnicodeIsSkipped)
{
    make_file(temp / "tools\\ffmpeg.exe", PROGRAM_BYTES);
    SetEnvironmentVariableW(L"PATH", nullptr);
    EXPECT_EQ(found(), std::nullopt);
    const std::wstring unpaired = to_wide(temp / "tools") + L";C:\\x\xD800y";
    SetEnvironmentVariableW(L"PATH", unpaired.c_str());
    EXPECT_EQ(found(), std::nullopt);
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

// A reader whose security answers come from SDDL by the name of what was
// opened: Wine makes every file's descriptor up from its Unix mode and keeps
// what it cannot map.
PlaceReader security_from(const std::function<std::string(const std::string& path)>& sddl_of)
{
    PlaceReader reader = system_place_reader();
    reader.security_of = [=](HANDLE, const std::string& path) { return descriptor(sddl_of(path)); };
    return reader;
}

TEST_F(FindFfmpeg, APlaceCountsOnlyWhenNoOneElseCanChangeTheFileOrItsFolder)
{
    make_file(temp / "planted\\ffmpeg.exe", PROGRAM_BYTES);
    make_file(temp / "own\\ffmpeg.exe", PROGRAM_BYTES);
    set_path(temp / "planted;" + temp / "own");
    for (const PlaceCase& c : PLACE_CASES) {
        const PlaceReader reader = security_from([&](const std::string& path) {
            if (path.ends_with("\\planted\\ffmpeg.exe"))
                return c.file;
            if (path.ends_with("\\planted"))
                return c.folder;
            return path.ends_with(".exe") ? PRIVATE_FILE : PRIVATE_FOLDER;
        });
        EXPECT_EQ(found(reader), c.counts ? temp / "planted\\ffmpeg.exe" : temp / "own\\ffmpeg.exe") << c.what;
    }
}

struct LinkCase {
    const char* what;
    std::string link; // the entry below the test's folder that is a link; "." for that folder itself
    std::optional<std::string> found; // the place found ("planted" or "own"), or none
};

// Links to files and junctions cannot be made under Wine 8 (CreateSymbolicLinkW
// answers success and makes nothing; FSCTL_SET_REPARSE_POINT is not
// supported), and Wine shows a Linux link to a file as a plain file: which
// entry is a link comes through the lookup's seam.
const LinkCase LINK_CASES[] = {
    { "nothing on the path is a link", "", "planted" },
    { "the file is a link", "planted\\ffmpeg.exe", "own" },
    { "its folder is a link (a junction, or a mount point)", "planted", "own" },
    { "a folder further up is a link", ".", std::nullopt },
};

TEST_F(FindFfmpeg, APlaceOutsideTheProgramFolderCountsOnlyWithoutALinkOnItsPath)
{
    make_file(temp / "planted\\ffmpeg.exe", PROGRAM_BYTES);
    make_file(temp / "own\\ffmpeg.exe", PROGRAM_BYTES);
    set_path(temp / "planted;" + temp / "own");
    for (const LinkCase& c : LINK_CASES) {
        const std::string link = c.link == "." ? temp.path() : temp / c.link;
        PlaceReader reader = system_place_reader();
        reader.attributes_of = [&](const std::string& path) {
            const DWORD attributes = GetFileAttributesW(to_wide(path).c_str());
            return !c.link.empty() && path == link ? attributes | FILE_ATTRIBUTE_REPARSE_POINT : attributes;
        };
        EXPECT_EQ(found(reader), c.found ? std::optional(temp / (*c.found + "\\ffmpeg.exe")) : std::nullopt) << c.what;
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
    EXPECT_EQ(found(), file) << "a file this test wrote into its own folder";

    set_dacl(file, "(A;;FA;;;WD)");
    EXPECT_EQ(found(), std::nullopt) << "everyone may write the file";
    set_dacl(file, "(A;;0x1200a9;;;WD)");
    EXPECT_EQ(found(), file) << "everyone may only read and run the file";

    set_dacl(folder, "(A;OICI;FA;;;WD)");
    EXPECT_EQ(found(), std::nullopt) << "everyone may change what the folder holds";
}

TEST_F(FindFfmpeg, TheProgramFolderCountsWhateverItsRightsAndLinks)
{
    const std::string beside = join_path(program_folder().value_or(""), "ffmpeg.exe");
    make_file(beside, PROGRAM_BYTES);
    const ScopeExit remove([&] { DeleteFileW(to_wide(beside).c_str()); });
    PlaceReader reader = security_from([](const std::string&) { return std::string("O:WDD:NO_ACCESS_CONTROL"); });
    reader.attributes_of = [](const std::string&) { return DWORD { FILE_ATTRIBUTE_REPARSE_POINT }; };
    EXPECT_EQ(found(reader), beside);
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

// The links that Wine 8 follows are those of the Linux file system, made here
// by ln; it shows a link to a folder as a reparse point, as Windows does.
TEST_F(FindFfmpeg, ALinkedFolderOnPathIsRefused)
{
    const testing::LinuxFolder folder;
    make_file(folder.windows_path("real\\ffmpeg.exe"), PROGRAM_BYTES);
    const auto made = testing::run_linux({ "ln", "-s", folder.unix_path("real"), folder.unix_path("linked") });
    ASSERT_TRUE(made && made->exit_code == 0) << (made ? made->output : "ln did not run");
    // Removing the folder would otherwise go on through the link, without end under Wine.
    const ScopeExit unlink([&] { (void)testing::run_linux({ "rm", folder.unix_path("linked") }); });

    set_path(folder.windows_path("linked"));
    EXPECT_EQ(found(), std::nullopt);
    set_path(folder.windows_path("linked") + ";" + folder.windows_path("real"));
    EXPECT_EQ(found(), folder.windows_path("real\\ffmpeg.exe"));
}

// Beside the program a link is followed, and what is held and run is the
// file it leads to, by that file's own path; one that leads nowhere does not count.
TEST_F(FindFfmpeg, ALinkInTheProgramFolderIsFollowedToItsFile)
{
    const testing::LinuxFolder folder;
    make_file(folder.windows_path("real\\ffmpeg.exe"), PROGRAM_BYTES);
    const std::string beside = join_path(program_folder().value_or(""), "ffmpeg.exe");
    // The tests run from drive Z:, which is the Linux root.
    ASSERT_TRUE(beside.starts_with("Z:")) << beside;
    std::string beside_unix = beside.substr(2);
    std::ranges::replace(beside_unix, '\\', '/');
    // Wine's DeleteFileW would delete what the link leads to and leave the link.
    const ScopeExit remove([&] { (void)testing::run_linux({ "rm", "-f", beside_unix }); });
    const auto link_to = [&](const std::string& target) {
        const auto made = testing::run_linux({ "ln", "-sfn", target, beside_unix });
        ASSERT_TRUE(made && made->exit_code == 0) << (made ? made->output : "ln did not run");
    };
    link_to(folder.unix_path("gone/ffmpeg.exe"));
    EXPECT_EQ(found(), std::nullopt);
    link_to(folder.unix_path("real/ffmpeg.exe"));
    EXPECT_EQ(found(), folder.windows_path("real\\ffmpeg.exe"));
}

// Between the lookup and a later run nobody can put another file in the place
// of the one that was checked; once it is let go, they can.
TEST_F(FindFfmpeg, TheFileFoundCannotBeSwappedWhileItIsHeld)
{
    const std::string file = temp / "tools\\ffmpeg.exe";
    const std::string other = temp / "other.exe";
    make_file(file, PROGRAM_BYTES);
    make_file(other, "MZ another program");
    set_path(temp / "tools");
    std::optional<HeldProgram> held = find_ffmpeg();
    ASSERT_TRUE(held);
    ASSERT_EQ(held->path(), file);

    const std::wstring at = to_wide(file);
    const struct {
        const char* what;
        std::function<bool()> attempt;
    } swaps[] = {
        { "delete it", [&] { return DeleteFileW(at.c_str()) != FALSE; } },
        { "replace it",
            [&] { return MoveFileExW(to_wide(other).c_str(), at.c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE; } },
        { "rename it",
            [&] { return MoveFileExW(at.c_str(), to_wide(temp / "tools\\renamed.exe").c_str(), 0) != FALSE; } },
        { "write into it",
            [&] {
                const UniqueFile writer(CreateFileW(at.c_str(), GENERIC_WRITE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr));
                return static_cast<bool>(writer);
            } },
    };
    for (const auto& swap : swaps)
        EXPECT_FALSE(swap.attempt()) << swap.what;
    EXPECT_EQ(testing::read_bytes(held->path()), "MZ") << "a start by the held path gets another file";

    held.reset();
    EXPECT_TRUE(MoveFileExW(to_wide(other).c_str(), at.c_str(), MOVEFILE_REPLACE_EXISTING)) << "let go";
}

// Windows also refuses to rename a folder above a file that is open; Wine
// does not (measured under Wine 8: the rename succeeds).
TEST_F(FindFfmpeg, TheFoldersAboveTheFileFoundCannotBeRenamedWhileItIsHeld)
{
    if (GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version"))
        GTEST_SKIP() << "Wine lets a folder above an open file be renamed";
    const std::string file = temp / "a\\b\\ffmpeg.exe";
    make_file(file, PROGRAM_BYTES);
    set_path(temp / "a\\b");
    const std::optional<HeldProgram> held = find_ffmpeg();
    ASSERT_TRUE(held);
    for (const std::string folder : { "a\\b", "a" })
        EXPECT_FALSE(MoveFileExW(to_wide(temp / folder).c_str(), to_wide(temp / (folder + "2")).c_str(), 0)) << folder;
}

} // namespace
} // namespace frameloft
