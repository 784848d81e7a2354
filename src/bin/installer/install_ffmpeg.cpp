#include "install_ffmpeg.hpp"

#include "common/files.hpp"
#include "common/handle.hpp"
#include "common/scope_exit.hpp"
#include "common/utf.hpp"
#include "common/win_error.hpp"
#include "ffmpeg/checked_download.hpp"
#include "fresh_file.hpp"
#include "http/http_client.hpp"

#include <windows.h>

namespace frameloft {

Result<bool> keep_only_expected_ffmpeg(const std::string& folder)
{
    const std::string path = join_path(folder, "ffmpeg.exe");
    const std::wstring wide = to_wide(path);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return false;
    if (holds_expected_ffmpeg(path))
        return true;
    // A link is removed itself, never what it leads to.
    const bool removed
        = (attributes & FILE_ATTRIBUTE_DIRECTORY) ? RemoveDirectoryW(wide.c_str()) : DeleteFileW(wide.c_str());
    if (!removed)
        return last_error().context("The ffmpeg.exe in the program folder could not be removed");
    return false;
}

void install_ffmpeg(const std::string& folder, const std::string& url, std::chrono::milliseconds timeout)
{
    auto client = http::Client::create();
    if (!client)
        return;
    http::Request request;
    request.url = url;
    request.timeout = timeout;
    auto reply = client->send(request);
    if (!reply || reply->status() < 200 || reply->status() > 299)
        return;

    const std::wstring target = to_wide(join_path(folder, "ffmpeg.exe"));
    const std::string temporary_path = join_path(folder, "ffmpeg.exe.tmp");
    const std::wstring temporary = to_wide(temporary_path);
    // The renamed file keeps the temporary file's owner and rights.
    Result<UniqueFile> created = create_fresh_file(temporary_path, FILE_SHARE_READ | FILE_SHARE_DELETE);
    if (!created)
        return;
    UniqueFile file = std::move(*created);
    // Whatever goes wrong, no partial or unchecked file is left behind.
    ScopeExit delete_temporary([&] { DeleteFileW(temporary.c_str()); });
    const Result<std::string> digest = copy_body_hashed(*reply, file.get());
    file.reset();
    if (!digest || !is_expected_ffmpeg_digest(*digest))
        return;
    delete_temporary.dismiss();
    MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING);
}

} // namespace frameloft
