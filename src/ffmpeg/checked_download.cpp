/*
 * Checks ffmpeg.exe bytes against FFMPEG_SHA256, comparing hex without regard to case.
 * copy_body_hashed hashes a download as each chunk is written. holds_expected_ffmpeg opens a path
 * without following links, rejects links and folders, and hashes the file in 1 MiB reads.
 */
#include "ffmpeg/checked_download.hpp"

#include "build_config.hpp"
#include "common/files.hpp"
#include "common/handle.hpp"
#include "common/sha256.hpp"
#include "common/utf.hpp"
#include "common/win_error.hpp"

#include <windows.h>

#include <algorithm>
#include <cctype>

namespace frameloft {

Result<std::string> copy_body_hashed(http::Reply& reply, void* file)
{
    auto digest = Sha256::create();
    if (!digest)
        return std::move(digest).error();
    // Each chunk is hashed before it is written. A hashing failure skips the write and returns
    // that error to read_body.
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
    // ranges::equal also compares lengths, so a digest shorter or longer than FFMPEG_SHA256 never
    // matches.
    return std::ranges::equal(hex, FFMPEG_SHA256, [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
}

namespace {

// The SHA-256 of an open file's bytes, read in pieces.
Result<std::string> file_sha256_hex(HANDLE file)
{
    auto digest = Sha256::create();
    if (!digest)
        return std::move(digest).error();
    std::string buffer(1 << 20, '\0');
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr))
            return last_error();
        // ReadFile succeeding with zero bytes marks the end of the file.
        if (got == 0)
            return digest->finish_hex();
        if (Result<void> hashed = digest->update(std::string_view(buffer.data(), got)); !hashed)
            return std::move(hashed).error();
    }
}

} // namespace

bool holds_expected_ffmpeg(const std::string& path)
{
    // The link itself is opened, so that a link is never taken for the file it leads to.
    const UniqueFile file(CreateFileW(to_wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
        FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    FILE_ATTRIBUTE_TAG_INFO info {};
    if (!file || !GetFileInformationByHandleEx(file.get(), FileAttributeTagInfo, &info, sizeof info)
        || (info.FileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)))
        return false;
    const Result<std::string> digest = file_sha256_hex(file.get());
    // A read or hashing failure counts as no match.
    return digest && is_expected_ffmpeg_digest(*digest);
}

} // namespace frameloft
