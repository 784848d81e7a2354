#pragma once

#include "common/error.hpp"
#include "config/config.hpp"
#include "http/http_client.hpp"

#include <chrono>
#include <string>
#include <string_view>

namespace frameloft {

// Bounds each of the two requests until its reply head, and each body read.
inline constexpr std::chrono::milliseconds UPLOAD_TIMEOUT = http::UPLOAD_TIMEOUT;

// Puts one encoded file on the web service and returns its public link: a POST
// of the file's description to the upload endpoint with the API key, then a PUT
// of the bytes to the presigned URL it answers. No retries, no state kept.
[[nodiscard]] Result<std::string> upload_file(std::string_view bytes, std::string_view extension,
    std::string_view content_type, const Config& config, std::chrono::milliseconds timeout = UPLOAD_TIMEOUT);

} // namespace frameloft
