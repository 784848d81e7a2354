#pragma once

#include <string_view>

namespace frameloft {

// Runs one PowerShell script: "powershell -NoProfile -NonInteractive -Command
// <script>", the system's WindowsPowerShell\v1.0\powershell.exe, without a window, with an empty standard input and its
// output thrown away. Blocks until PowerShell has ended. Whether it started, what it printed and how it ended are not
// looked at: the callers go on in every case.
void run_powershell(std::string_view script);

} // namespace frameloft
