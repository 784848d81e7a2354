#pragma once

#include "ffmpeg/held_program.hpp"
#include "support/temp_folder.hpp"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace frameloft::testing {

// One run of the stand-in ffmpeg.exe as it recorded itself.
struct StandInCall {
    std::string command_line;
    std::string streams; // "<input> <output> <error>": "pipe", "char" (the null device), ...
    std::string input_bytes; // a count, or "unread"
    unsigned long pid = 0;
};

// The stand-in copied as ffmpeg.exe into a fresh folder whose name holds a space.
class StandIn {
public:
    StandIn();

    const std::string& path() const { return path_; }
    // The copy, held open as a lookup would hold it.
    const HeldProgram& program() const { return *program_; }
    std::string folder() const { return folder_; }

    // Replaces behaviour.txt (see ffmpeg_stand_in.cpp).
    void behave(const std::string& lines) const;

    // The runs recorded so far, in order.
    std::vector<StandInCall> calls() const;

private:
    TempFolder temp_;
    std::string folder_;
    std::string path_;
    std::optional<HeldProgram> program_;
};

// True when the process with this id has ended (or is gone).
bool process_ended(unsigned long pid);

} // namespace frameloft::testing
