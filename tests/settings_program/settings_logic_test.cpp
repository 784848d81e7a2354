#include "common/utf.hpp"
#include "desktop_shortcuts.hpp"
#include "settings_choices.hpp"
#include "support/scoped_variable.hpp"
#include "support/settings_desktops.hpp"
#include "support/stand_in_log.hpp"
#include "support/temp_folder.hpp"
#include "support/tool_stand_ins.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace frameloft {
namespace {

using namespace testing;

TEST(SettingsChoices, MapSettingsToListItems)
{
    // Only exact spellings match: a single space on each side of the x is accepted ("1280 x 720"
    // gives 1). An upper-case X, a leading space, doubled spaces, an empty string or an unknown
    // size all fall back to item 0.
    const std::pair<std::string, int> resolutions[]
        = { { "800x800", 0 }, { "1280x720", 1 }, { "1280 x 720", 1 }, { "1920x1080", 2 }, { "1920 x 1080", 2 },
              { "1280X720", 0 }, { "1024x768", 0 }, { "", 0 }, { " 1280x720", 0 }, { "1280  x 720", 0 } };
    for (const auto& [text, item] : resolutions)
        EXPECT_EQ(resolution_item(text), item) << text;
    // Only the exact lower-case "lossless" selects item 1; a different case, a trailing space or
    // empty text gives item 0.
    const std::pair<std::string, int> compressions[]
        = { { "lossless", 1 }, { "palette", 0 }, { "Lossless", 0 }, { "lossless ", 0 }, { "", 0 } };
    for (const auto& [text, item] : compressions)
        EXPECT_EQ(compression_item(text), item) << text;
    // Only exactly 60 selects item 1; 59, 61, 30 and 120 all give item 0.
    const std::pair<std::uint32_t, int> rates[] = { { 60, 1 }, { 30, 0 }, { 59, 0 }, { 61, 0 }, { 120, 0 } };
    for (const auto& [fps, item] : rates)
        EXPECT_EQ(fps_item(fps), item) << fps;
}

TEST(SettingsChoices, MapListItemsToSettings)
{
    // An index of -1 means no selection, and each mapping then gives the same setting as item 0.
    const intptr_t no_selection = -1;
    EXPECT_EQ(resolution_of_item(0), "800x800");
    EXPECT_EQ(resolution_of_item(1), "1280x720");
    EXPECT_EQ(resolution_of_item(2), "1920x1080");
    EXPECT_EQ(resolution_of_item(no_selection), "800x800");
    EXPECT_EQ(compression_of_item(1), "lossless");
    EXPECT_EQ(compression_of_item(0), "palette");
    EXPECT_EQ(compression_of_item(no_selection), "palette");
    EXPECT_EQ(fps_of_item(1), 60u);
    EXPECT_EQ(fps_of_item(0), 30u);
    EXPECT_EQ(fps_of_item(no_selection), 30u);
}

TEST(DesktopShortcutsScript, QuotesEveryPath)
{
    // One PowerShell command makes three shortcuts on the given desktop, each aimed at a program
    // in the given folder. Every path sits in single quotes with each embedded quote doubled, so
    // O'Brien becomes O''Brien.
    EXPECT_EQ(desktop_shortcuts_script("C:\\Users\\O'Brien\\Desktop", "C:\\Program Files\\frameloft"),
        "$ws = New-Object -ComObject WScript.Shell; "
        "$s1 = $ws.CreateShortcut('C:\\Users\\O''Brien\\Desktop\\Frameloft.lnk'); "
        "$s1.TargetPath = 'C:\\Program Files\\frameloft\\frameloft.exe'; "
        "$s1.WorkingDirectory = 'C:\\Program Files\\frameloft'; $s1.Description = 'Capture and share screenshots'; "
        "$s1.Save(); $s2 = $ws.CreateShortcut('C:\\Users\\O''Brien\\Desktop\\Frameloft Video.lnk'); "
        "$s2.TargetPath = 'C:\\Program Files\\frameloft\\frameloft-video.exe'; "
        "$s2.WorkingDirectory = 'C:\\Program Files\\frameloft'; "
        "$s2.Description = 'Capture and share video clips and GIFs'; $s2.Save(); "
        "$s3 = $ws.CreateShortcut('C:\\Users\\O''Brien\\Desktop\\Frameloft Settings.lnk'); "
        "$s3.TargetPath = 'C:\\Program Files\\frameloft\\frameloft-settings.exe'; "
        "$s3.WorkingDirectory = 'C:\\Program Files\\frameloft'; "
        "$s3.Description = 'Configure Frameloft options and API key'; $s3.Save();");
    // The program folder is quoted the same way. "C:\it's 'x'" becomes 'C:\it''s ''x''', where the
    // final ' closes the quoted string, and joined paths keep that quoting.
    const std::string quoted_folder = desktop_shortcuts_script("D", "C:\\it's 'x'");
    EXPECT_NE(quoted_folder.find("$s1.WorkingDirectory = 'C:\\it''s ''x'''; "), std::string::npos);
    EXPECT_NE(quoted_folder.find("$s3.TargetPath = 'C:\\it''s ''x''\\frameloft-settings.exe'; "), std::string::npos);
}

// This test program's folder holds no frameloft.exe, so shortcuts point into the install folder.
TEST(DesktopShortcuts, PointIntoTheInstallFolderFromABuildFolder)
{
    EXPECT_EQ(shortcut_program_folder(), "C:\\Program Files\\frameloft");
}

// One scenario: whether shortcuts are wanted, which desktop folders exist under the profile, and
// whether exactly one PowerShell run is expected.
struct UpdateCase {
    const char* what;
    bool create;
    std::vector<std::wstring> desktops; // under the profile
    bool script_run;
};

TEST(DesktopShortcuts, RemoveFromEveryFolderAndMakeInTheFirst)
{
    // Old shortcuts go from every desktop in each case. The script runs only when creating with at
    // least one desktop present, and then it targets the first desktop listed.
    const UpdateCase cases[] = {
        { "create, two desktops", true, { L"Desktop", L"OneDrive\\Desktop" }, true },
        { "create, OneDrive only", true, { L"OneDrive\\Desktop" }, true },
        { "remove only", false, { L"Desktop", L"OneDrive\\Desktop" }, false },
        { "create without a desktop", true, {}, false },
    };
    for (const UpdateCase& c : cases) {
        const TempFolder temp;
        const std::filesystem::path profile = std::filesystem::path(to_wide(temp.path())) / L"home";
        std::filesystem::create_directories(profile);
        std::vector<std::string> files;
        for (const std::wstring& desktop : c.desktops) {
            std::filesystem::create_directories(profile / desktop);
            for (const std::string& name : DESKTOP_SHORTCUTS) {
                files.push_back(to_utf8((profile / desktop / to_wide(name)).native()));
                // Each shortcut is seeded with "old" so that "<missing>" later proves deletion.
                // Every file is expected gone even in create cases, since new shortcuts come only
                // from the logged script.
                write_bytes(files.back(), "old");
            }
        }
        const StandInTools tools;
        const std::string log = temp / "powershell.log";
        const ScopedVariable log_variable(L"FRAMELOFT_STAND_IN_LOG", to_wide(log));
        const ScopedVariable user(L"USERPROFILE", profile.native());
        const ScopedVariable public_folder(L"PUBLIC", std::nullopt);

        update_desktop_shortcuts(c.create);

        for (const std::string& file : files)
            EXPECT_EQ(read_bytes(file), "<missing>") << c.what << ": " << file;
        const auto runs = stand_in_runs(log);
        // ASSERT rather than EXPECT, so runs[0] is never read when no run was logged.
        ASSERT_EQ(runs.size(), c.script_run ? 1u : 0u) << c.what;
        if (c.script_run) {
            EXPECT_EQ(runs[0].arguments.back(),
                desktop_shortcuts_script(
                    to_utf8((profile / c.desktops.front()).native()), "C:\\Program Files\\frameloft"))
                << c.what;
        }
    }
}

} // namespace
} // namespace frameloft
