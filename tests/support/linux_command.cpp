#include "support/linux_command.hpp"

#include "common/files.hpp"
#include "common/utf.hpp"
#include "support/start_process.hpp"
#include "support/temp_folder.hpp"
#include "support/wait_until.hpp"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <filesystem>

namespace frameloft::testing {
namespace {

// One word for /bin/sh, whatever it holds.
std::string shell_quoted(std::string_view word)
{
    std::string quoted = "'";
    for (const char c : word)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

} // namespace

std::string windows_path(std::string_view linux_path)
{
    std::string path = "Z:" + std::string(linux_path);
    std::ranges::replace(path, '/', '\\');
    return path;
}

LinuxFolder::LinuxFolder()
{
    // Process ids start again with every Wine server: a name is taken only once
    // the folder is new, so that nothing of an earlier run is found in it.
    static std::atomic<int> counter { 0 };
    for (;;) {
        unix_ = "/tmp/frameloft-linux-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(counter++) + "-"
            + std::to_string(GetTickCount64());
        windows_ = testing::windows_path(unix_);
        if (CreateDirectoryW(to_wide(windows_).c_str(), nullptr) || GetLastError() != ERROR_ALREADY_EXISTS)
            return;
    }
}

LinuxFolder::~LinuxFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(to_wide(windows_)), ignored);
}

std::optional<LinuxRun> run_linux(const std::vector<std::string>& words, std::chrono::milliseconds bound)
{
    LinuxFolder folder;
    std::string command;
    for (const std::string& word : words)
        command += (command.empty() ? "" : " ") + shell_quoted(word);
    // The code file appears whole (renamed into place) and only after the output is written.
    write_bytes(folder.windows_path("run.sh"),
        "( " + command + " ) >" + shell_quoted(folder.unix_path("output")) + " 2>&1 </dev/null\n" + "echo $? >"
            + shell_quoted(folder.unix_path("code.tmp")) + " && mv " + shell_quoted(folder.unix_path("code.tmp")) + " "
            + shell_quoted(folder.unix_path("code")) + "\n");

    const auto started = start_process("", "Z:\\bin\\sh " + folder.unix_path("run.sh"));
    if (!started) {
        ADD_FAILURE() << started.error().text();
        return std::nullopt;
    }

    const std::string code_file = folder.windows_path("code");
    if (!wait_until([&] { return path_exists(code_file); }, bound))
        return std::nullopt;
    const std::string code = read_bytes(code_file);
    LinuxRun run;
    if (std::from_chars(code.data(), code.data() + code.size(), run.exit_code).ec != std::errc {})
        return std::nullopt;
    run.output = read_bytes(folder.windows_path("output"));
    return run;
}

std::optional<std::string> linux_clipboard_text()
{
    const auto run = run_linux({ "xclip", "-o", "-selection", "clipboard" });
    if (!run || run->exit_code != 0)
        return std::nullopt;
    return run->output;
}

} // namespace frameloft::testing
