#pragma once

#include "common/error.hpp"

#include <chrono>
#include <string>

namespace frameloft {

// Keeps the ffmpeg.exe found in the folder only when it is the very file that
// the download would place there (its SHA-256 is the expected one); removes
// anything else of that name. True when one is kept; an error when one that
// is not kept cannot be removed.
[[nodiscard]] Result<bool> keep_only_expected_ffmpeg(const std::string& folder);

// Fetches ffmpeg.exe into the folder through "ffmpeg.exe.tmp" beside it; the
// file takes its name only when its SHA-256 is the expected one. Reports
// nothing: setup goes on without it.
void install_ffmpeg(const std::string& folder, const std::string& url, std::chrono::milliseconds timeout);

} // namespace frameloft
