#include "ffmpeg/held_program.hpp"

#include "common/utf.hpp"
#include "common/win_buffer.hpp"

#include <string_view>

namespace frameloft {
namespace {

// GetFinalPathNameByHandleW answers "\\?\C:\..." or "\\?\UNC\server\...";
// programs are started by the plain form.
std::wstring without_long_path_prefix(std::wstring path)
{
    constexpr std::wstring_view UNC = L"\\\\?\\UNC\\";
    constexpr std::wstring_view LONG = L"\\\\?\\";
    if (path.starts_with(UNC))
        return L"\\\\" + path.substr(UNC.size());
    if (path.starts_with(LONG))
        return path.substr(LONG.size());
    return path;
}

std::optional<std::string> final_path(HANDLE file)
{
    const auto path = read_into_growing_buffer([&](wchar_t* buffer, DWORD capacity) {
        return length_or_needed(
            GetFinalPathNameByHandleW(file, buffer, capacity, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS), capacity);
    });
    if (!path || !is_valid_utf16(*path))
        return std::nullopt;
    return to_utf8(without_long_path_prefix(*path));
}

bool is_file(HANDLE file)
{
    BY_HANDLE_FILE_INFORMATION information {};
    return GetFileInformationByHandle(file, &information)
        && (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

} // namespace

HeldProgram::HeldProgram(UniqueFile file, std::string path)
    : file_(std::move(file))
    , path_(std::move(path))
{
}

std::optional<HeldProgram> HeldProgram::open(const std::string& path)
{
    // No write or delete sharing: an open that fails because another program
    // already writes the file, or may delete it, is refused the same way.
    UniqueFile file(CreateFileW(to_wide(path).c_str(), GENERIC_READ | FILE_EXECUTE, FILE_SHARE_READ, nullptr,
        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file || !is_file(file.get()))
        return std::nullopt;
    std::optional<std::string> own_path = final_path(file.get());
    if (!own_path)
        return std::nullopt;
    return HeldProgram(std::move(file), std::move(*own_path));
}

} // namespace frameloft
