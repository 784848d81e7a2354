#pragma once

#include "common/error.hpp"
#include "http/http_client.hpp"

#include <string>
#include <string_view>

namespace frameloft {

// Copies the reply body into an open file (a HANDLE) and returns the SHA-256
// of what was written, hashed on the way so that 64 MB are not held in memory.
[[nodiscard]] Result<std::string> copy_body_hashed(http::Reply& reply, void* file);

// True when a digest in hex is FFMPEG_SHA256; a deployment may write either in capitals.
[[nodiscard]] bool is_expected_ffmpeg_digest(std::string_view hex);

// True when the file at path is a regular file, not a link, whose SHA-256 is
// FFMPEG_SHA256: the very file that the download would place there.
[[nodiscard]] bool holds_expected_ffmpeg(const std::string& path);

} // namespace frameloft
