#include "support/internet_settings.hpp"

#include <windows.h>

#include <string>
#include <vector>

namespace frameloft::testing {
namespace {

constexpr const wchar_t* proxy_values[] = { L"ProxyEnable", L"ProxyServer" };
// Marks a backup whose values are all in place: a program that crashed while
// making it had not changed the user's values yet.
constexpr wchar_t complete_marker[] = L"Complete";

std::wstring backup_key(const wchar_t* key)
{
    std::wstring leaf = key;
    for (wchar_t& c : leaf)
        c = c == L'\\' ? L'/' : c;
    return L"Software\\Frameloft Tests\\Proxy backups\\" + leaf;
}

// Copies one value from one HKCU key to another; a value missing at the
// source is deleted at the target.
void copy_value(const std::wstring& from, const std::wstring& to, const wchar_t* name)
{
    DWORD type = 0;
    DWORD size = 0;
    if (RegGetValueW(HKEY_CURRENT_USER, from.c_str(), name, RRF_RT_ANY | RRF_NOEXPAND, &type, nullptr, &size)
        != ERROR_SUCCESS) {
        RegDeleteKeyValueW(HKEY_CURRENT_USER, to.c_str(), name);
        return;
    }
    std::vector<BYTE> data(size);
    if (RegGetValueW(HKEY_CURRENT_USER, from.c_str(), name, RRF_RT_ANY | RRF_NOEXPAND, &type, data.data(), &size)
        == ERROR_SUCCESS)
        RegSetKeyValueW(HKEY_CURRENT_USER, to.c_str(), name, type, data.data(), size);
}

bool has_value(const std::wstring& key, const wchar_t* name)
{
    return RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name, RRF_RT_ANY, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

} // namespace

void restore_proxy_values(const wchar_t* key)
{
    const std::wstring backup = backup_key(key);
    if (has_value(backup, complete_marker)) {
        for (const wchar_t* name : proxy_values)
            copy_value(backup, key, name);
    }
    RegDeleteTreeW(HKEY_CURRENT_USER, backup.c_str());
    RegDeleteKeyW(HKEY_CURRENT_USER, backup.c_str());
}

void use_direct_connections()
{
    restore_proxy_values();
    // Names of the environment are matched without regard to case.
    for (const wchar_t* name : { L"HTTP_PROXY", L"HTTPS_PROXY", L"ALL_PROXY", L"NO_PROXY" })
        SetEnvironmentVariableW(name, nullptr);
}

ScopedProxyValues::ScopedProxyValues(const std::wstring& server, const wchar_t* key)
    : key_(key)
{
    // A crashed run's values go first, so that the backup holds the user's own.
    restore_proxy_values(key);
    const std::wstring backup = backup_key(key);
    for (const wchar_t* name : proxy_values)
        copy_value(key, backup, name);
    const DWORD complete = 1;
    RegSetKeyValueW(HKEY_CURRENT_USER, backup.c_str(), complete_marker, REG_DWORD, &complete, sizeof complete);

    const DWORD enable = 1;
    RegSetKeyValueW(HKEY_CURRENT_USER, key, L"ProxyEnable", REG_DWORD, &enable, sizeof enable);
    RegSetKeyValueW(HKEY_CURRENT_USER, key, L"ProxyServer", REG_SZ, server.c_str(),
        static_cast<DWORD>((server.size() + 1) * sizeof(wchar_t)));
}

ScopedProxyValues::~ScopedProxyValues()
{
    restore_proxy_values(key_);
}

} // namespace frameloft::testing
