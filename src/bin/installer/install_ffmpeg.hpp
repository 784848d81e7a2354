#pragma once

#include <chrono>
#include <string>

namespace frameloft {

// Fetches ffmpeg.exe into the folder through "ffmpeg.exe.tmp" beside it; the
// file takes its name only when its SHA-256 is the expected one. Reports
// nothing: setup goes on without it.
void install_ffmpeg(const std::string& folder, const std::string& url, std::chrono::milliseconds timeout);

} // namespace frameloft
