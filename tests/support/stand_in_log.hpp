#pragma once

#include "support/file_time.hpp"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace frameloft::testing {

// One run of the tool stand-in, as it logged it; the times are FILETIME counts
// (support/file_time.hpp).
struct StandInRun {
    std::string tool;
    std::string command_line;
    std::vector<std::string> arguments;
    std::string standard_input;
    std::string current_folder;
    uint64_t created; // when its process was made
    uint64_t ran; // when it began to run
};

// What a run was asked to do: the tool and its arguments.
struct ToolRun {
    std::string tool;
    std::vector<std::string> arguments;
    bool operator==(const ToolRun&) const = default;
};
void PrintTo(const ToolRun& run, std::ostream* out);

// The runs logged in a file as tool and arguments, in order.
std::vector<ToolRun> tool_runs(const std::string& log);

// The runs logged in a file, in order; none when the file is missing.
std::vector<StandInRun> stand_in_runs(const std::string& log);

} // namespace frameloft::testing
