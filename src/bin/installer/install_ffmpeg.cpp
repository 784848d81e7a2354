#include "install_ffmpeg.hpp"

#include "common/files.hpp"
#include "common/handle.hpp"
#include "common/scope_exit.hpp"
#include "common/utf.hpp"
#include "ffmpeg/checked_download.hpp"
#include "http/http_client.hpp"

#include <windows.h>

namespace frameloft {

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
    const std::wstring temporary = to_wide(join_path(folder, "ffmpeg.exe.tmp"));
    UniqueFile file(CreateFileW(temporary.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
        CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return;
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
