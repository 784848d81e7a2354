#include "overlay/xdotool.hpp"

#include "support/linux_command.hpp"

namespace frameloft::testing {

std::string xdotool(const std::vector<std::string>& arguments)
{
    std::vector<std::string> words { "xdotool" };
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::string command = "xdotool";
    for (const std::string& argument : arguments)
        command += " " + argument;

    const std::optional<LinuxRun> run = run_linux(words);
    if (!run)
        return "no answer from " + command;
    if (run->exit_code != 0)
        return command + " exited with " + std::to_string(run->exit_code) + ": " + run->output;
    return "";
}

} // namespace frameloft::testing
