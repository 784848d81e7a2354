#include "ffmpeg/trusted_place.hpp"

#include "common/user_sid.hpp"
#include "common/utf.hpp"

#include <aclapi.h>

namespace frameloft {
namespace {

// NT SERVICE\TrustedInstaller, which owns the system's own files and folders.
constexpr char TRUSTED_INSTALLER[] = "S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";

// The rights that let a holder change what ffmpeg.exe runs as: the file's
// bytes, or which file and DLLs the folder holds (a folder that others may add
// to could also gain DLLs, or an ffmpeg.exe.local folder, that ffmpeg.exe
// would load before the system's).
constexpr ACCESS_MASK FILE_CHANGES = FILE_WRITE_DATA | FILE_APPEND_DATA | DELETE | WRITE_DAC | WRITE_OWNER;
constexpr ACCESS_MASK FOLDER_CHANGES
    = FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | FILE_DELETE_CHILD | DELETE | WRITE_DAC | WRITE_OWNER;

bool is_trusted(PSID sid)
{
    static const std::optional<Sid> user = current_user_sid();
    static const Sid administrators = well_known_sid(WinBuiltinAdministratorsSid);
    static const Sid system = well_known_sid(WinLocalSystemSid);
    static const Sid trusted_installer = sid_from_text(TRUSTED_INSTALLER);
    return (user && user->matches(sid)) || administrators.matches(sid) || system.matches(sid)
        || trusted_installer.matches(sid);
}

// OWNER RIGHTS stands for the owner, who is trusted by the time the ACEs are read.
bool is_owner_rights(PSID sid)
{
    static const Sid owner_rights = well_known_sid(WinCreatorOwnerRightsSid);
    return owner_rights.matches(sid);
}

bool allows_change(ACCESS_MASK mask, Guarded guarded)
{
    GENERIC_MAPPING file_mapping { FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE, FILE_ALL_ACCESS };
    MapGenericMask(&mask, &file_mapping);
    return (mask & (guarded == Guarded::File ? FILE_CHANGES : FOLDER_CHANGES)) != 0;
}

// False when the ACE lets someone untrusted change the object, or when it is of
// a kind whose effect cannot be told here.
bool ace_keeps_trust(const void* ace, Guarded guarded)
{
    const auto* header = static_cast<const ACE_HEADER*>(ace);
    // An inherit-only ACE (such as CREATOR OWNER's) is a template for new
    // children; it grants nothing on the object itself.
    if (header->AceFlags & INHERIT_ONLY_ACE)
        return true;
    switch (header->AceType) {
    case ACCESS_ALLOWED_ACE_TYPE:
    case ACCESS_ALLOWED_CALLBACK_ACE_TYPE: {
        // A callback ACE has the same layout and may grant its rights.
        const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(ace);
        const PSID sid = const_cast<DWORD*>(&allowed->SidStart);
        return !allows_change(allowed->Mask, guarded) || is_trusted(sid) || is_owner_rights(sid);
    }
    case ACCESS_DENIED_ACE_TYPE:
    case ACCESS_DENIED_CALLBACK_ACE_TYPE:
    case ACCESS_DENIED_OBJECT_ACE_TYPE:
    case ACCESS_DENIED_CALLBACK_OBJECT_ACE_TYPE:
        return true;
    default:
        return false;
    }
}

} // namespace

bool only_trusted_can_change(PSECURITY_DESCRIPTOR descriptor, Guarded guarded)
{
    PSID owner = nullptr;
    BOOL defaulted = FALSE;
    if (!GetSecurityDescriptorOwner(descriptor, &owner, &defaulted) || !owner || !is_trusted(owner))
        return false;
    BOOL present = FALSE;
    PACL dacl = nullptr;
    if (!GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted) || !present || !dacl)
        return false;
    for (DWORD index = 0; index < dacl->AceCount; ++index) {
        void* ace = nullptr;
        if (!GetAce(dacl, index, &ace) || !ace_keeps_trust(ace, guarded))
            return false;
    }
    return true;
}

UniqueLocal read_security(HANDLE object)
{
    PSECURITY_DESCRIPTOR raw = nullptr;
    if (GetSecurityInfo(object, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, nullptr,
            nullptr, nullptr, nullptr, &raw)
        != ERROR_SUCCESS)
        return UniqueLocal();
    return UniqueLocal(raw);
}

PlaceReader system_place_reader()
{
    return {
        .security_of = [](HANDLE object, const std::string&) { return read_security(object); },
        .attributes_of = [](const std::string& path) { return GetFileAttributesW(to_wide(path).c_str()); },
    };
}

} // namespace frameloft
