#pragma once

#include "support/temp_folder.hpp"

#include <windows.h>

#include <optional>
#include <string>

namespace frameloft::testing {

// Points %APPDATA% of this process (and the children it starts) at a fresh
// folder holding an empty Frameloft folder, and puts the previous value back
// when it goes.
class ScopedAppData {
public:
    ScopedAppData();
    ~ScopedAppData();
    ScopedAppData(const ScopedAppData&) = delete;
    ScopedAppData& operator=(const ScopedAppData&) = delete;

    // %APPDATA%\Frameloft
    std::string config_folder() const { return folder_ / "Frameloft"; }
    std::string file(const std::string& name) const { return config_folder() + "\\" + name; }

private:
    TempFolder folder_;
    std::optional<std::wstring> previous_;
};

} // namespace frameloft::testing
