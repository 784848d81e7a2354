#include "ffmpeg/candidates.hpp"
#include "ffmpeg/ffmpeg.hpp"
#include "ffmpeg/file_owner.hpp"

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

bool counts(const FfmpegCandidate& candidate, const OwnerLookup& owner_of)
{
    if (!is_regular_file(candidate.path))
        return false;
    if (!candidate.needs_trusted_owner)
        return true;
    const std::optional<Sid> owner = owner_of(candidate.path);
    return owner && is_trusted_owner(owner->get());
}

} // namespace

std::optional<std::string> find_ffmpeg()
{
    return find_ffmpeg(file_owner);
}

std::optional<std::string> find_ffmpeg(const OwnerLookup& owner_of)
{
    for (FfmpegCandidate& candidate : ffmpeg_candidates(program_folder(), search_path())) {
        if (counts(candidate, owner_of))
            return std::move(candidate.path);
    }
    return std::nullopt;
}

} // namespace frameloft
