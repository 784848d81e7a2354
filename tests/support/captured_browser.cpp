/*
 * Redirects Wine's browser setting under HKCU to a shell script that appends each link to a file,
 * and reads the links back from that file. The constructor saves the old registry value before
 * writing the script path, and the destructor writes the saved value back or deletes it.
 * links_launched_so_far orders launches by opening its own unique marker link and keeping only the
 * lines before it.
 */
#include "support/captured_browser.hpp"

#include "common/handle.hpp"
#include "common/utf.hpp"
#include "support/running_processes.hpp"
#include "support/temp_folder.hpp"
#include "support/wait_until.hpp"

#include <windows.h>

#include <shellapi.h>

#include <algorithm>
#include <atomic>
#include <sstream>

namespace frameloft::testing {
namespace {

constexpr wchar_t BROWSER_KEY[] = L"Software\\Wine\\WineBrowser";
constexpr std::string_view MARKER = "http://127.0.0.1/captured-browser-marker-";

std::optional<std::wstring> read_browsers_value()
{
    HKEY raw = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, BROWSER_KEY, 0, KEY_QUERY_VALUE, &raw) != ERROR_SUCCESS)
        return std::nullopt;
    UniqueRegKey key(raw);
    wchar_t value[1024] {};
    // One character is held back so the zeroed array stays terminated even if the stored string
    // has no terminator.
    DWORD size = sizeof value - sizeof(wchar_t);
    if (RegQueryValueExW(key.get(), L"Browsers", nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size)
        != ERROR_SUCCESS)
        return std::nullopt;
    return std::wstring(value);
}

bool write_browsers_value(const std::optional<std::wstring>& value)
{
    HKEY raw = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, BROWSER_KEY, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &raw, nullptr)
        != ERROR_SUCCESS)
        return false;
    UniqueRegKey key(raw);
    if (!value)
        return RegDeleteValueW(key.get(), L"Browsers") == ERROR_SUCCESS;
    // The byte count includes the terminating null.
    return RegSetValueExW(key.get(), L"Browsers", 0, REG_SZ, reinterpret_cast<const BYTE*>(value->c_str()),
               static_cast<DWORD>((value->size() + 1) * sizeof(wchar_t)))
        == ERROR_SUCCESS;
}

} // namespace

CapturedBrowser::CapturedBrowser()
    : previous_(read_browsers_value())
{
    write_bytes(
        folder_.windows_path("browser.sh"), "#!/bin/sh\nprintf '%s\\n' \"$1\" >>" + folder_.unix_path("opened") + "\n");
    const auto made_executable = run_linux({ "chmod", "+x", folder_.unix_path("browser.sh") });
    // Ready only when chmod ran with exit code 0 and the registry value was written.
    ready_ = made_executable && made_executable->exit_code == 0
        && write_browsers_value(to_wide(folder_.unix_path("browser.sh")));
}

CapturedBrowser::~CapturedBrowser()
{
    write_browsers_value(previous_);
}

std::vector<std::string> CapturedBrowser::lines() const
{
    std::vector<std::string> lines;
    const std::string text = read_bytes(folder_.windows_path("opened"));
    // A "<missing>" result is read as an empty file.
    std::istringstream in(text == "<missing>" ? "" : text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

bool CapturedBrowser::wait_for(const std::string& link) const
{
    return wait_until([&] {
        const std::vector<std::string> seen = lines();
        return std::ranges::find(seen, link) != seen.end();
    });
}

std::vector<std::string> CapturedBrowser::links_launched_so_far(DWORD asked_by) const
{
    static std::atomic<int> count { 0 };
    if (!started_processes_ended(asked_by, L"winebrowser.exe"))
        return { "<a launch never ended>" };
    // The process id and a counter shared by all calls make each marker distinct, so another
    // call's marker is never taken for this one.
    const std::string marker
        = std::string(MARKER) + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++count);
    ShellExecuteW(nullptr, L"open", to_wide(marker).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    if (!wait_for(marker))
        return { "<the marker never reached the browser>" };
    std::vector<std::string> launched;
    for (const std::string& line : lines()) {
        // Lines after the marker come from later launches and are not returned; earlier markers
        // are skipped.
        if (line == marker)
            break;
        if (!line.starts_with(MARKER))
            launched.push_back(line);
    }
    return launched;
}

} // namespace frameloft::testing
