#include "ffmpeg/file_test.hpp"

#include "common/handle.hpp"
#include "common/utf.hpp"

#include <windows.h>

#include <optional>

namespace frameloft {
namespace {

struct EntryAttributes {
    DWORD attributes = 0;
    DWORD reparse_tag = 0;
};

// The reparse point's own attributes, for entries that the system cannot open
// through their reparse point (a tag it does not know, such as an app alias).
std::optional<EntryAttributes> reparse_point_attributes(const std::wstring& path)
{
    // A wildcard would make the search report some other entry.
    if (path.find_first_of(L"*?") != std::wstring::npos)
        return std::nullopt;
    WIN32_FIND_DATAW found {};
    const UniqueFind search(FindFirstFileW(path.c_str(), &found));
    if (!search)
        return std::nullopt;
    // dwReserved0 carries the reparse tag when the entry is a reparse point.
    const bool reparse = (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    return EntryAttributes { found.dwFileAttributes, reparse ? found.dwReserved0 : 0 };
}

// The attributes of the entry at path, links and junctions followed.
std::optional<EntryAttributes> query_attributes(const std::string& path)
{
    const std::wstring wide = to_wide(path);
    // No access rights are needed to read attributes; backup semantics let folders open too.
    const UniqueFile entry(CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!entry) {
        if (GetLastError() == ERROR_CANT_ACCESS_FILE)
            return reparse_point_attributes(wide);
        return std::nullopt;
    }
    FILE_ATTRIBUTE_TAG_INFO info {};
    if (!GetFileInformationByHandleEx(entry.get(), FileAttributeTagInfo, &info, sizeof info))
        return std::nullopt;
    return EntryAttributes { info.FileAttributes, info.ReparseTag };
}

} // namespace

bool is_regular_file(const std::string& path)
{
    const auto entry = query_attributes(path);
    if (!entry)
        return false;
    if (entry->attributes & FILE_ATTRIBUTE_DIRECTORY)
        return false;
    const bool reparse = (entry->attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    return !(reparse && IsReparseTagNameSurrogate(entry->reparse_tag));
}

bool entry_exists(const std::string& path)
{
    return query_attributes(path).has_value();
}

} // namespace frameloft
