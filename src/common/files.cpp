#include "common/files.hpp"

#include "common/handle.hpp"
#include "common/utf.hpp"
#include "common/win_buffer.hpp"
#include "common/win_error.hpp"

#include <windows.h>

namespace frameloft {
namespace {

bool is_separator(char c)
{
    return c == '\\' || c == '/';
}

Result<std::wstring> write_temporary_beside(const std::wstring& target, std::string_view bytes)
{
    const size_t cut = target.find_last_of(L"\\/");
    const std::wstring folder = cut == std::wstring::npos ? L"." : target.substr(0, cut);
    wchar_t name[MAX_PATH + 1];
    if (!GetTempFileNameW(folder.c_str(), L"flt", 0, name))
        return last_error();
    const std::wstring temporary = name;

    UniqueFile file(
        CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    Result<void> result = file ? write_all(file.get(), bytes) : Result<void>(last_error());
    if (result && !FlushFileBuffers(file.get()))
        result = last_error();
    file.reset();
    if (!result) {
        DeleteFileW(temporary.c_str());
        return std::move(result).error();
    }
    return temporary;
}

// Another program reading the target holds it open for a moment; wait it out.
bool move_over(const std::wstring& from, const std::wstring& to)
{
    for (int attempt = 0;; ++attempt) {
        if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return true;
        const DWORD error = GetLastError();
        if (attempt == 20 || (error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED))
            return false;
        Sleep(10);
    }
}

} // namespace

Result<void> write_all(HANDLE file, std::string_view bytes)
{
    while (!bytes.empty()) {
        const DWORD chunk = bytes.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(bytes.size());
        DWORD written = 0;
        if (!WriteFile(file, bytes.data(), chunk, &written, nullptr))
            return last_error();
        bytes.remove_prefix(written);
    }
    return {};
}

std::string join_path(std::string_view base, std::string_view name)
{
    std::string joined(base);
    if (!joined.empty() && !is_separator(joined.back()))
        joined += '\\';
    joined += name;
    return joined;
}

std::string parent_folder(std::string_view path)
{
    const size_t cut = path.find_last_of("\\/");
    return cut == std::string_view::npos ? std::string() : std::string(path.substr(0, cut));
}

bool path_exists(const std::string& path)
{
    return GetFileAttributesW(to_wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::optional<std::string> program_folder()
{
    const auto path = module_file_name();
    if (!path)
        return std::nullopt;
    return parent_folder(to_utf8(*path));
}

Result<std::string> read_file(const std::string& path)
{
    UniqueFile file(
        CreateFileW(to_wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return last_error();
    LARGE_INTEGER size {};
    if (!GetFileSizeEx(file.get(), &size))
        return last_error();
    std::string bytes(static_cast<size_t>(size.QuadPart), '\0');
    size_t filled = 0;
    while (filled < bytes.size()) {
        const DWORD chunk = bytes.size() - filled > (1u << 30) ? (1u << 30) : static_cast<DWORD>(bytes.size() - filled);
        DWORD read = 0;
        if (!ReadFile(file.get(), bytes.data() + filled, chunk, &read, nullptr))
            return last_error();
        if (read == 0)
            break;
        filled += read;
    }
    bytes.resize(filled);
    return bytes;
}

Result<void> write_file_atomic(const std::string& path, std::string_view bytes)
{
    const std::wstring target = to_wide(path);
    auto temporary = write_temporary_beside(target, bytes);
    if (!temporary)
        return std::move(temporary).error();
    if (!move_over(*temporary, target)) {
        Error error = last_error();
        DeleteFileW(temporary->c_str());
        return error;
    }
    return {};
}

} // namespace frameloft
