#pragma once

#include <string>

namespace frameloft::testing {

// The user's Internet Settings key, where WinHTTP's user proxy comes from.
inline constexpr wchar_t internet_settings_key[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";

// Puts the proxy values a test set under an HKCU key back as they were before
// (the user's own values, or none), also after a test program that set them
// crashed: the values wait in a backup key that outlives the program.
void restore_proxy_values(const wchar_t* key = internet_settings_key);

// Lets the HTTP requests of this process, and of the programs it starts, go
// straight to a test service on the loopback: the user's proxy values are put
// back (restore_proxy_values) and the proxy variables of the environment are
// cleared. Every test fixture that sends HTTP requests calls it first.
void use_direct_connections();

// Sets ProxyEnable = 1 and ProxyServer under an HKCU key for one test and
// restores the previous values when it goes.
class ScopedProxyValues {
public:
    explicit ScopedProxyValues(const std::wstring& server, const wchar_t* key = internet_settings_key);
    ~ScopedProxyValues();
    ScopedProxyValues(const ScopedProxyValues&) = delete;
    ScopedProxyValues& operator=(const ScopedProxyValues&) = delete;

private:
    const wchar_t* key_;
};

} // namespace frameloft::testing
