/*
 * Locates the per-user Frameloft folder under APPDATA, creating it on demand. It seeds a missing
 * file there from a copy beside the running program. When APPDATA is unset or holds unpaired
 * surrogates that UTF-8 cannot carry, APPDATA_FALLBACK is used instead.
 */
#include "config_dir/config_dir.hpp"

#include "common/files.hpp"
#include "common/utf.hpp"
#include "common/win_buffer.hpp"

#include <windows.h>

#include <filesystem>

namespace frameloft {
namespace {

std::string app_data()
{
    const auto value = environment_variable(L"APPDATA");
    if (!value || !is_valid_utf16(*value))
        return std::string(APPDATA_FALLBACK);
    return to_utf8(*value);
}

void copy_from_program_folder(const std::string& target, std::string_view name)
{
    const auto folder = program_folder();
    if (!folder)
        return;
    const std::string candidate = join_path(*folder, name);
    if (!path_exists(candidate))
        return;
    // A failed copy is ignored: the caller then finds the target still missing and goes on as on a
    // first run.
    CopyFileExW(to_wide(candidate).c_str(), to_wide(target).c_str(), nullptr, nullptr, nullptr, 0);
}

} // namespace

std::string config_dir()
{
    const std::string dir = join_path(app_data(), "Frameloft");
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(to_wide(dir)), ignored);
    return dir;
}

std::string config_file_path(std::string_view name)
{
    const std::string target = join_path(config_dir(), name);
    if (!path_exists(target))
        copy_from_program_folder(target, name);
    return target;
}

} // namespace frameloft
