#include "ffmpeg/candidates.hpp"
#include "ffmpeg/checked_download.hpp"
#include "ffmpeg/ffmpeg.hpp"

#include "build_config.hpp"
#include "common/files.hpp"
#include "common/handle.hpp"
#include "common/scope_exit.hpp"
#include "common/trace.hpp"
#include "common/utf.hpp"
#include "http/http_client.hpp"

#include <windows.h>

#include <memory>

namespace frameloft {
namespace {

DWORD WINAPI download_thread_entry(void* parameter)
{
    const std::unique_ptr<FfmpegDownload> download(static_cast<FfmpegDownload*>(parameter));
    ffmpeg_download_thread(*download);
    return 0;
}

} // namespace

std::string ffmpeg_download_url()
{
    return "https://" + std::string(SERVICE_HOST) + "/downloads/ffmpeg.exe";
}

FfmpegDownload default_ffmpeg_download()
{
    const std::string folder = program_folder().value_or("");
    FfmpegDownload download;
    download.url = ffmpeg_download_url();
    download.target_folder = folder.empty() ? std::string(INSTALL_DIR) : folder;
    return download;
}

void download_ffmpeg(const FfmpegDownload& download)
{
    if (find_ffmpeg())
        return;
    // Whatever is already at the target, even a folder, is left alone.
    const std::string target = join_path(download.target_folder, FFMPEG_FILE_NAME);
    if (entry_exists(target))
        return;
    // The process id keeps two programs downloading at once out of each other's file.
    const std::string temporary
        = join_path(download.target_folder, "ffmpeg_" + std::to_string(GetCurrentProcessId()) + ".tmp");

    auto client = http::Client::create();
    if (!client)
        return;
    http::Request request;
    request.url = download.url;
    request.timeout = download.timeout;
    auto reply = client->send(request);
    if (!reply || reply->status() < 200 || reply->status() > 299)
        return;

    const std::wstring temporary_wide = to_wide(temporary);
    // Delete sharing lets the file be deleted while it is still open here.
    UniqueFile file(
        CreateFileW(temporary_wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
            nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return;
    // A partial or foreign file must never be found and run as the encoder,
    // whichever way this function is left (an exception included).
    ScopeExit delete_temporary([&] { DeleteFileW(temporary_wide.c_str()); });
    const Result<std::string> digest = copy_body_hashed(*reply, file.get());
    if (!digest || !is_expected_ffmpeg_digest(*digest))
        return;
    file.reset();
    // A failed move leaves the checked file under its temporary name, which no lookup finds.
    delete_temporary.dismiss();
    MoveFileExW(temporary_wide.c_str(), to_wide(target).c_str(), MOVEFILE_REPLACE_EXISTING);
}

void ffmpeg_download_thread(const FfmpegDownload& download)
{
    // The thread has nobody to report to; a failure only means no ffmpeg.exe this time.
    try {
        download_ffmpeg(download);
    } catch (...) {
        trace_caught_exception(L"the ffmpeg.exe download");
    }
}

void ensure_ffmpeg(const FfmpegDownload& download)
{
    if (find_ffmpeg())
        return;
    auto owned = std::make_unique<FfmpegDownload>(download);
    // The thread is never waited for: its handle goes at once.
    const UniqueHandle thread(CreateThread(nullptr, 0, download_thread_entry, owned.get(), 0, nullptr));
    if (thread)
        owned.release();
}

} // namespace frameloft
