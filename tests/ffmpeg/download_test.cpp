#include "ffmpeg/ffmpeg.hpp"

#include "common/files.hpp"
#include "common/handle.hpp"
#include "common/sha256.hpp"
#include "common/utf.hpp"
#include "common/win_buffer.hpp"
#include "http/http_client.hpp"
#include "no_ffmpeg_elsewhere.hpp"
#include "support/internet_settings.hpp"
#include "support/real_ffmpeg.hpp"
#include "support/start_process.hpp"
#include "support/temp_folder.hpp"
#include "support/wait_until.hpp"
#include "test_service/test_service.hpp"

#include "build_config.hpp"

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>

namespace frameloft {
namespace {

using namespace std::chrono_literals;
using testing::read_bytes;
using testing::TempFolder;
using testing::write_bytes;

// The Windows ffmpeg.exe whose digest the build expects.
const std::string REAL_FFMPEG = testing::real_ffmpeg();

std::set<std::string> folder_entries(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(to_wide(folder))) {
        names.insert(to_utf8(entry.path().filename().wstring()));
    }
    return names;
}

// Runs a program with arguments and returns its exit code (nothing after two minutes).
std::optional<DWORD> run(const std::string& program, const std::string& arguments)
{
    SECURITY_ATTRIBUTES inherit {
        .nLength = sizeof(SECURITY_ATTRIBUTES), .lpSecurityDescriptor = nullptr, .bInheritHandle = TRUE
    };
    const UniqueFile null_device(
        CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr));
    const auto started = testing::start_process(program, "\"" + program + "\" " + arguments,
        { .creation_flags = CREATE_NO_WINDOW,
            .inherit_handles = true,
            .output = null_device.get(),
            .error = null_device.get() });
    if (!started) {
        ADD_FAILURE() << started.error().text();
        return std::nullopt;
    }
    if (WaitForSingleObject(started->process.get(), 120'000) != WAIT_OBJECT_0)
        return std::nullopt;
    DWORD code = 0;
    GetExitCodeProcess(started->process.get(), &code);
    return code;
}

class DownloadFfmpeg : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing::use_direct_connections();
        saved_path_ = environment_variable(L"PATH");
        ASSERT_TRUE(testing::no_ffmpeg_elsewhere()) << "so no download would start";

        // The real program is served unless a test scripts another reply.
        test_service::Options options;
        if (has_real_ffmpeg())
            options.ffmpeg_file = REAL_FFMPEG;
        auto started = test_service::TestService::start(std::move(options));
        ASSERT_TRUE(started) << started.error().text();
        service = std::move(started).value();
        // The service stops cleanly only once it serves: a stop that comes
        // before its loop runs is lost, and the loop then never ends.
        http::Request probe;
        probe.url = service->base_url() + "/ready";
        probe.timeout = 30s;
        ASSERT_TRUE(http::fetch(probe)) << "the test service does not answer";
        service->clear_requests();
    }
    void TearDown() override { SetEnvironmentVariableW(L"PATH", saved_path_ ? saved_path_->c_str() : nullptr); }

    FfmpegDownload into(const std::string& folder) const
    {
        FfmpegDownload download;
        download.url = service->base_url() + "/downloads/ffmpeg.exe";
        download.target_folder = folder;
        download.timeout = 60s;
        return download;
    }

    size_t download_requests() const { return service->requests().size(); }

    void serve(int status, std::string body)
    {
        test_service::ScriptedReply reply;
        reply.status = status;
        reply.body = std::move(body);
        reply.content_type = "application/octet-stream";
        service->clear_scripts();
        service->script("/downloads/ffmpeg.exe", std::move(reply));
    }

    static bool has_real_ffmpeg() { return path_exists(REAL_FFMPEG); }

    TempFolder temp;
    std::unique_ptr<test_service::TestService> service;

private:
    std::optional<std::wstring> saved_path_;
};

