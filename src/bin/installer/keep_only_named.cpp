#include "keep_only_named.hpp"

#include "common/handle.hpp"
#include "common/utf.hpp"
#include "common/win_error.hpp"

#include <windows.h>

#include <algorithm>

namespace frameloft {
namespace {

// Paths stay in UTF-16 as the file system gave them: a name that is not valid
// UTF-16 would come back from UTF-8 as another name, and its entry would stay.
struct Entry {
    std::wstring path;
    std::wstring name;
    DWORD attributes;
};

// Read whole before anything is removed, so that the removals do not disturb
// the walk.
Result<std::vector<Entry>> entries_of(const std::wstring& folder)
{
    WIN32_FIND_DATAW found {};
    const UniqueFind search(FindFirstFileW((folder + L"\\*").c_str(), &found));
    if (!search)
        return last_error().context(to_utf8(folder));
    std::vector<Entry> entries;
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..")
            entries.push_back({ folder + L"\\" + name, name, found.dwFileAttributes });
    } while (FindNextFileW(search.get(), &found));
    if (GetLastError() != ERROR_NO_MORE_FILES)
        return last_error().context(to_utf8(folder));
    return entries;
}

bool is_named(const std::wstring& name, const std::vector<std::string_view>& names)
{
    return std::ranges::any_of(names, [&](std::string_view kept) {
        return CompareStringOrdinal(name.c_str(), -1, to_wide(kept).c_str(), -1, TRUE) == CSTR_EQUAL;
    });
}

// The attribute is cleared on the entry itself: a link's target keeps its own.
Result<void> clear_read_only(const Entry& entry)
{
    if (!(entry.attributes & FILE_ATTRIBUTE_READONLY))
        return {};
    const UniqueFile opened(
        CreateFileW(entry.path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
            nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (const auto failure = win32_failure(opened))
        return failure->error();
    FILE_BASIC_INFO normal { .FileAttributes = FILE_ATTRIBUTE_NORMAL };
    if (const auto failure
        = win32_failure(SetFileInformationByHandle(opened.get(), FileBasicInfo, &normal, sizeof normal)))
        return failure->error();
    return {};
}

Result<void> remove_all_but(const std::wstring& folder, const std::vector<std::string_view>& names);

// A link or junction to a folder goes with RemoveDirectoryW, which removes the
// link itself and leaves the folder that it leads to alone.
Result<void> remove_entry(const Entry& entry)
{
    const bool folder = entry.attributes & FILE_ATTRIBUTE_DIRECTORY;
    if (folder && !(entry.attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        if (Result<void> emptied = remove_all_but(entry.path, {}); !emptied)
            return emptied;
    Result<void> removed = clear_read_only(entry);
    if (removed && !(folder ? RemoveDirectoryW(entry.path.c_str()) : DeleteFileW(entry.path.c_str())))
        removed = last_error();
    return std::move(removed).context(to_utf8(entry.path));
}

Result<void> remove_all_but(const std::wstring& folder, const std::vector<std::string_view>& names)
{
    Result<std::vector<Entry>> entries = entries_of(folder);
    if (!entries)
        return std::move(entries).error();
    for (const Entry& entry : *entries)
        if (!is_named(entry.name, names))
            if (Result<void> removed = remove_entry(entry); !removed)
                return removed;
    return {};
}

} // namespace

Result<void> keep_only_named(const std::string& folder, const std::vector<std::string_view>& names)
{
    return remove_all_but(to_wide(folder), names)
        .context("A file or folder left in the program folder could not be removed");
}

} // namespace frameloft
