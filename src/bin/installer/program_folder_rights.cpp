#include "program_folder_rights.hpp"

#include "common/system_tools.hpp"
#include "common/utf.hpp"
#include "ffmpeg/candidates.hpp"

#include <aclapi.h>

namespace frameloft {
namespace {

Result<void> check_rights(const std::string& path, Guarded guarded, const SecurityLookup& security_of)
{
    const UniqueLocal descriptor = security_of(path);
    if (descriptor && only_trusted_can_change(descriptor.get(), guarded))
        return {};
    return Error(path).context("Users other than the administrators can still change the program folder");
}

} // namespace

UniqueLocal read_named_security(const std::string& path)
{
    PSECURITY_DESCRIPTOR raw = nullptr;
    if (GetNamedSecurityInfoW(to_wide(path).c_str(), SE_FILE_OBJECT,
            OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, nullptr, nullptr, nullptr, nullptr, &raw)
        != ERROR_SUCCESS)
        return UniqueLocal();
    return UniqueLocal(raw);
}

// Older versions let every user change the folder, so what lies there may be
// a user's own file, with rights that its owner may change again at any time:
// the owner goes first, then the rights. "/L" makes icacls act on a link
// itself instead of on what it leads to, for the folder's own entries and
// while it walks them with "/T"; "/C" goes on past an entry that refuses, which
// the read-back and the delete-and-create of every written file then cover.
void take_back_program_folder()
{
    const std::string folder(INSTALL_DIR);
    (void)run_tool_hidden(
        "icacls.exe", { folder, "/setowner", std::string(ADMINISTRATORS_SID), "/T", "/C", "/L", "/Q" });
    (void)run_tool_hidden("icacls.exe", { folder, "/reset", "/T", "/C", "/L", "/Q" });
}

Result<void> check_program_folder_rights(const std::vector<std::string>& kept_files, const SecurityLookup& security_of)
{
    if (Result<void> folder = check_rights(std::string(INSTALL_DIR), Guarded::Folder, security_of); !folder)
        return folder;
    for (const std::string& file : kept_files)
        if (Result<void> kept = check_rights(file, Guarded::File, security_of); !kept)
            return kept;
    return {};
}

} // namespace frameloft
