#include "overlay/xdotool.hpp"

#include "common/files.hpp"
#include "common/utf.hpp"
#include "support/wait_until.hpp"

#include <windows.h>

#include <atomic>
#include <filesystem>

namespace frameloft::testing {
namespace {

// The folder of this test program's run where xdo.sh leaves its exit codes,
// a new one under the build folder: a folder named after Wine process ids
// could hold the markers of an earlier run, since the ids start again with
// every Wine server.
class MarkerFolder {
public:
    MarkerFolder()
    {
        for (;;) {
            LARGE_INTEGER now {};
            QueryPerformanceCounter(&now);
            unix_ = std::string(XDO_MARKER_ROOT) + "/xdo-" + std::to_string(GetCurrentProcessId()) + "-"
                + std::to_string(now.QuadPart);
            windows_ = "Z:" + unix_;
            for (char& c : windows_)
                c = c == '/' ? '\\' : c;
            if (CreateDirectoryW(to_wide(windows_).c_str(), nullptr) || GetLastError() != ERROR_ALREADY_EXISTS)
                return;
        }
    }
    ~MarkerFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(to_wide(windows_), ignored);
    }
    MarkerFolder(const MarkerFolder&) = delete;
    MarkerFolder& operator=(const MarkerFolder&) = delete;

    const std::string& unix_path() const { return unix_; }
    const std::string& windows_path() const { return windows_; }

private:
    std::string unix_;
    std::string windows_;
};

const MarkerFolder& marker_folder()
{
    static const MarkerFolder folder;
    return folder;
}

} // namespace

std::string xdotool(const std::vector<std::string>& arguments)
{
    static std::atomic<int> counter { 0 };
    const std::string name = "marker-" + std::to_string(counter++);
    const std::string unix_marker = marker_folder().unix_path() + "/" + name;
    const std::string marker = marker_folder().windows_path() + "\\" + name;

    std::string command = "Z:\\bin\\sh " XDO_SCRIPT " " + unix_marker;
    for (const std::string& argument : arguments)
        command += " " + argument;
    std::wstring wide = to_wide(command);
    STARTUPINFOW startup {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process {};
    if (!CreateProcessW(nullptr, wide.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return "cannot start " + command;
    if (process.hProcess)
        CloseHandle(process.hProcess);
    if (process.hThread)
        CloseHandle(process.hThread);

    if (!wait_until([&] { return path_exists(marker); }))
        return "no answer from " + command;
    auto code = read_file(marker);
    DeleteFileW(to_wide(marker).c_str());
    if (!code)
        return "unreadable exit code of " + command;
    const std::string& text = *code;
    if (text != "0\n")
        return command + " exited with " + text;
    return "";
}

} // namespace frameloft::testing
