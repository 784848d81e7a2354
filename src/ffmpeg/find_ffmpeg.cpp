#include "ffmpeg/candidates.hpp"
#include "ffmpeg/ffmpeg.hpp"
#include "ffmpeg/trusted_place.hpp"

#include "common/files.hpp"
#include "common/utf.hpp"
#include "common/win_buffer.hpp"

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

bool in_trusted_hands(const std::string& path, Guarded guarded, const SecurityLookup& security_of)
{
    const UniqueLocal descriptor = security_of(path);
    return descriptor && only_trusted_can_change(descriptor.get(), guarded);
}

bool counts(const FfmpegCandidate& candidate, const SecurityLookup& security_of)
{
    if (!is_regular_file(candidate.path))
        return false;
    if (!candidate.needs_trusted_place)
        return true;
    return in_trusted_hands(candidate.path, Guarded::File, security_of)
        && in_trusted_hands(containing_folder(candidate.path), Guarded::Folder, security_of);
}

} // namespace

std::optional<std::string> find_ffmpeg()
{
    return find_ffmpeg(read_security);
}

std::optional<std::string> find_ffmpeg(const SecurityLookup& security_of)
{
    for (FfmpegCandidate& candidate : ffmpeg_candidates(program_folder(), search_path())) {
        if (counts(candidate, security_of))
            return std::move(candidate.path);
    }
    return std::nullopt;
}

} // namespace frameloft
