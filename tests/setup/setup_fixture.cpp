#include "setup_fixture.hpp"

#include "common/command_line.hpp"
#include "common/utf.hpp"
#include "common/win_buffer.hpp"
#include "ffmpeg/candidates.hpp"

#include <windows.h>

#include <filesystem>

namespace frameloft::testing {

std::string stand_in_program()
{
    return FRAMELOFT_TOOL_STAND_IN;
}

std::string built_program(const std::string& name)
{
    // Each program is built in the folder of its sources.
    static const std::pair<std::string_view, std::string_view> folders[] = { { "frameloft.exe", "frameloft" },
        { "frameloft-video.exe", "frameloft-video" }, { "frameloft-settings.exe", "settings" },
        { "uninstall.exe", "uninstall" }, { "frameloft_installer.exe", "installer" } };
    for (const auto& [program, folder] : folders)
        if (program == name)
            return std::string(FRAMELOFT_BUILT_PROGRAMS) + "\\" + std::string(folder) + "\\" + name;
    return {};
}

void place_stand_ins(const std::string& folder, const std::vector<std::string>& names)
{
    for (const std::string& name : names)
        std::filesystem::copy_file(to_wide(stand_in_program()), to_wide(folder + "\\" + name),
            std::filesystem::copy_options::overwrite_existing);
}

void remove_install_dir()
{
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(to_wide(INSTALL_DIR)), ignored);
}

UniqueHandle start_program(
    const std::string& program, const std::vector<std::string>& arguments, const std::string& working_folder)
{
    std::wstring command_line = to_wide(join_command_line(program, arguments));
    const std::wstring folder = to_wide(working_folder);
    STARTUPINFOW startup { .cb = sizeof(STARTUPINFOW) };
    PROCESS_INFORMATION started {};
    if (!CreateProcessW(to_wide(program).c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr,
            folder.empty() ? nullptr : folder.c_str(), &startup, &started))
        return {};
    CloseHandle(started.hThread);
    return UniqueHandle(started.hProcess);
}

bool wait_for_exit(const UniqueHandle& process, std::chrono::milliseconds timeout)
{
    return WaitForSingleObject(process.get(), static_cast<DWORD>(timeout.count())) == WAIT_OBJECT_0;
}

} // namespace frameloft::testing
