#include "support/stand_in_log.hpp"

#include "support/temp_folder.hpp"

#include <nlohmann/json.hpp>

#include <sstream>

namespace frameloft::testing {

std::vector<StandInRun> stand_in_runs(const std::string& log)
{
    std::vector<StandInRun> runs;
    const std::string text = read_bytes(log);
    if (text == "<missing>")
        return runs;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const nlohmann::json record = nlohmann::json::parse(line);
        runs.push_back({ record.at("tool").get<std::string>(), record.at("command_line").get<std::string>(),
            record.at("arguments").get<std::vector<std::string>>(), record.at("stdin").get<std::string>(),
            record.at("current_folder").get<std::string>(), record.at("created").get<uint64_t>(),
            record.at("ran").get<uint64_t>() });
    }
    return runs;
}

void PrintTo(const ToolRun& run, std::ostream* out)
{
    *out << run.tool;
    for (const std::string& argument : run.arguments)
        *out << " [" << argument << "]";
}

std::vector<ToolRun> tool_runs(const std::string& log)
{
    std::vector<ToolRun> runs;
    for (StandInRun& run : stand_in_runs(log))
        runs.push_back({ std::move(run.tool), std::move(run.arguments) });
    return runs;
}

} // namespace frameloft::testing
