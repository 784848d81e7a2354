#include "common/utf.hpp"
#include "powershell/desktop_dirs.hpp"
#include "support/scoped_variable.hpp"
#include "support/temp_folder.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace frameloft {
namespace {

using testing::ScopedVariable;
using testing::TempFolder;
namespace fs = std::filesystem;

// A variable's value: a folder under the test's root, or a value that is
// not valid Unicode; unset when none.
struct Variable {
    enum { unset, folder, invalid } kind = unset;
    std::wstring name;
};

constexpr Variable UNSET {};
Variable in_root(const wchar_t* name)
{
    return { Variable::folder, name };
}
const Variable INVALID { Variable::invalid, L"" };

struct DesktopCase {
    const char* what;
    Variable profile;
    Variable public_folder;
    std::vector<std::wstring> folders; // made under the root
    std::vector<std::wstring> files; // made under the root
    std::vector<std::wstring> expected; // under the root
};

std::optional<std::wstring> value_of(const Variable& variable, const fs::path& root)
{
    switch (variable.kind) {
    case Variable::folder:
        return (root / variable.name).native();
    case Variable::invalid:
        return (root / L"x\xD800y").native();
    default:
        return std::nullopt;
    }
}

TEST(DesktopDirs, ListsTheExistingDesktopFoldersOnceInOrder)
{
    const DesktopCase cases[] = {
        { "no variables", UNSET, UNSET, { L"home\\Desktop", L"public\\Desktop" }, {}, {} },
        { "no folder exists", in_root(L"home"), in_root(L"public"), { L"home", L"public" }, {}, {} },
        { "profile desktop", in_root(L"home"), in_root(L"public"), { L"home\\Desktop" }, {}, { L"home\\Desktop" } },
        { "OneDrive desktop only", in_root(L"home"), UNSET, { L"home\\OneDrive\\Desktop" }, {},
            { L"home\\OneDrive\\Desktop" } },
        { "all three", in_root(L"home"), in_root(L"public"),
            { L"home\\Desktop", L"home\\OneDrive\\Desktop", L"public\\Desktop" }, {},
            { L"home\\Desktop", L"home\\OneDrive\\Desktop", L"public\\Desktop" } },
        { "PUBLIC is the profile", in_root(L"home"), in_root(L"home"), { L"home\\Desktop" }, {}, { L"home\\Desktop" } },
        { "PUBLIC is the OneDrive folder", in_root(L"home"), in_root(L"home\\OneDrive"),
            { L"home\\Desktop", L"home\\OneDrive\\Desktop" }, {}, { L"home\\Desktop", L"home\\OneDrive\\Desktop" } },
        { "another spelling of the same folder counts twice", in_root(L"home"), in_root(L"HOME"), { L"home\\Desktop" },
            {}, { L"home\\Desktop", L"HOME\\Desktop" } },
        { "profile not valid Unicode", INVALID, in_root(L"public"), { L"public\\Desktop" }, {},
            { L"public\\Desktop" } },
        { "PUBLIC not valid Unicode", in_root(L"home"), INVALID, { L"home\\Desktop" }, {}, { L"home\\Desktop" } },
        { "profile unset", UNSET, in_root(L"public"), { L"home\\Desktop", L"public\\Desktop" }, {},
            { L"public\\Desktop" } },
        { "a file named Desktop counts", in_root(L"home"), UNSET, { L"home" }, { L"home\\Desktop" },
            { L"home\\Desktop" } },
    };
    for (const DesktopCase& c : cases) {
        const TempFolder temp;
        const fs::path root(to_wide(temp.path()));
        for (const std::wstring& folder : c.folders)
            fs::create_directories(root / folder);
        for (const std::wstring& file : c.files)
            testing::write_bytes(to_utf8((root / file).native()), "");
        const ScopedVariable profile(L"USERPROFILE", value_of(c.profile, root));
        const ScopedVariable public_folder(L"PUBLIC", value_of(c.public_folder, root));

        std::vector<fs::path> expected;
        for (const std::wstring& folder : c.expected)
            expected.push_back(root / folder);
        const std::vector<fs::path> listed = desktop_dirs();
        ASSERT_EQ(listed.size(), expected.size()) << c.what;
        for (size_t i = 0; i < listed.size(); ++i)
            EXPECT_EQ(listed[i].native(), expected[i].native()) << c.what;
    }
}

TEST(ProgramShortcuts, NamesTheThreeProgramsInOrder)
{
    ASSERT_EQ(PROGRAM_SHORTCUTS.size(), 3u);
    EXPECT_EQ(PROGRAM_SHORTCUTS[0].file_name, "Frameloft.lnk");
    EXPECT_EQ(PROGRAM_SHORTCUTS[1].file_name, "Frameloft Video.lnk");
    EXPECT_EQ(PROGRAM_SHORTCUTS[2].file_name, "Frameloft Settings.lnk");
    EXPECT_EQ(PROGRAM_SHORTCUTS[0].program, "frameloft.exe");
    EXPECT_EQ(PROGRAM_SHORTCUTS[1].program, "frameloft-video.exe");
    EXPECT_EQ(PROGRAM_SHORTCUTS[2].program, "frameloft-settings.exe");
}

} // namespace
} // namespace frameloft
