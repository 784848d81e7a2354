#include "powershell/desktop_dirs.hpp"

#include "common/utf.hpp"
#include "common/win_buffer.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <system_error>

namespace frameloft {
namespace {

// The variable's value when it is set and valid Unicode.
std::optional<std::filesystem::path> usable_variable(const wchar_t* name)
{
    const auto value = environment_variable(name);
    if (!value || !is_valid_utf16(*value))
        return std::nullopt;
    return std::filesystem::path(*value);
}

bool has_entry(const std::filesystem::path& path)
{
    std::error_code ignored;
    return std::filesystem::exists(path, ignored);
}

void append_existing(std::vector<std::filesystem::path>& list, const std::filesystem::path& candidate)
{
    if (has_entry(candidate) && std::find(list.begin(), list.end(), candidate) == list.end())
        list.push_back(candidate);
}

} // namespace

std::vector<std::filesystem::path> desktop_dirs()
{
    std::vector<std::filesystem::path> list;
    if (const auto profile = usable_variable(L"USERPROFILE")) {
        append_existing(list, *profile / L"Desktop");
        append_existing(list, *profile / L"OneDrive" / L"Desktop");
    }
    if (const auto public_folder = usable_variable(L"PUBLIC"))
        append_existing(list, *public_folder / L"Desktop");
    return list;
}

} // namespace frameloft
