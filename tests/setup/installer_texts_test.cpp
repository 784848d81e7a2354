/*
 * Checks the exact text that the installer's text builders produce: the configuration file
 * template, the placeholder filler for PowerShell scripts, the shortcut, Run-key and Uninstall-key
 * scripts, and the completion message. Each test compares whole strings, so any change of wording
 * in a builder must be made here too. Single quotes inside values come out doubled, as
 * PowerShell's single-quoted strings need.
 */
#include "installer_texts.hpp"

#include <gtest/gtest.h>

namespace frameloft {
namespace {

TEST(InstallerTexts, ConfigTemplateIsFourLinesWithTheEndpointAndAnEmptyKey)
{
    // The endpoint goes in verbatim between double quotes, and the key is left as an empty string
    // for the user to fill.
    EXPECT_EQ(config_template("https://host.example/api"),
        "# Frameloft Configuration\n"
        "# Paste your API key from your Frameloft profile in the Settings app, or enter it here:\n"
        "api_endpoint = \"https://host.example/api\"\n"
        "api_key = \"\"\n");
}

TEST(InstallerTexts, FillScriptQuotesEachValueOnceAndLeavesMarkersInsideValuesAlone)
{
    // A value is only escaped, with the apostrophe in it's doubled; the quotes around it come from
    // the template, so {2} gets x bare. The {0} inside the second value is not filled again.
    EXPECT_EQ(fill_script("a '{0}' b '{1}' c {2}", { "it's", "{0}", "x" }), "a 'it''s' b '{0}' c x");
    // Markers may come in any order: with values a and b, {1}{0} gives "ba".
    EXPECT_EQ(fill_script("{1}{0}", { "a", "b" }), "ba");
    // A marker past the end of the values, such as {9} with one value, and a lone brace are both
    // left as they stand.
    EXPECT_EQ(fill_script("{9} {", { "a" }), "{9} {");
}

TEST(InstallerTexts, ShortcutScriptNamesTheTargetsFolderAsWorkingFolder)
{
    // The working folder is the target cut at its last backslash, giving C:\Program
    // Files\frameloft. The apostrophe in o'neil is doubled in the shortcut path.
    EXPECT_EQ(shortcut_script("C:\\Users\\o'neil\\Desktop\\Frameloft.lnk",
                  "C:\\Program Files\\frameloft\\frameloft.exe", "Capture and share screenshots"),
        "$ws = New-Object -ComObject WScript.Shell; $s = "
        "$ws.CreateShortcut('C:\\Users\\o''neil\\Desktop\\Frameloft.lnk'); "
        "$s.TargetPath = 'C:\\Program Files\\frameloft\\frameloft.exe'; $s.WorkingDirectory = 'C:\\Program "
        "Files\\frameloft'; $s.Description = 'Capture and share screenshots'; $s.Save()");
    // A target with no backslash gives an empty working folder.
    EXPECT_NE(shortcut_script("x.lnk", "frameloft.exe", "d").find("$s.WorkingDirectory = '';"), std::string::npos);
}

TEST(InstallerTexts, RunEntryStartsTheQuotedMainProgramWithDaemon)
{
    // The program path is in double quotes inside the single-quoted value, so the space in Program
    // Files does not split the command before --daemon.
    EXPECT_EQ(run_entry_script("C:\\Program Files\\frameloft\\frameloft.exe"),
        "Set-ItemProperty -Path 'HKLM:\\Software\\Microsoft\\Windows\\CurrentVersion\\Run' -Name 'Frameloft' -Value "
        "'\"C:\\Program Files\\frameloft\\frameloft.exe\" --daemon' -Type String;");
}

TEST(InstallerTexts, UninstallEntryIsElevenLines)
{
    // Both the uninstaller and icon paths are joined to the given folder. The icon value ends in
    // ",0", the file's first icon, and every line but the last ends with ";\n".
    EXPECT_EQ(uninstall_entry_script("C:\\Program Files\\frameloft"),
        "$key = 'HKLM:\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Frameloft';\n"
        "New-Item -Path $key -Force | Out-Null;\n"
        "Set-ItemProperty -Path $key -Name 'DisplayName' -Value 'Frameloft' -Type String;\n"
        "Set-ItemProperty -Path $key -Name 'DisplayVersion' -Value '1.3.5' -Type String;\n"
        "Set-ItemProperty -Path $key -Name 'Publisher' -Value 'Frameloft' -Type String;\n"
        "Set-ItemProperty -Path $key -Name 'InstallLocation' -Value 'C:\\Program Files\\frameloft' -Type String;\n"
        "Set-ItemProperty -Path $key -Name 'UninstallString' -Value '\"C:\\Program Files\\frameloft\\uninstall.exe\"' "
        "-Type String;\n"
        "Set-ItemProperty -Path $key -Name 'DisplayIcon' -Value '\"C:\\Program Files\\frameloft\\frameloft.exe\",0' "
        "-Type String;\n"
        "Set-ItemProperty -Path $key -Name 'NoModify' -Value 1 -Type DWord;\n"
        "Set-ItemProperty -Path $key -Name 'NoRepair' -Value 1 -Type DWord;\n"
        "Set-ItemProperty -Path $key -Name 'EstimatedSize' -Value 16384 -Type DWord;");
}

TEST(InstallerTexts, CompletionMessageListsTheFourProgramsWithBullets)
{
    // COMPLETION_MESSAGE is a constant, so the installed paths in it are fixed rather than built
    // from a folder.
    EXPECT_EQ(COMPLETION_MESSAGE,
        "Frameloft v1.3.5 has been successfully installed!\n\nInstalled files:\n"
        "  \xE2\x80\xA2 C:\\Program Files\\frameloft\\frameloft.exe\n"
        "  \xE2\x80\xA2 C:\\Program Files\\frameloft\\frameloft-video.exe\n"
        "  \xE2\x80\xA2 C:\\Program Files\\frameloft\\frameloft-settings.exe\n"
        "  \xE2\x80\xA2 C:\\Program Files\\frameloft\\uninstall.exe\n\n"
        "Frameloft is running in your system tray and ready for instant captures!");
}

} // namespace
} // namespace frameloft
