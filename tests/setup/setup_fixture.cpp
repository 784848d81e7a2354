#include "setup_fixture.hpp"

#include "common/command_line.hpp"
#include "common/utf.hpp"
#include "common/win_buffer.hpp"
#include "ffmpeg/candidates.hpp"
#include "support/wait_until.hpp"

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

std::optional<ShownBox> wait_for_message_box(const std::string& caption, std::chrono::milliseconds timeout)
{
    HWND window = nullptr;
    const std::wstring wide_caption = to_wide(caption);
    if (!wait_until([&] { return (window = FindWindowW(L"#32770", wide_caption.c_str())) != nullptr; }, timeout))
        return std::nullopt;
    // The static control of a message box's text has the id 0xFFFF.
    wchar_t text[4096] = {};
    wait_until([&] { return GetDlgItemTextW(window, 0xFFFF, text, 4096) > 0; }, std::chrono::seconds(5));
    return ShownBox { window, to_utf8(text) };
}

void press_button(const ShownBox& box, int button)
{
    PostMessageW(static_cast<HWND>(box.window), WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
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
