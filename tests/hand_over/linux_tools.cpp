/*
 * Helpers for the hand-over tests that reach the Linux side of Wine: folders under /tmp reachable
 * from both sides, running a shell command and collecting its exit code and output through files,
 * redirecting Wine's browser launcher through the WineBrowser "Browsers" registry value, and
 * reading the clipboard with xclip. CapturedBrowser uses run_linux to make its script executable
 * and a LinuxFolder to hold that script and the file it appends links to; linux_clipboard_text is
 * run_linux with xclip.
 */
#include "hand_over/linux_tools.hpp"

#include "common/files.hpp"
#include "common/handle.hpp"
#include "common/utf.hpp"
#include "support/temp_folder.hpp"
#include "support/wait_until.hpp"

#include <atomic>
#include <filesystem>

namespace frameloft::testing {
namespace {

constexpr wchar_t browser_key[] = L"Software\\Wine\\WineBrowser";

// Process id, a per-process counter and the tick count together keep names apart across test
// processes, across calls within one process and across reruns; the atomic counter keeps
// concurrent calls distinct too.
std::string unique_name(const char* kind)
{
    static std::atomic<int> counter { 0 };
    return std::string("frameloft-") + kind + "-" + std::to_string(GetCurrentProcessId()) + "-"
        + std::to_string(counter++) + "-" + std::to_string(GetTickCount64());
}

std::optional<std::wstring> read_browsers_value()
{
    HKEY raw = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, browser_key, 0, KEY_QUERY_VALUE, &raw) != ERROR_SUCCESS)
        return std::nullopt;
    UniqueRegKey key(raw);
    wchar_t value[1024] {};
    // One wide character less than the zero-filled buffer is offered, so the last one stays zero
    // and the result is terminated even if the stored data is not.
    DWORD size = sizeof value - sizeof(wchar_t);
    if (RegQueryValueExW(key.get(), L"Browsers", nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size)
        != ERROR_SUCCESS)
        return std::nullopt;
    return std::wstring(value);
}

bool write_browsers_value(const std::optional<std::wstring>& value)
{
    HKEY raw = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, browser_key, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &raw, nullptr)
        != ERROR_SUCCESS)
        return false;
    UniqueRegKey key(raw);
    // No previous value means the value did not exist, so restoring deletes it instead of writing
    // an empty one.
    if (!value)
        return RegDeleteValueW(key.get(), L"Browsers") == ERROR_SUCCESS;
    // The byte count includes the terminating zero, as REG_SZ data expects.
    return RegSetValueExW(key.get(), L"Browsers", 0, REG_SZ, reinterpret_cast<const BYTE*>(value->c_str()),
               static_cast<DWORD>((value->size() + 1) * sizeof(wchar_t)))
        == ERROR_SUCCESS;
}

} // namespace

LinuxFolder::LinuxFolder()
{
    const std::string name = unique_name("linux");
    unix_ = "/tmp/" + name;
    windows_ = "Z:\\tmp\\" + name;
    std::filesystem::create_directories(std::filesystem::path(to_wide(windows_)));
}

LinuxFolder::~LinuxFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(to_wide(windows_)), ignored);
}

std::optional<LinuxRun> run_linux(const std::string& command)
{
    LinuxFolder folder;
    // The exit code goes to code.tmp and is then renamed to code, so the polling below sees code
    // only once it is complete; output and error share one file and standard input comes from
    // /dev/null.
    write_bytes(folder.windows_path("run.sh"),
        "( " + command + " ) >" + folder.unix_path("output") + " 2>&1 </dev/null\n" + "echo $? >"
            + folder.unix_path("code.tmp") + " && mv " + folder.unix_path("code.tmp") + " " + folder.unix_path("code")
            + "\n");

    std::wstring line = to_wide("Z:\\bin\\sh " + folder.unix_path("run.sh"));
    STARTUPINFOW startup { .cb = sizeof(STARTUPINFOW) };
    PROCESS_INFORMATION process {};
    // The command line is passed as a mutable buffer because CreateProcessW may write into it.
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return std::nullopt;
    UniqueHandle owned_process(process.hProcess);
    UniqueHandle owned_thread(process.hThread);

    const std::string code_file = folder.windows_path("code");
    // Waits for the code file rather than the process, up to 60 seconds; the folder and its files
    // are removed when the function returns.
    if (!wait_until([&] { return path_exists(code_file); }, std::chrono::seconds(60)))
        return std::nullopt;
    LinuxRun run;
    // The file holds the number and a newline, e.g. "0\n", which stoi reads as 0.
    run.exit_code = std::stoi(read_bytes(code_file));
    run.output = read_bytes(folder.windows_path("output"));
    return run;
}

CapturedBrowser::CapturedBrowser()
    : previous_(read_browsers_value())
{
    // The script appends its first argument, one line per call, to the opened file.
    write_bytes(
        folder_.windows_path("browser.sh"), "#!/bin/sh\nprintf '%s\\n' \"$1\" >>" + folder_.unix_path("opened") + "\n");
    const auto made_executable = run_linux("chmod +x " + folder_.unix_path("browser.sh"));
    // Short-circuits: the registry is changed only after chmod ran and exited with 0.
    ready_ = made_executable && made_executable->exit_code == 0
        && write_browsers_value(to_wide(folder_.unix_path("browser.sh")));
}

CapturedBrowser::~CapturedBrowser()
{
    // Runs before folder_ is destroyed, so the launcher stops pointing at the script before the
    // script is removed; an earlier absent value is deleted again.
    write_browsers_value(previous_);
}

std::string CapturedBrowser::opened() const
{
    const std::string text = read_bytes(folder_.windows_path("opened"));
    // File content equal to "<missing>" is reported as no links at all.
    return text == "<missing>" ? "" : text;
}

std::optional<std::string> linux_clipboard_text()
{
    const auto run = run_linux("xclip -o -selection clipboard");
    if (!run || run->exit_code != 0)
        return std::nullopt;
    return run->output;
}

} // namespace frameloft::testing
