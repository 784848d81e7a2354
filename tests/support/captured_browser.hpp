#pragma once

#include "support/linux_command.hpp"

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
    // The links opened so far, one a line.
    std::string opened() const;
    std::vector<std::string> links() const;
    // Waits until the link has been opened.
    bool wait_for(const std::string& link) const;
    // Every link opened so far, once a marker link that this opens now through
    // the same launcher has come: a launch asked for before, a wrong one
    // included, had a head start on the marker and has come by then. The
    // markers are left out; { "<the marker never came>" } when it did not.
    std::vector<std::string> links_before_marker() const;

private:
    LinuxFolder folder_;
    std::optional<std::wstring> previous_;
    bool ready_ = false;
};

} // namespace frameloft::testing
