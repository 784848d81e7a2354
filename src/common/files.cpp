/*
 * Windows file helpers that take UTF-8 paths and convert them to wide ones: path joining,
 * attribute queries that follow links, folder creation with parents, whole-file reads and atomic
 * replacement. write_file_atomic has write_temporary_beside create a unique file in the target's
 * folder, fill it through write_all and flush it, and then has move_over rename it over the
 * target, retrying while another program holds the target; on a failure the temporary is deleted.
 * is_regular_file and entry_exists share query_attributes, which opens the entry and falls back to
 * a directory search when the system cannot open it through its reparse point.
 */
#include "common/files.hpp"

#include "common/handle.hpp"
#include "common/utf.hpp"
#include "common/win_buffer.hpp"
#include "common/win_error.hpp"

#include <windows.h>

#include <optional>

namespace frameloft {
namespace {

bool is_separator(char c)
{
    return c == '\\' || c == '/';
}

Result<std::wstring> write_temporary_beside(const std::wstring& target, std::string_view bytes)
{
    // The temporary goes in the target's own folder, so the final move stays on one volume; a bare
    // name uses the current folder.
    const size_t cut = target.find_last_of(L"\\/");
    const std::wstring folder = cut == std::wstring::npos ? L"." : target.substr(0, cut);
    wchar_t name[MAX_PATH + 1];
    // With 0 as the unique number, GetTempFileNameW also creates the empty file, so no other
    // caller can take the same name.
    if (!GetTempFileNameW(folder.c_str(), L"flt", 0, name))
        return last_error();
    const std::wstring temporary = name;

    // Share mode 0 keeps other programs out of the temporary while it is written; CREATE_ALWAYS
    // reuses the empty file just made.
    UniqueFile file(
        CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    Result<void> result = file ? write_all(file.get(), bytes) : Result<void>(last_error());
    // The flush puts the content on disk before the rename makes it the target's.
    if (result && !FlushFileBuffers(file.get()))
        result = last_error();
    // The handle is closed before the delete or the move, because an open handle that shares
    // nothing would block both.
    file.reset();
    if (!result) {
        DeleteFileW(temporary.c_str());
        return std::move(result).error();
    }
    return temporary;
}

// Another program reading the target holds it open for a moment; wait it out.
Result<void> move_over(const std::wstring& from, const std::wstring& to)
{
    // Attempts 0 to 20 give 21 tries with 10 ms pauses between them, about 200 ms of waiting at
    // most.
    for (int attempt = 0;; ++attempt) {
        const auto failure
            = win32_failure(MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
        if (!failure)
            return {};
        // Only a sharing violation or denied access is retried; any other code fails at once.
        if (attempt == 20 || (failure->code != ERROR_SHARING_VIOLATION && failure->code != ERROR_ACCESS_DENIED))
            return failure->error();
        Sleep(10);
    }
}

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
    // Only ERROR_CANT_ACCESS_FILE leads to the directory-search fallback; any other failure to
    // open means no readable entry.
    if (const auto failure = win32_failure(entry)) {
        if (failure->code == ERROR_CANT_ACCESS_FILE)
            return reparse_point_attributes(wide);
        return std::nullopt;
    }
    FILE_ATTRIBUTE_TAG_INFO info {};
    // Because the open followed links, these attributes describe the entry that a link leads to.
    if (!GetFileInformationByHandleEx(entry.get(), FileAttributeTagInfo, &info, sizeof info))
        return std::nullopt;
    return EntryAttributes { info.FileAttributes, info.ReparseTag };
}

} // namespace

Result<void> write_all(void* file, std::string_view bytes)
{
    while (!bytes.empty()) {
        // WriteFile takes a DWORD count, so writes go in pieces of at most 1 GiB: 3 GiB goes as
        // three writes when each is written in full.
        const DWORD chunk = bytes.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(bytes.size());
        DWORD written = 0;
        if (!WriteFile(file, bytes.data(), chunk, &written, nullptr))
            return last_error();
        // Only the bytes actually written are dropped, so a short write is resumed with the rest.
        bytes.remove_prefix(written);
    }
    return {};
}

std::string join_path(std::string_view base, std::string_view name)
{
    std::string joined(base);
    // join_path("C:\a", "b") and join_path("C:\a\", "b") both give "C:\a\b".
    if (!joined.empty() && !is_separator(joined.back()))
        joined += '\\';
    joined += name;
    return joined;
}

std::string parent_folder(std::string_view path)
{
    // A path with no separator gives an empty text, and "C:\" gives "C:".
    const size_t cut = path.find_last_of("\\/");
    return cut == std::string_view::npos ? std::string() : std::string(path.substr(0, cut));
}

bool path_exists(const std::string& path)
{
    return GetFileAttributesW(to_wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool is_regular_file(const std::string& path)
{
    const auto entry = query_attributes(path);
    if (!entry)
        return false;
    if (entry->attributes & FILE_ATTRIBUTE_DIRECTORY)
        return false;
    const bool reparse = (entry->attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    // A name-surrogate tag that is still present means a link or junction that was not followed
    // (the search fallback), which does not count; other reparse points count as files.
    return !(reparse && IsReparseTagNameSurrogate(entry->reparse_tag));
}

bool entry_exists(const std::string& path)
{
    return query_attributes(path).has_value();
}

namespace {

bool is_folder(const std::string& path)
{
    const DWORD attributes = GetFileAttributesW(to_wide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// One CreateDirectoryW; a folder already there counts as made.
std::optional<uint32_t> create_folder(const std::string& path)
{
    if (CreateDirectoryW(to_wide(path).c_str(), nullptr))
        return std::nullopt;
    const DWORD code = GetLastError();
    // ERROR_ALREADY_EXISTS also comes when a file is in the way; only an existing folder turns it
    // into success, so a file gives the code back.
    if (code == ERROR_ALREADY_EXISTS && is_folder(path))
        return std::nullopt;
    return code;
}

} // namespace

std::optional<uint32_t> create_folder_with_parents(const std::string& path)
{
    const auto failure = create_folder(path);
    // Only a missing parent (ERROR_PATH_NOT_FOUND) leads to making the parents; any other result
    // is returned as it is.
    if (!failure || *failure != ERROR_PATH_NOT_FOUND)
        return failure;
    const std::string parent = parent_folder(path);
    // The recursion stops when no shorter parent is left, as for "C:", which has no separator.
    if (parent.empty() || parent.size() >= path.size())
        return failure;
    if (const auto parent_failure = create_folder_with_parents(parent))
        return parent_failure;
    // After the parents are made the folder itself is tried again: for "C:\x\y" with "C:\x"
    // missing, the first try fails, "C:\x" is made, and "y" is created.
    return create_folder(path);
}

std::optional<std::string> program_folder()
{
    const auto path = module_file_name();
    if (!path)
        return std::nullopt;
    return parent_folder(to_utf8(*path));
}

Result<std::string> read_file(const std::string& path)
{
    UniqueFile file(
        CreateFileW(to_wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return last_error();
    LARGE_INTEGER size {};
    if (!GetFileSizeEx(file.get(), &size))
        return last_error();
    // The buffer is sized from the length at open time; if the file shrinks meanwhile, a read of
    // zero ends the loop and the resize trims the unread tail.
    std::string bytes(static_cast<size_t>(size.QuadPart), '\0');
    size_t filled = 0;
    while (filled < bytes.size()) {
        const DWORD chunk = bytes.size() - filled > (1u << 30) ? (1u << 30) : static_cast<DWORD>(bytes.size() - filled);
        DWORD read = 0;
        if (!ReadFile(file.get(), bytes.data() + filled, chunk, &read, nullptr))
            return last_error();
        if (read == 0)
            break;
        filled += read;
    }
    bytes.resize(filled);
    return bytes;
}

Result<void> write_file_atomic(const std::string& path, std::string_view bytes)
{
    const std::wstring target = to_wide(path);
    auto temporary = write_temporary_beside(target, bytes);
    if (!temporary)
        return std::move(temporary).error();
    // If the move fails the temporary is removed, and the target keeps its previous content.
    Result<void> moved = move_over(*temporary, target);
    if (!moved)
        DeleteFileW(temporary->c_str());
    return moved;
}

} // namespace frameloft
