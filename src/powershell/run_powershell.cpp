#include "powershell/run_powershell.hpp"

#include "common/system_tools.hpp"

#include <string>

namespace frameloft {

void run_powershell(std::string_view script)
{
    // Standard input and output go to the NUL device: a script that prints a
    // lot cannot fill a pipe that nobody reads.
    (void)run_tool_hidden("WindowsPowerShell\\v1.0\\powershell.exe",
        { "-NoProfile", "-NonInteractive", "-Command", std::string(script) });
}

} // namespace frameloft
