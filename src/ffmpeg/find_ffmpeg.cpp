#include "ffmpeg/candidates.hpp"
#include "ffmpeg/ffmpeg.hpp"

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

} // namespace

std::optional<std::string> find_ffmpeg()
{
    for (std::string& candidate : ffmpeg_candidates(program_folder(), search_path())) {
        if (is_regular_file(candidate))
            return std::move(candidate);
    }
    return std::nullopt;
}

} // namespace frameloft