TEST_F(DownloadFfmpeg, RealProgramArrivesPassesTheDigestAndRuns)
{
    ASSERT_TRUE(has_real_ffmpeg()) << REAL_FFMPEG << " is missing (scripts/setup.sh fetches it)";
    download_ffmpeg(into(temp.path()));

    EXPECT_EQ(folder_entries(temp.path()), std::set<std::string> { "ffmpeg.exe" });
    const auto bytes = read_file(temp / "ffmpeg.exe");
    ASSERT_TRUE(bytes) << bytes.error().text();
    EXPECT_EQ(sha256_hex(*bytes).value(), FFMPEG_SHA256);
    EXPECT_EQ(run(temp / "ffmpeg.exe", "-version"), 0u);
}

TEST_F(DownloadFfmpeg, WrongBytesLeaveNeitherProgramNorTemporaryFile)
{
    serve(200, std::string(100'000, 'x'));
    download_ffmpeg(into(temp.path()));
    EXPECT_EQ(download_requests(), 1u);
    EXPECT_EQ(folder_entries(temp.path()), std::set<std::string> {});
}

TEST_F(DownloadFfmpeg, BodyCutShortByTheTimeOutLeavesNoTemporaryFile)
{
    test_service::ScriptedReply reply;
    reply.body = std::string(200'000, 'x');
    reply.content_type = "application/octet-stream";
    reply.stall_body = true; // half the body, then silence
    service->clear_scripts();
    service->script("/downloads/ffmpeg.exe", std::move(reply));
    FfmpegDownload download = into(temp.path());
    download.timeout = 2s;

    download_ffmpeg(download);

    EXPECT_EQ(download_requests(), 1u);
    EXPECT_EQ(folder_entries(temp.path()), std::set<std::string> {});
}

TEST_F(DownloadFfmpeg, ErrorStatusWritesNothing)
{
    for (const int status : { 404, 500, 301 }) {
        serve(status, "no such file");
        download_ffmpeg(into(temp.path()));
        EXPECT_EQ(folder_entries(temp.path()), std::set<std::string> {}) << status;
    }
    EXPECT_EQ(download_requests(), 3u);
}

TEST_F(DownloadFfmpeg, AnythingAtTheTargetStopsTheDownload)
{
    serve(200, "would replace");
    write_bytes(temp / "ffmpeg.exe", "older copy");
    std::filesystem::create_directories(to_wide(temp / "sub\\ffmpeg.exe"));

    download_ffmpeg(into(temp.path()));
    download_ffmpeg(into(temp / "sub"));

    EXPECT_EQ(download_requests(), 0u);
    EXPECT_EQ(read_bytes(temp / "ffmpeg.exe"), "older copy");
    EXPECT_EQ(folder_entries(temp.path()), (std::set<std::string> { "ffmpeg.exe", "sub" }));
    EXPECT_EQ(folder_entries(temp / "sub"), std::set<std::string> { "ffmpeg.exe" });
}

TEST_F(DownloadFfmpeg, ProgramOnPathMeansNoDownload)
{
    serve(200, "would be fetched");
    std::filesystem::create_directories(to_wide(temp / "tools"));
    write_bytes(temp / "tools\\ffmpeg.exe", "MZ");
    std::filesystem::create_directories(to_wide(temp / "target"));
    SetEnvironmentVariableW(L"PATH", to_wide(temp / "tools").c_str());

    download_ffmpeg(into(temp / "target"));

    EXPECT_EQ(download_requests(), 0u);
    EXPECT_EQ(folder_entries(temp / "target"), std::set<std::string> {});
}

TEST_F(DownloadFfmpeg, UnwritableTargetFolderWritesNothing)
{
    serve(200, "bytes");
    download_ffmpeg(into(temp / "missing"));
    EXPECT_EQ(download_requests(), 1u);
    EXPECT_FALSE(path_exists(temp / "missing"));
}

TEST_F(DownloadFfmpeg, EnsureDownloadsInTheBackground)
{
    ASSERT_TRUE(has_real_ffmpeg()) << REAL_FFMPEG << " is missing (scripts/setup.sh fetches it)";
    ensure_ffmpeg(into(temp.path()));

    EXPECT_TRUE(testing::wait_until([&] { return path_exists(temp / "ffmpeg.exe"); }, 3min))
        << "no ffmpeg.exe 3 minutes after the download began";
    EXPECT_EQ(folder_entries(temp.path()), std::set<std::string> { "ffmpeg.exe" });
}

} // namespace
} // namespace frameloft
