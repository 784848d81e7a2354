// Linked into the program builds under test, never into the products: their
// Windows tools come from the folder that %FRAMELOFT_TOOL_FOLDER% names when it
// is set, so that a test can put stand-ins there. The products take them from
// the system folder only.
#include "common/system_tools.hpp"
#include "common/utf.hpp"
#include "common/win_buffer.hpp"

namespace {

const bool tool_folder_named = [] {
    if (const auto folder = frameloft::environment_variable(L"FRAMELOFT_TOOL_FOLDER"))
        frameloft::use_tool_folder(frameloft::to_utf8(*folder));
    return true;
}();

} // namespace
