/*
 * Sets and restores the ProxyEnable and ProxyServer values under an HKCU key through a backup of
 * those two values. It also clears the proxy environment variables.
 */
#include "support/internet_settings.hpp"

#include "support/registry_backup.hpp"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

namespace frameloft::testing {
namespace {

const std::vector<std::wstring> proxy_values = { L"ProxyEnable", L"ProxyServer" };

} // namespace

void restore_proxy_values(const wchar_t* key)
{
    restore_values(key, proxy_values);
}

void use_direct_connections()
{
    // Uses the default Internet Settings key.
    restore_proxy_values();
    // Names of the environment are matched without regard to case.
    for (const wchar_t* name : { L"HTTP_PROXY", L"HTTPS_PROXY", L"ALL_PROXY", L"NO_PROXY" })
        SetEnvironmentVariableW(name, nullptr);
}

ScopedProxyValues::ScopedProxyValues(const std::wstring& server, const wchar_t* key)
    : key_(key)
{
    // When the backup fails, the test is failed and nothing is set.
    if (auto backed_up = back_up_values(key, proxy_values); !backed_up) {
        ADD_FAILURE() << backed_up.error().text();
        return;
    }
    const DWORD enable = 1;
    RegSetKeyValueW(HKEY_CURRENT_USER, key, L"ProxyEnable", REG_DWORD, &enable, sizeof enable);
    RegSetKeyValueW(HKEY_CURRENT_USER, key, L"ProxyServer", REG_SZ, server.c_str(),
        static_cast<DWORD>((server.size() + 1) * sizeof(wchar_t)));
}

ScopedProxyValues::~ScopedProxyValues()
{
    // Runs even when the constructor returned early.
    restore_proxy_values(key_);
}

} // namespace frameloft::testing
