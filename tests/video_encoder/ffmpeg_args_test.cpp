#include "common/command_line.hpp"
#include "common/utf.hpp"
#include "video_encoder/ffmpeg_args.hpp"
#include "video_encoder/video_encoder.hpp"

#include <gtest/gtest.h>
#include <windows.h>

#include <shellapi.h>

#include <string>
#include <vector>

namespace frameloft {
namespace {

struct SizeCase {
    EncoderKind chosen;
    uint32_t width;
    uint32_t height;
    EncoderKind used;
};

class SizeRule : public testing::TestWithParam<SizeCase> { };

TEST_P(SizeRule, FallsBackToLibx264BelowTheEncodersMinimum)
{
    const SizeCase& c = GetParam();
    EXPECT_EQ(encoder_for_size(c.chosen, c.width, c.height), c.used);
}

INSTANTIATE_TEST_SUITE_P(Cases, SizeRule,
    testing::Values(SizeCase { EncoderKind::Nvenc, 158, 158, EncoderKind::Libx264 },
        SizeCase { EncoderKind::Nvenc, 160, 160, EncoderKind::Nvenc },
        SizeCase { EncoderKind::Nvenc, 1920, 158, EncoderKind::Libx264 },
        SizeCase { EncoderKind::Nvenc, 1920, 1080, EncoderKind::Nvenc },
        SizeCase { EncoderKind::Qsv, 64, 64, EncoderKind::Qsv },
        SizeCase { EncoderKind::Amf, 64, 64, EncoderKind::Amf },
        SizeCase { EncoderKind::Qsv, 62, 64, EncoderKind::Libx264 },
        SizeCase { EncoderKind::Amf, 62, 64, EncoderKind::Libx264 },
        SizeCase { EncoderKind::Amf, 64, 62, EncoderKind::Libx264 },
        SizeCase { EncoderKind::Libx264, 2, 2, EncoderKind::Libx264 }));

// The arguments as Windows' own parser reads them back from the command line.
std::vector<std::string> parsed(const std::string& program, const std::vector<std::string>& args)
{
    const std::wstring line = to_wide(join_command_line(program, args));
    int count = 0;
    LPWSTR* parts = CommandLineToArgvW(line.c_str(), &count);
    std::vector<std::string> result;
    for (int i = 0; i < count; ++i)
        result.push_back(to_utf8(parts[i]));
    LocalFree(parts);
    return result;
}

// Paths are the parts of the command lines that the user's machine decides.
const std::vector<std::string> awkward_paths = {
    "C:\\Users\\Ann Lee\\AppData\\Local\\Temp\\frameloft_1_2\\video_stream.mp4",
    "C:\\odd \"quoted\" name\\sys.wav",
    "C:\\ends in backslash\\",
    "C:\\no_space\\but\\trailing\\",
    "C:\\tab\there\\mic.wav",
    "plain.mp4",
};

TEST(CommandLines, ReadBackUnchangedThroughCommandLineToArgvW)
{
    const std::string program = "C:\\Program Files\\frameloft\\ffmpeg.exe";
    for (const std::string& path : awkward_paths) {
        SCOPED_TRACE(path);
        const std::vector<std::vector<std::string>> lists = {
            encode_arguments(1280, 720, 60, path, EncoderKind::Nvenc),
            mux_arguments(path, path, std::nullopt, path),
            mux_arguments("v.mp4", path, "C:\\b c\\mic.wav", path + "\\"),
            probe_arguments(EncoderKind::Amf),
        };
        for (const std::vector<std::string>& args : lists) {
            std::vector<std::string> expected { program };
            expected.insert(expected.end(), args.begin(), args.end());
            EXPECT_EQ(parsed(program, args), expected);
        }
    }
}

TEST(MuxArguments, OneTrackTakesWhicheverWavIsGiven)
{
    const std::vector<std::string> only_second = mux_arguments("v.mp4", std::nullopt, "mic.wav", "o.mp4");
    EXPECT_EQ(only_second, mux_arguments("v.mp4", "mic.wav", std::nullopt, "o.mp4"));
    EXPECT_EQ(only_second,
        (std::vector<std::string> { "-y", "-hide_banner", "-loglevel", "error", "-i", "v.mp4", "-i", "mic.wav", "-map",
            "0:v:0", "-map", "1:a:0", "-c:v", "copy", "-c:a", "aac", "-b:a", "128k", "-movflags", "+faststart",
            "-shortest", "o.mp4" }));
}

struct RetryCase {
    const char* name;
    EncoderKind kind;
    std::vector<bool> spawn_succeeds; // per attempt
    std::vector<EncoderKind> attempts;
    bool started;
};

class StartRetry : public testing::TestWithParam<RetryCase> { };

TEST_P(StartRetry, RetriesOnceWithLibx264)
{
    const RetryCase& c = GetParam();
    std::vector<EncoderKind> attempts;
    const std::optional<VideoEncoder> encoder = start_with_libx264_retry(c.kind, [&](EncoderKind kind) {
        const bool ok = c.spawn_succeeds.at(attempts.size());
        attempts.push_back(kind);
        if (!ok)
            return Result<VideoEncoder>(Error("Failed to spawn ffmpeg video encoder"));
        return Result<VideoEncoder>(VideoEncoder { .kind = kind });
    });
    EXPECT_EQ(attempts, c.attempts);
    ASSERT_EQ(encoder.has_value(), c.started);
    if (encoder) {
        EXPECT_EQ(encoder->kind, c.attempts.back());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, StartRetry,
    testing::Values(RetryCase { "NvencStarts", EncoderKind::Nvenc, { true }, { EncoderKind::Nvenc }, true },
        RetryCase { "NvencFailsLibx264Starts", EncoderKind::Nvenc, { false, true },
            { EncoderKind::Nvenc, EncoderKind::Libx264 }, true },
        RetryCase {
            "QsvFailsTwice", EncoderKind::Qsv, { false, false }, { EncoderKind::Qsv, EncoderKind::Libx264 }, false },
        RetryCase { "AmfFailsLibx264Starts", EncoderKind::Amf, { false, true },
            { EncoderKind::Amf, EncoderKind::Libx264 }, true },
        RetryCase { "Libx264FailsWithoutRetry", EncoderKind::Libx264, { false }, { EncoderKind::Libx264 }, false }),
    [](const testing::TestParamInfo<RetryCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace frameloft
