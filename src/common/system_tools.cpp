#include "common/system_tools.hpp"

#include "common/child_process.hpp"
#include "common/command_line.hpp"
#include "common/files.hpp"
#include "common/utf.hpp"
#include "common/win_buffer.hpp"

#include <windows.h>

namespace frameloft {
namespace {

// Function-local, so that a test build may name its folder from a static
// initializer of its own.
std::optional<std::string>& named_tool_folder()
{
    static std::optional<std::string> folder;
    return folder;
}

} // namespace

std::optional<std::string> system_folder()
{
    const auto folder = read_into_growing_buffer([](wchar_t* buffer, DWORD capacity) {
        const UINT length = GetSystemDirectoryW(buffer, capacity);
        if (length == 0)
            return BufferFill { BufferFill::failed, 0 };
        if (length >= capacity)
            return BufferFill { BufferFill::grow, length };
        return BufferFill { BufferFill::done, length };
    });
    if (!folder || folder->empty())
        return std::nullopt;
    return to_utf8(*folder);
}

std::optional<std::string> tool_folder()
{
    const std::optional<std::string>& named = named_tool_folder();
    if (!named)
        return system_folder();
    if (named->empty())
        return std::nullopt;
    return named;
}

std::optional<uint32_t> run_tool_hidden(std::string_view relative_path, const std::vector<std::string>& arguments)
{
    // Without the folder, a bare name would be looked up in the current folder.
    const auto folder = tool_folder();
    if (!folder)
        return std::nullopt;
    std::string_view name = relative_path.substr(relative_path.find_last_of('\\') + 1);
    name = name.substr(0, name.rfind(".exe"));
    return run_hidden_and_wait(join_path(*folder, relative_path), join_command_line(name, arguments), *folder);
}

void use_tool_folder(std::optional<std::string> folder)
{
    named_tool_folder() = std::move(folder);
}

} // namespace frameloft
