/*
 * Makes the folder a recording writes into, named by process id and time under the temporary
 * directory. The guard removes that folder with all its contents when it goes.
 */
#include "video_recorder/recording_dir.hpp"

#include "common/files.hpp"
#include "common/utf.hpp"
#include "common/win_error.hpp"

#include <windows.h>

#include <chrono>
#include <filesystem>

namespace frameloft {
namespace {

using GetTempPath2 = DWORD(WINAPI*)(DWORD, LPWSTR);

// GetTempPath2W where the system has it (it gives SYSTEM processes their own
// folder), else GetTempPathW.
std::wstring temp_directory()
{
    // GetTempPath2W is looked up at run time, so the code also runs where kernel32 lacks it.
    auto* get_temp_path = reinterpret_cast<GetTempPath2>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetTempPath2W")));
    wchar_t buffer[MAX_PATH + 2] {};
    const DWORD length = get_temp_path ? get_temp_path(MAX_PATH + 1, buffer) : GetTempPathW(MAX_PATH + 1, buffer);
    // A length over the size given means the buffer was too small, and a failed call returns 0;
    // both give an empty string.
    return std::wstring(buffer, length <= MAX_PATH + 1 ? length : 0);
}

uint64_t nanoseconds_since_1970()
{
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
    // A clock set before 1970 gives 0.
    return ns > 0 ? static_cast<uint64_t>(ns) : 0;
}

} // namespace

Result<std::string> create_recording_dir()
{
    const std::string name
        = "frameloft_" + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(nanoseconds_since_1970());
    const std::string path = join_path(to_utf8(temp_directory()), name);
    if (const auto failure = create_folder_with_parents(path))
        return system_error(*failure).context("Failed to create temporary recording directory");
    return path;
}

RecordingDirGuard::~RecordingDirGuard()
{
    std::error_code ignored;
    // The error_code overload reports failure instead of throwing from the destructor.
    std::filesystem::remove_all(std::filesystem::path(to_wide(path_)), ignored);
}

} // namespace frameloft
