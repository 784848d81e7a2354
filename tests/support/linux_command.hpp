#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace frameloft::testing {

// A Linux path as Wine's drive Z: shows it ("/tmp/a" is "Z:\tmp\a").
std::string windows_path(std::string_view linux_path);

// A fresh folder under the Linux /tmp, seen from Wine through drive Z:,
// removed with its content when the value goes.
class LinuxFolder {
public:
    LinuxFolder();
    ~LinuxFolder();
    LinuxFolder(const LinuxFolder&) = delete;
    LinuxFolder& operator=(const LinuxFolder&) = delete;

    // "/tmp/<name>/<file>" for Linux programs.
    std::string unix_path(const std::string& file) const { return unix_ + "/" + file; }
    // "Z:\tmp\<name>\<file>" for Windows calls.
    std::string windows_path(const std::string& file) const { return windows_ + "\\" + file; }

private:
    std::string unix_;
    std::string windows_;
};

// What a Linux command printed (standard output and error together).
struct LinuxRun {
    int exit_code = -1;
    std::string output;
};

// Runs a Linux program with its arguments (each passed as one word, as it is)
// and waits for it to end, within the bound: Linux programs started from Wine
// give no process handle to wait on, so the command reports its exit code
// through a file. nullopt when it could not be run or never ended.
[[nodiscard]] std::optional<LinuxRun> run_linux(
    const std::vector<std::string>& words, std::chrono::milliseconds bound = std::chrono::seconds(60));

// The clipboard's text as Linux programs see it (through xclip).
[[nodiscard]] std::optional<std::string> linux_clipboard_text();

} // namespace frameloft::testing
