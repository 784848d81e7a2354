/*
 * Reads a file's owner SID by path and judges whether an owner is the current user, the built-in
 * Administrators group or Local System. The SIDs compared are built once, on the first call.
 */
#include "ffmpeg/file_owner.hpp"

#include "common/handle.hpp"
#include "common/utf.hpp"

#include <aclapi.h>

namespace frameloft {

std::optional<Sid> file_owner(const std::string& path)
{
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR raw = nullptr;
    if (GetNamedSecurityInfoW(
            to_wide(path).c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr, &raw)
        != ERROR_SUCCESS)
        return std::nullopt;
    // owner points into this descriptor, so the descriptor is held until copy_sid has run.
    const UniqueLocal descriptor(raw);
    return copy_sid(owner);
}

bool is_trusted_owner(PSID owner)
{
    // When the user's SID is unavailable, only the two groups count.
    static const std::optional<Sid> user = current_user_sid();
    static const Sid administrators = well_known_sid(WinBuiltinAdministratorsSid);
    static const Sid system = well_known_sid(WinLocalSystemSid);
    return (user && user->matches(owner)) || administrators.matches(owner) || system.matches(owner);
}

} // namespace frameloft
