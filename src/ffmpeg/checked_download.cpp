#include "ffmpeg/checked_download.hpp"

#include "build_config.hpp"
#include "common/files.hpp"
#include "common/sha256.hpp"

#include <algorithm>
#include <cctype>

namespace frameloft {

Result<std::string> copy_body_hashed(http::Reply& reply, void* file)
{
    auto digest = Sha256::create();
    if (!digest)
        return std::move(digest).error();
    Result<void> copied = reply.read_body([&](std::string_view chunk) -> Result<void> {
        if (Result<void> hashed = digest->update(chunk); !hashed)
            return hashed;
        return write_all(file, chunk);
    });
    if (!copied)
        return std::move(copied).error();
    return digest->finish_hex();
}

bool is_expected_ffmpeg_digest(std::string_view hex)
{
    return std::ranges::equal(hex, FFMPEG_SHA256, [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
}

} // namespace frameloft
