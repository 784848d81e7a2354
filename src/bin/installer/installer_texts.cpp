#include "installer_texts.hpp"

#include "common/files.hpp"
#include "powershell/powershell_quote.hpp"

#include <cctype>

namespace frameloft {
namespace {

constexpr std::string_view SHORTCUT_SCRIPT
    = "$ws = New-Object -ComObject WScript.Shell; $s = $ws.CreateShortcut('{0}'); $s.TargetPath = '{1}'; "
      "$s.WorkingDirectory = '{2}'; $s.Description = '{3}'; $s.Save()";

constexpr std::string_view RUN_ENTRY_SCRIPT
    = "Set-ItemProperty -Path 'HKLM:\\Software\\Microsoft\\Windows\\CurrentVersion\\Run' -Name 'Frameloft' -Value "
      "'\"{0}\" --daemon' -Type String;";

constexpr std::string_view UNINSTALL_ENTRY_SCRIPT
    = "$key = 'HKLM:\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Frameloft';\n"
      "New-Item -Path $key -Force | Out-Null;\n"
      "Set-ItemProperty -Path $key -Name 'DisplayName' -Value 'Frameloft' -Type String;\n"
      "Set-ItemProperty -Path $key -Name 'DisplayVersion' -Value '1.3.5' -Type String;\n"
      "Set-ItemProperty -Path $key -Name 'Publisher' -Value 'Frameloft' -Type String;\n"
      "Set-ItemProperty -Path $key -Name 'InstallLocation' -Value '{0}' -Type String;\n"
      "Set-ItemProperty -Path $key -Name 'UninstallString' -Value '\"{1}\"' -Type String;\n"
      "Set-ItemProperty -Path $key -Name 'DisplayIcon' -Value '\"{2}\",0' -Type String;\n"
      "Set-ItemProperty -Path $key -Name 'NoModify' -Value 1 -Type DWord;\n"
      "Set-ItemProperty -Path $key -Name 'NoRepair' -Value 1 -Type DWord;\n"
      "Set-ItemProperty -Path $key -Name 'EstimatedSize' -Value 16384 -Type DWord;";

} // namespace

std::string config_template(std::string_view api_endpoint)
{
    return "# Frameloft Configuration\n"
           "# Paste your API key from your Frameloft profile in the Settings app, or enter it here:\n"
           "api_endpoint = \""
        + std::string(api_endpoint) + "\"\napi_key = \"\"\n";
}

std::string fill_script(std::string_view script, std::initializer_list<std::string_view> values)
{
    std::string filled;
    for (size_t i = 0; i < script.size(); ++i) {
        const bool marker = script[i] == '{' && i + 2 < script.size()
            && std::isdigit(static_cast<unsigned char>(script[i + 1])) && script[i + 2] == '}';
        const size_t index = marker ? static_cast<size_t>(script[i + 1] - '0') : values.size();
        if (index < values.size()) {
            filled += quote_for_powershell(values.begin()[index]);
            i += 2;
        } else {
            filled += script[i];
        }
    }
    return filled;
}

std::string shortcut_script(std::string_view shortcut_path, std::string_view target, std::string_view description)
{
    const std::string folder = parent_folder(target);
    return fill_script(SHORTCUT_SCRIPT, { shortcut_path, target, folder, description });
}

std::string run_entry_script(std::string_view main_program)
{
    return fill_script(RUN_ENTRY_SCRIPT, { main_program });
}

std::string uninstall_entry_script(std::string_view install_dir)
{
    const std::string uninstaller = join_path(install_dir, "uninstall.exe");
    const std::string main_program = join_path(install_dir, "frameloft.exe");
    return fill_script(UNINSTALL_ENTRY_SCRIPT, { install_dir, uninstaller, main_program });
}

} // namespace frameloft
