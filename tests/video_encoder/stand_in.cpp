#include "stand_in.hpp"

#include "common/utf.hpp"

#include <windows.h>

#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace frameloft::testing {

StandIn::StandIn()
    : folder_(temp_ / "ffmpeg dir")
    , path_(folder_ + "\\ffmpeg.exe")
{
    std::filesystem::create_directories(std::filesystem::path(to_wide(folder_)));
    std::filesystem::copy_file(std::filesystem::path(FRAMELOFT_STAND_IN), std::filesystem::path(to_wide(path_)));
    program_ = HeldProgram::open(path_);
    if (!program_)
        throw std::runtime_error("the stand-in cannot be held open: " + path_);
}

void StandIn::behave(const std::string& lines) const
{
    write_bytes(folder_ + "\\behaviour.txt", lines);
}

std::vector<StandInCall> StandIn::calls() const
{
    std::vector<StandInCall> calls;
    const std::string log = read_bytes(folder_ + "\\calls.log");
    if (log == "<missing>")
        return calls;
    std::istringstream lines(log);
    std::string line;
    StandInCall call;
    while (std::getline(lines, line)) {
        const auto field = [&](const std::string& name) -> const char* {
            return line.rfind(name + ": ", 0) == 0 ? line.c_str() + name.size() + 2 : nullptr;
        };
        if (const char* v = field("command line"))
            call.command_line = v;
        else if (const char* v = field("streams"))
            call.streams = v;
        else if (const char* v = field("input bytes"))
            call.input_bytes = v;
        else if (const char* v = field("pid"))
            call.pid = std::stoul(v);
        else if (line == "end")
            calls.push_back(std::exchange(call, {}));
    }
    return calls;
}

bool process_ended(unsigned long pid)
{
    const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
    if (!process)
        return true;
    const bool ended = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
    CloseHandle(process);
    return ended;
}

} // namespace frameloft::testing
