#pragma once

#include <string>
#include <vector>

namespace frameloft::testing {

// The file names of the three shortcuts the settings program puts on a desktop.
inline const std::vector<std::string> DESKTOP_SHORTCUTS
    = { "Frameloft.lnk", "Frameloft Video.lnk", "Frameloft Settings.lnk" };

// A desktop folder that the settings program looks at, by the name the tests
// give it: "profile" (%USERPROFILE%\Desktop), "onedrive"
// (%USERPROFILE%\OneDrive\Desktop) or "public" (%PUBLIC%\Desktop).
inline std::string desktop_folder(
    const std::string& profile, const std::string& public_folder, const std::string& which)
{
    if (which == "profile")
        return profile + "\\Desktop";
    if (which == "onedrive")
        return profile + "\\OneDrive\\Desktop";
    return public_folder + "\\Desktop";
}

} // namespace frameloft::testing
