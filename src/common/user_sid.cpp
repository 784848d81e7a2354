/*
 * Produces security identifiers as Sid values that own their bytes, from a process token, a
 * well-known type or SID text. Each path copies the identifier out of a buffer the system filled
 * or allocated before that buffer is freed. Failures give an empty Sid, except in
 * current_user_sid, which returns nullopt.
 */
#include "common/user_sid.hpp"

#include "common/handle.hpp"
#include "common/utf.hpp"

#include <sddl.h>

namespace frameloft {

Sid copy_sid(PSID sid)
{
    std::vector<BYTE> bytes(sid && IsValidSid(sid) ? GetLengthSid(sid) : 0);
    if (!bytes.empty() && !CopySid(static_cast<DWORD>(bytes.size()), bytes.data(), sid))
        bytes.clear();
    return Sid(std::move(bytes));
}

std::optional<Sid> current_user_sid()
{
    HANDLE raw_token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw_token))
        return std::nullopt;
    const UniqueHandle token(raw_token);
    DWORD size = 0;
    // This first call only asks for the required size, so its failure is expected; size stays 0
    // when the token cannot be queried.
    GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
    std::vector<BYTE> buffer(size);
    if (size == 0 || !GetTokenInformation(token.get(), TokenUser, buffer.data(), size, &size))
        return std::nullopt;
    return copy_sid(reinterpret_cast<const TOKEN_USER*>(buffer.data())->User.Sid);
}

Sid well_known_sid(WELL_KNOWN_SID_TYPE type)
{
    std::vector<BYTE> bytes(SECURITY_MAX_SID_SIZE);
    DWORD size = SECURITY_MAX_SID_SIZE;
    if (!CreateWellKnownSid(type, nullptr, bytes.data(), &size))
        size = 0;
    bytes.resize(size);
    return Sid(std::move(bytes));
}

std::string sid_text(PSID sid)
{
    LPWSTR raw = nullptr;
    if (!ConvertSidToStringSidW(sid, &raw))
        return {};
    const UniqueLocal owned(raw);
    return to_utf8(raw);
}

Sid sid_from_text(const std::string& text)
{
    PSID raw = nullptr;
    if (!ConvertStringSidToSidW(to_wide(text).c_str(), &raw))
        return Sid({});
    const UniqueLocal owned(raw);
    return copy_sid(raw);
}

} // namespace frameloft
