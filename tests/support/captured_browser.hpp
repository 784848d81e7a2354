#pragma once

#include "support/linux_command.hpp"

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace frameloft::testing {

// Points Wine's browser launcher (the WineBrowser key) at a script that writes
// each link it is asked to open into a file of its own, and puts the previous
// setting back (or none, when there was none) when it goes.
class CapturedBrowser {
public:
    CapturedBrowser();
    ~CapturedBrowser();
    CapturedBrowser(const CapturedBrowser&) = delete;
    CapturedBrowser& operator=(const CapturedBrowser&) = delete;

    // False when the launcher could not be redirected.
    bool ready() const { return ready_; }
    // Waits until the link has been opened.
    bool wait_for(const std::string& link) const;
    // The links of every launch that this process, or the process named,
    // has asked for so far, once they have reached the browser. A launch is
    // asynchronous and launches may arrive out of order, so it waits until the
    // launchers that the asking process started (winebrowser.exe, which starts
    // the script and ends) have ended, then opens a marker of its own and waits
    // for it: the marker starts a launcher of its own, so a script already
    // started cannot arrive after it. The markers are left out of every list.
    // Another process must be past its last launch before the call (back in
    // its message loop, say): a launch it has yet to ask for is not waited for.
    std::vector<std::string> links_launched_so_far(DWORD asked_by = GetCurrentProcessId()) const;

private:
    // Every line of the file, the markers included.
    std::vector<std::string> lines() const;

    LinuxFolder folder_;
    std::optional<std::wstring> previous_;
    bool ready_ = false;
};

} // namespace frameloft::testing
