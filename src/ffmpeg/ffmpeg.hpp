#pragma once

#include "ffmpeg/held_program.hpp"

#include <chrono>
#include <optional>
#include <string>

namespace frameloft {

// The first of the places where ffmpeg.exe may be that holds a regular file:
// the running program's folder, the install folder, each PATH entry, C:\Util.
// A file outside the program's folder counts only when no entry on its path,
// from the drive's root down to the file, is a link (symbolic link, junction
// or mount point), and neither it nor its folder can be changed by anyone but
// this user, the administrators, the system and TrustedInstaller
// (only_trusted_can_change). The file found is held open, and checked through
// that hold: it is what runs for as long as the value lives. Never fails: a
// place that cannot be checked simply does not count.
std::optional<HeldProgram> find_ffmpeg();

inline constexpr std::chrono::milliseconds FFMPEG_DOWNLOAD_TIMEOUT = std::chrono::seconds(180);

// Where a download comes from and goes to.
struct FfmpegDownload {
    std::string url; // the product's: FFMPEG_DOWNLOAD_URL
    std::string target_folder; // the product's: the running program's folder, else INSTALL_DIR
    std::chrono::milliseconds timeout = FFMPEG_DOWNLOAD_TIMEOUT;
};

// "https://<service host>/downloads/ffmpeg.exe"
std::string ffmpeg_download_url();

// The product's download: from ffmpeg_download_url() into the running
// program's folder.
FfmpegDownload default_ffmpeg_download();

// Fetches ffmpeg.exe when find_ffmpeg finds none and nothing is at the target
// yet. The bytes go to "ffmpeg_<process id>.tmp" beside the target and take the
// name ffmpeg.exe only when their SHA-256 is FFMPEG_SHA256. Reports nothing:
// whatever fails, the next start simply tries again.
void download_ffmpeg(const FfmpegDownload& download = default_ffmpeg_download());

// The body of the background download thread; never throws.
void ffmpeg_download_thread(const FfmpegDownload& download = default_ffmpeg_download());

// When find_ffmpeg finds nothing, starts a detached thread that downloads
// ffmpeg.exe; returns at once either way.
void ensure_ffmpeg(const FfmpegDownload& download = default_ffmpeg_download());

} // namespace frameloft
