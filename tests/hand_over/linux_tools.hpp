#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace frameloft::testing {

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

// What a Linux shell command printed (standard output and error together).
struct LinuxRun {
    int exit_code = -1;
    std::string output;
};

// Runs a command with /bin/sh and waits for it to end (bounded): Linux programs
// started from Wine give no process handle to wait on, so the command reports
// its exit code through a file. nullopt when it could not be run or never ended.
[[nodiscard]] std::optional<LinuxRun> run_linux(const std::string& command);

// Points Wine's browser launcher at a script that writes each link it is asked
// to open into a file, and puts the previous setting back when it goes.
class CapturedBrowser {
public:
    CapturedBrowser();
    ~CapturedBrowser();
    CapturedBrowser(const CapturedBrowser&) = delete;
    CapturedBrowser& operator=(const CapturedBrowser&) = delete;

    // False when the launcher could not be redirected.
    bool ready() const { return ready_; }
    // The links opened so far, one a line.
    std::string opened() const;

private:
    LinuxFolder folder_;
    std::optional<std::wstring> previous_;
    bool ready_ = false;
};

// The clipboard's text as Linux programs see it (through xclip).
[[nodiscard]] std::optional<std::string> linux_clipboard_text();

} // namespace frameloft::testing
