#pragma once

#include "support/scoped_variable.hpp"
#include "support/temp_folder.hpp"

#include <string>

namespace frameloft::testing {

// The tool stand-in (tests/support/tool_stand_in.cpp) as built.
std::string tool_stand_in_program();

// The tools' paths below the tool folder, as the system folder holds them.
inline constexpr const char* TOOL_PATHS[]
    = { "net.exe", "taskkill.exe", "icacls.exe", "cmd.exe", "WindowsPowerShell\\v1.0\\powershell.exe" };

// Puts the stand-in into a folder under each of TOOL_PATHS.
void place_tool_stand_ins(const std::string& folder);

// The program builds under test (frameloft_program_under_test) take their
// tools from the folder that this variable names.
inline constexpr const wchar_t* TOOL_FOLDER_VARIABLE = L"FRAMELOFT_TOOL_FOLDER";

// A folder of stand-in tools, named as the tool folder of this process and,
// through TOOL_FOLDER_VARIABLE, of the program builds under test that it
// starts, while the value lives.
class StandInTools {
public:
    StandInTools();
    ~StandInTools();
    StandInTools(const StandInTools&) = delete;
    StandInTools& operator=(const StandInTools&) = delete;

    const std::string& folder() const { return folder_.path(); }

private:
    TempFolder folder_;
    ScopedVariable variable_;
};

} // namespace frameloft::testing
