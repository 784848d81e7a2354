#include "fresh_file.hpp"

#include "common/utf.hpp"
#include "common/win_error.hpp"

namespace frameloft {

Result<UniqueFile> create_fresh_file(const std::string& path, DWORD share)
{
    const std::wstring wide = to_wide(path);
    if (!DeleteFileW(wide.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND)
        return last_error();
    // Never an existing file: whatever took the name since is not opened.
    UniqueFile file(
        CreateFileW(wide.c_str(), GENERIC_WRITE, share, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return last_error();
    return file;
}

} // namespace frameloft
