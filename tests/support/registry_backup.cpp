#include "support/registry_backup.hpp"

#include "common/utf.hpp"
#include "common/win_error.hpp"

#include <windows.h>

namespace frameloft::testing {
namespace {

// Marks a backup whose values are all in place: a program that was killed
// while it made the backup had not changed the user's values yet.
constexpr wchar_t complete_marker[] = L"Complete";

std::wstring backup_key(const std::wstring& key)
{
    std::wstring leaf = key;
    for (wchar_t& c : leaf)
        c = c == L'\\' ? L'/' : c;
    return L"Software\\Frameloft Tests\\Backups\\" + leaf;
}

Result<void> checked(LSTATUS status, const std::wstring& key, const std::wstring& name)
{
    if (status == ERROR_SUCCESS)
        return {};
    return system_error(static_cast<DWORD>(status)).context("cannot write " + to_utf8(key) + "\\" + to_utf8(name));
}

// Copies one value from one HKCU key to another; a value missing at the
// source is deleted at the target.
Result<void> copy_value(const std::wstring& from, const std::wstring& to, const std::wstring& name)
{
    DWORD type = 0;
    DWORD size = 0;
    if (RegGetValueW(HKEY_CURRENT_USER, from.c_str(), name.c_str(), RRF_RT_ANY | RRF_NOEXPAND, &type, nullptr, &size)
        != ERROR_SUCCESS) {
        const LSTATUS deleted = RegDeleteKeyValueW(HKEY_CURRENT_USER, to.c_str(), name.c_str());
        return deleted == ERROR_FILE_NOT_FOUND ? Result<void>() : checked(deleted, to, name);
    }
    std::vector<BYTE> data(size);
    if (const LSTATUS read = RegGetValueW(
            HKEY_CURRENT_USER, from.c_str(), name.c_str(), RRF_RT_ANY | RRF_NOEXPAND, &type, data.data(), &size);
        read != ERROR_SUCCESS)
        return system_error(static_cast<DWORD>(read)).context("cannot read " + to_utf8(from) + "\\" + to_utf8(name));
    return checked(RegSetKeyValueW(HKEY_CURRENT_USER, to.c_str(), name.c_str(), type, data.data(), size), to, name);
}

bool has_value(const std::wstring& key, const wchar_t* name)
{
    return RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name, RRF_RT_ANY, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

} // namespace

Result<void> back_up_values(const std::wstring& key, const std::vector<std::wstring>& names)
{
    restore_values(key, names);
    const std::wstring backup = backup_key(key);
    for (const std::wstring& name : names)
        if (auto copied = copy_value(key, backup, name); !copied)
            return copied;
    const DWORD complete = 1;
    return checked(
        RegSetKeyValueW(HKEY_CURRENT_USER, backup.c_str(), complete_marker, REG_DWORD, &complete, sizeof complete),
        backup, complete_marker);
}

void restore_values(const std::wstring& key, const std::vector<std::wstring>& names)
{
    const std::wstring backup = backup_key(key);
    if (has_value(backup, complete_marker)) {
        for (const std::wstring& name : names)
            // Kept for the next run to try again.
            if (!copy_value(backup, key, name))
                return;
    }
    RegDeleteTreeW(HKEY_CURRENT_USER, backup.c_str());
    RegDeleteKeyW(HKEY_CURRENT_USER, backup.c_str());
}

} // namespace frameloft::testing
