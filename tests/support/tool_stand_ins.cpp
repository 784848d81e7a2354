#include "support/tool_stand_ins.hpp"

#include "common/files.hpp"
#include "common/system_tools.hpp"
#include "common/utf.hpp"

#include <filesystem>

namespace frameloft::testing {

std::string tool_stand_in_program()
{
    return FRAMELOFT_TOOL_STAND_IN;
}

void place_tool_stand_ins(const std::string& folder)
{
    for (const char* tool : TOOL_PATHS) {
        const std::string path = join_path(folder, tool);
        // Nested paths such as WindowsPowerShell\v1.0 need their folders made before the copy.
        std::filesystem::create_directories(std::filesystem::path(to_wide(parent_folder(path))));
        std::filesystem::copy_file(
            to_wide(tool_stand_in_program()), to_wide(path), std::filesystem::copy_options::overwrite_existing);
    }
}

StandInTools::StandInTools()
    : variable_(TOOL_FOLDER_VARIABLE, to_wide(folder_.path()))
{
    place_tool_stand_ins(folder_.path());
    use_tool_folder(folder_.path());
}

StandInTools::~StandInTools()
{
    // After this body, variable_ is destroyed before folder_, so the variable is restored before
    // the folder is removed.
    use_tool_folder({});
}

} // namespace frameloft::testing
