#include "ffmpeg/candidates.hpp"
#include "ffmpeg/ffmpeg.hpp"
#include "ffmpeg/trusted_place.hpp"

#include "common/files.hpp"
#include "common/utf.hpp"
#include "common/win_buffer.hpp"

#include <algorithm>

namespace frameloft {
namespace {

// PATH as UTF-8; none when it is unset or holds an unpaired surrogate, since
// its entries could not be named faithfully.
std::optional<std::string> search_path()
{
    const auto value = environment_variable(L"PATH");
    if (!value || !is_valid_utf16(*value))
        return std::nullopt;
    return to_utf8(*value);
}

std::optional<std::string> full_path(const std::string& path)
{
    const std::wstring wide = to_wide(path);
    const auto full = read_into_growing_buffer([&](wchar_t* buffer, DWORD capacity) {
        return length_or_needed(GetFullPathNameW(wide.c_str(), capacity, buffer, nullptr), capacity);
    });
    if (!full || !is_valid_utf16(*full))
        return std::nullopt;
    return to_utf8(*full);
}

// Whoever may change a link changes where the path leads, whatever the rights
// of the place it leads to; an entry whose attributes cannot be read may be one.
bool goes_through_link(const std::string& path, const PlaceReader& reader)
{
    const std::optional<std::string> full = full_path(path);
    if (!full)
        return true;
    return std::ranges::any_of(entries_below_root(*full), [&](const std::string& entry) {
        const DWORD attributes = reader.attributes_of(entry);
        return attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    });
}

bool in_trusted_hands(HANDLE object, const std::string& path, Guarded guarded, const PlaceReader& reader)
{
    const UniqueLocal descriptor = reader.security_of(object, path);
    return descriptor && only_trusted_can_change(descriptor.get(), guarded);
}

// The folder is read through its own handle, opened only to read its
// security; the held file below it keeps it from being renamed meanwhile.
bool folder_in_trusted_hands(const std::string& folder, const PlaceReader& reader)
{
    const UniqueFile opened(
        CreateFileW(to_wide(folder).c_str(), READ_CONTROL, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    return opened && in_trusted_hands(opened.get(), folder, Guarded::Folder, reader);
}

// The candidate held open when it counts. Its rights are read through the
// hold and its folder is the one that holds the file opened, so that the
// checks and every later start see one and the same file.
std::optional<HeldProgram> held_if_counts(const FfmpegCandidate& candidate, const PlaceReader& reader)
{
    if (candidate.needs_trusted_place && goes_through_link(candidate.path, reader))
        return std::nullopt;
    std::optional<HeldProgram> held = HeldProgram::open(candidate.path);
    if (!held || !candidate.needs_trusted_place)
        return held;
    if (!in_trusted_hands(held->file(), held->path(), Guarded::File, reader)
        || !folder_in_trusted_hands(containing_folder(held->path()), reader))
        return std::nullopt;
    return held;
}

} // namespace

std::optional<HeldProgram> find_ffmpeg()
{
    return find_ffmpeg(system_place_reader());
}

std::optional<HeldProgram> find_ffmpeg(const PlaceReader& reader)
{
    for (const FfmpegCandidate& candidate : ffmpeg_candidates(program_folder(), search_path())) {
        if (std::optional<HeldProgram> held = held_if_counts(candidate, reader))
            return held;
    }
    return std::nullopt;
}

} // namespace frameloft
