#include "stand_in.hpp"
#include "support/wait_until.hpp"
#include "video_encoder/piped_process.hpp"
#include "video_encoder/video_encoder.hpp"

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace frameloft {
namespace {

using namespace std::chrono_literals;
using testing::StandIn;
using testing::StandInCall;

const std::string video = "C:\\rec dir\\video_stream.mp4";
const std::string odd_output = "C:\\rec dir\\video \"x\" stream.mp4";
const std::string sys_wav = "C:\\rec dir\\sys.wav";
const std::string mic_wav = "C:\\rec dir\\mic.wav";
const std::string output = "C:\\rec dir\\output.mp4";

void encode_nothing(const HeldProgram& ffmpeg, uint32_t width, uint32_t height, uint32_t fps, EncoderKind kind)
{
    Result<VideoEncoder> encoder = spawn_video_encoder(ffmpeg, width, height, fps, odd_output, kind);
    ASSERT_TRUE(encoder) << encoder.error().text();
    const Result<void> finished = finish_video_encoder(*encoder);
    EXPECT_TRUE(finished) << finished.error().text();
}

void mux(const HeldProgram& ffmpeg, const std::optional<std::string>& first, const std::optional<std::string>& second)
{
    const Result<void> muxed = mux_audio(video, first, second, output, ffmpeg);
    EXPECT_TRUE(muxed) << muxed.error().text();
}

struct LineCase {
    const char* name;
    std::function<void(const HeldProgram& ffmpeg)> run;
    std::string arguments; // the command line after the quoted program
    std::string streams;
};

class CommandLine : public ::testing::TestWithParam<LineCase> { };

TEST_P(CommandLine, ReachesFfmpegByteForByteWithItsStreams)
{
    const LineCase& c = GetParam();
    const StandIn stand_in;
    c.run(stand_in.program());
    const std::vector<StandInCall> calls = stand_in.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].command_line, "\"" + stand_in.program().path() + "\" " + c.arguments);
    EXPECT_EQ(calls[0].streams, c.streams);
}

const std::string probe_head = "-hide_banner -loglevel error -f lavfi -i color=c=black:s=256x256:d=0.1 -frames:v 1 ";
const std::string encode_head = "-y -hide_banner -loglevel error -f rawvideo -pix_fmt bgra ";
const std::string encode_tail = " -movflags +faststart \"C:\\rec dir\\video \\\"x\\\" stream.mp4\"";
const std::string mux_tail = " -c:v copy -c:a aac -b:a 128k -movflags +faststart -shortest \"C:\\rec dir\\output.mp4\"";

INSTANTIATE_TEST_SUITE_P(Cases, CommandLine,
    ::testing::Values(LineCase { "ProbeNvenc", [](const HeldProgram& f) { (void)probe_encoder(f, EncoderKind::Nvenc); },
                          probe_head + "-c:v h264_nvenc -preset p4 -tune hq -rc vbr -cq 24 -pix_fmt yuv420p -f null -",
                          "char char char" },
        LineCase { "ProbeQsv", [](const HeldProgram& f) { (void)probe_encoder(f, EncoderKind::Qsv); },
            probe_head + "-c:v h264_qsv -preset medium -global_quality 24 -pix_fmt nv12 -f null -", "char char char" },
        LineCase { "ProbeAmf", [](const HeldProgram& f) { (void)probe_encoder(f, EncoderKind::Amf); },
            probe_head + "-c:v h264_amf -quality balanced -rc cqp -qp_i 24 -qp_p 24 -pix_fmt yuv420p -f null -",
            "char char char" },
        LineCase { "ProbeLibx264", [](const HeldProgram& f) { (void)probe_encoder(f, EncoderKind::Libx264); },
            probe_head + "-c:v libx264 -preset veryfast -crf 23 -pix_fmt yuv420p -f null -", "char char char" },
        LineCase { "EncodeNvenc", [](const HeldProgram& f) { encode_nothing(f, 1920, 1080, 60, EncoderKind::Nvenc); },
            encode_head
                + "-s 1920x1080 -r 60 -i pipe:0 -c:v h264_nvenc -preset p4 -tune hq -rc vbr -cq 24 -pix_fmt yuv420p"
                + encode_tail,
            "pipe char pipe" },
        LineCase { "EncodeQsv", [](const HeldProgram& f) { encode_nothing(f, 1280, 720, 30, EncoderKind::Qsv); },
            encode_head + "-s 1280x720 -r 30 -i pipe:0 -c:v h264_qsv -preset medium -global_quality 24 -pix_fmt nv12"
                + encode_tail,
            "pipe char pipe" },
        LineCase { "EncodeAmf", [](const HeldProgram& f) { encode_nothing(f, 64, 64, 30, EncoderKind::Amf); },
            encode_head
                + "-s 64x64 -r 30 -i pipe:0 -c:v h264_amf -quality balanced -rc cqp -qp_i 24 -qp_p 24 -pix_fmt yuv420p"
                + encode_tail,
            "pipe char pipe" },
        LineCase { "EncodeLibx264", [](const HeldProgram& f) { encode_nothing(f, 800, 132, 30, EncoderKind::Libx264); },
            encode_head + "-s 800x132 -r 30 -i pipe:0 -c:v libx264 -preset veryfast -crf 23 -pix_fmt yuv420p"
                + encode_tail,
            "pipe char pipe" },
        LineCase { "MuxFirstWav", [](const HeldProgram& f) { mux(f, sys_wav, std::nullopt); },
            "-y -hide_banner -loglevel error -i \"C:\\rec dir\\video_stream.mp4\" -i \"C:\\rec dir\\sys.wav\" -map "
            "0:v:0 "
            "-map 1:a:0"
                + mux_tail,
            "char char pipe" },
        LineCase { "MuxSecondWavOnly", [](const HeldProgram& f) { mux(f, std::nullopt, mic_wav); },
            "-y -hide_banner -loglevel error -i \"C:\\rec dir\\video_stream.mp4\" -i \"C:\\rec dir\\mic.wav\" -map "
            "0:v:0 "
            "-map 1:a:0"
                + mux_tail,
            "char char pipe" },
        LineCase { "MuxBothWavs", [](const HeldProgram& f) { mux(f, sys_wav, mic_wav); },
            "-y -hide_banner -loglevel error -i \"C:\\rec dir\\video_stream.mp4\" -i \"C:\\rec dir\\sys.wav\" -i "
            "\"C:\\rec dir\\mic.wav\" -filter_complex [1:a][2:a]amix=inputs=2:duration=first[a] -map 0:v:0 -map [a]"
                + mux_tail,
            "char char pipe" }),
    [](const ::testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

bool inheritable(HANDLE handle)
{
    DWORD flags = 0;
    return GetHandleInformation(handle, &flags) && (flags & HANDLE_FLAG_INHERIT);
}

TEST(VideoEncoder, FeedsEveryFrameByteAndKeepsItsPipeEndsToItself)
{
    const StandIn stand_in;
    Result<VideoEncoder> encoder = spawn_video_encoder(stand_in.program(), 64, 48, 30, video, EncoderKind::Libx264);
    ASSERT_TRUE(encoder) << encoder.error().text();
    EXPECT_EQ(encoder->kind, EncoderKind::Libx264);
    EXPECT_FALSE(inheritable(encoder->stdin_pipe.get()));
    EXPECT_FALSE(inheritable(encoder->child.error_output.get()));
    const std::vector<uint8_t> frame(64 * 48 * 4, 0x7f);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(write_frame(*encoder, frame));
    // The stand-in only sees the end of its input if no copy of the write end
    // reached it: a leaked handle would make this wait run into its bound.
    const Result<void> finished = finish_video_encoder(*encoder, 60s);
    ASSERT_TRUE(finished) << finished.error().text();
    ASSERT_EQ(stand_in.calls().size(), 1u);
    EXPECT_EQ(stand_in.calls()[0].input_bytes, std::to_string(3 * frame.size()));
    EXPECT_FALSE(write_frame(*encoder, frame));
}

struct FailureCase {
    const char* name;
    EncoderKind kind;
    std::string behaviour;
    std::string text;
};

class EncoderFailure : public ::testing::TestWithParam<FailureCase> { };

TEST_P(EncoderFailure, NamesTheEncoderAndKeepsItsWholeErrorOutput)
{
    const FailureCase& c = GetParam();
    const StandIn stand_in;
    stand_in.behave(c.behaviour);
    Result<VideoEncoder> encoder = spawn_video_encoder(stand_in.program(), 64, 64, 30, video, c.kind);
    ASSERT_TRUE(encoder) << encoder.error().text();
    const Result<void> finished = finish_video_encoder(*encoder);
    ASSERT_FALSE(finished);
    EXPECT_EQ(finished.error().text(), c.text);
}

INSTANTIATE_TEST_SUITE_P(Cases, EncoderFailure,
    ::testing::Values(FailureCase { "Libx264", EncoderKind::Libx264, "pipe:0 1 Bad frame\\n  \\n",
                          "ffmpeg (libx264) failed with error:\nBad frame\n  \n" },
        FailureCase { "QsvInvalidUtf8", EncoderKind::Qsv, "pipe:0 3 a\\xffb",
            "ffmpeg (h264_qsv) failed with error:\na\xEF\xBF\xBD"
            "b" },
        FailureCase { "NvencSilent", EncoderKind::Nvenc, "pipe:0 1", "ffmpeg (h264_nvenc) failed with error:\n" }),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

class MuxFailure : public ::testing::TestWithParam<FailureCase> { };

TEST_P(MuxFailure, CarriesTheWholeErrorOutputUntrimmed)
{
    const FailureCase& c = GetParam();
    const StandIn stand_in;
    stand_in.behave(c.behaviour);
    const Result<void> muxed = mux_audio(video, sys_wav, mic_wav, output, stand_in.program());
    ASSERT_FALSE(muxed);
    EXPECT_EQ(muxed.error().text(), c.text);
}

INSTANTIATE_TEST_SUITE_P(Cases, MuxFailure,
    ::testing::Values(FailureCase { "EmptyErrorOutput", EncoderKind::Libx264, "* 1", "ffmpeg audio muxing failed:\n" },
        FailureCase { "WithErrorOutput", EncoderKind::Libx264, "* 2 \\n  No such file\\n",
            "ffmpeg audio muxing failed:\n\n  No such file\n" }),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST(MuxAudio, WithoutSoundRunsNothing)
{
    const StandIn stand_in;
    EXPECT_TRUE(mux_audio(video, std::nullopt, std::nullopt, output, stand_in.program()));
    EXPECT_TRUE(stand_in.calls().empty());
}

// A held ffmpeg.exe that the system cannot start (not a program at all).
TEST(UnstartableFfmpeg, FailsEveryRunWithItsOwnText)
{
    const StandIn stand_in;
    const std::string path = stand_in.folder() + "\\broken.exe";
    testing::write_bytes(path, "not a program");
    const std::optional<HeldProgram> broken = HeldProgram::open(path);
    ASSERT_TRUE(broken);
    EXPECT_FALSE(probe_encoder(*broken, EncoderKind::Nvenc));

    const Result<VideoEncoder> spawned = spawn_video_encoder(*broken, 64, 64, 30, video, EncoderKind::Libx264);
    ASSERT_FALSE(spawned);
    EXPECT_EQ(spawned.error().top(), "Failed to spawn ffmpeg video encoder");
    EXPECT_EQ(spawned.error().chain().size(), 2u);

    const Result<void> muxed = mux_audio(video, sys_wav, std::nullopt, output, *broken);
    ASSERT_FALSE(muxed);
    EXPECT_EQ(muxed.error().top(), "Failed to run ffmpeg audio muxer");

    // Every probe fails, so libx264 is chosen; its start fails and is not retried.
    EncoderChoice choice;
    EXPECT_FALSE(start_video_encoder(choice, *broken, 1920, 1080, 30, video));
    EXPECT_EQ(choice.get(stand_in.program()), EncoderKind::Libx264);
    EXPECT_TRUE(stand_in.calls().empty());
}

// Each run reads its input to the end before it logs, so closing the inputs
// one after another has them all log at about the same moment.
TEST(StandIn, RunsThatLogTogetherKeepEveryRecord)
{
    const StandIn stand_in;
    std::vector<SpawnedProcess> runs;
    for (int i = 0; i < 16; ++i) {
        Result<SpawnedProcess> spawned
            = spawn_piped_process(stand_in.program().path(), { "run", std::to_string(i) }, { .input_pipe = true });
        ASSERT_TRUE(spawned) << spawned.error().text();
        runs.push_back(std::move(*spawned));
    }
    for (SpawnedProcess& run : runs)
        run.input.reset();
    for (SpawnedProcess& run : runs)
        ASSERT_TRUE(wait_piped_process(run.child, 60s));

    std::set<std::string> logged;
    for (const StandInCall& call : stand_in.calls())
        logged.insert(call.command_line.substr(call.command_line.find(" run ")));
    EXPECT_EQ(logged.size(), runs.size());
}

// The encoder names that the stand-in saw, run by run.
std::vector<std::string> encoders_seen(const StandIn& stand_in)
{
    std::vector<std::string> seen;
    for (const StandInCall& call : stand_in.calls()) {
        const size_t at = call.command_line.find("-c:v ");
        const std::string rest = call.command_line.substr(at + 5);
        const bool probe = call.command_line.find("lavfi") != std::string::npos;
        seen.push_back((probe ? "probe " : "encode ") + rest.substr(0, rest.find(' ')));
    }
    return seen;
}

void start_and_finish(
    EncoderChoice& choice, const StandIn& stand_in, uint32_t width, uint32_t height, EncoderKind expected)
{
    std::optional<VideoEncoder> encoder = start_video_encoder(choice, stand_in.program(), width, height, 30, video);
    ASSERT_TRUE(encoder);
    EXPECT_EQ(encoder->kind, expected);
    EXPECT_TRUE(finish_video_encoder(*encoder));
}

TEST(EncoderChoice, ProbesInOrderOnceAndThenAppliesTheSizeRulePerRecording)
{
    const StandIn stand_in;
    stand_in.behave("pipe:0 0\nh264_nvenc 1\nh264_qsv 0\n* 1\n");
    EncoderChoice choice;
    start_and_finish(choice, stand_in, 1280, 720, EncoderKind::Qsv);
    // Later recordings never probe again, whatever ffmpeg.exe would now say.
    stand_in.behave("pipe:0 0\nh264_nvenc 0\n* 1\n");
    start_and_finish(choice, stand_in, 62, 64, EncoderKind::Libx264);
    start_and_finish(choice, stand_in, 64, 64, EncoderKind::Qsv);
    EXPECT_EQ(encoders_seen(stand_in),
        (std::vector<std::string> {
            "probe h264_nvenc", "probe h264_qsv", "encode h264_qsv", "encode libx264", "encode h264_qsv" }));
}

TEST(EncoderChoice, KeepsNvencForLargeRecordingsAfterASmallOne)
{
    const StandIn stand_in;
    EncoderChoice choice;
    start_and_finish(choice, stand_in, 158, 158, EncoderKind::Libx264);
    start_and_finish(choice, stand_in, 1920, 1080, EncoderKind::Nvenc);
    EXPECT_EQ(encoders_seen(stand_in),
        (std::vector<std::string> { "probe h264_nvenc", "encode libx264", "encode h264_nvenc" }));
}

TEST(EncoderChoice, FallsBackToLibx264WhenEveryProbeFails)
{
    const StandIn stand_in;
    stand_in.behave("* 1\n");
    EncoderChoice choice;
    EXPECT_EQ(choice.get(stand_in.program()), EncoderKind::Libx264);
    stand_in.behave("* 0\n");
    EXPECT_EQ(choice.get(stand_in.program()), EncoderKind::Libx264);
    EXPECT_EQ(
        encoders_seen(stand_in), (std::vector<std::string> { "probe h264_nvenc", "probe h264_qsv", "probe h264_amf" }));
}

TEST(EncoderChoice, UsersThatComeDuringTheFillWaitForIt)
{
    const StandIn stand_in;
    stand_in.behave("h264_nvenc 1\nh264_qsv 0\n");
    EncoderChoice choice;
    std::vector<EncoderKind> results(4, EncoderKind::Libx264);
    std::vector<std::thread> users;
    for (EncoderKind& result : results)
        users.emplace_back([&] { result = choice.get(stand_in.program()); });
    for (std::thread& user : users)
        user.join();
    EXPECT_EQ(results, std::vector<EncoderKind>(4, EncoderKind::Qsv));
    EXPECT_EQ(encoders_seen(stand_in), (std::vector<std::string> { "probe h264_nvenc", "probe h264_qsv" }));
}

// A hung ffmpeg.exe: each bounded wait returns in time and the process is gone.
class HungFfmpeg : public ::testing::Test {
protected:
    static constexpr auto slack = 20s;

    void SetUp() override { stand_in.behave("* stall\n"); }

    template <class F> auto timed(F&& call)
    {
        const auto start = std::chrono::steady_clock::now();
        auto result = call();
        elapsed = std::chrono::steady_clock::now() - start;
        return result;
    }

    void expect_stopped() const
    {
        const std::vector<StandInCall> calls = stand_in.calls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_TRUE(testing::process_ended(calls[0].pid));
    }

    StandIn stand_in;
    std::chrono::steady_clock::duration elapsed {};
};

TEST_F(HungFfmpeg, ProbeCountsAsFailed)
{
    EXPECT_FALSE(timed([&] { return probe_encoder(stand_in.program(), EncoderKind::Nvenc, 5s); }));
    EXPECT_GE(elapsed, 5s);
    EXPECT_LT(elapsed, 5s + slack);
    expect_stopped();
}

TEST_F(HungFfmpeg, MuxFailsWithItsText)
{
    const Result<void> muxed
        = timed([&] { return mux_audio(video, sys_wav, std::nullopt, output, stand_in.program(), 5s); });
    ASSERT_FALSE(muxed);
    EXPECT_EQ(
        muxed.error().text(), "Failed to run ffmpeg audio muxer: ffmpeg.exe did not end within 5 s and was stopped");
    EXPECT_LT(elapsed, 5s + slack);
    expect_stopped();
}

TEST_F(HungFfmpeg, FrameWriteAndFinishEndInTime)
{
    Result<VideoEncoder> encoder = spawn_video_encoder(stand_in.program(), 1024, 1024, 30, video, EncoderKind::Libx264);
    ASSERT_TRUE(encoder) << encoder.error().text();
    ASSERT_TRUE(testing::wait_until([&] { return stand_in.calls().size() == 1; }));

    // A frame far larger than the pipe holds, to a reader that never reads.
    const std::vector<uint8_t> frame(1024 * 1024 * 4, 0);
    const Result<void> written = timed([&] { return write_frame(*encoder, frame, 1s); });
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().text(), "ffmpeg.exe did not take its input within 1 s");
    EXPECT_LT(elapsed, 1s + slack);
    EXPECT_FALSE(encoder->stdin_pipe);

    const Result<void> finished = timed([&] { return finish_video_encoder(*encoder, 500ms); });
    ASSERT_FALSE(finished);
    EXPECT_EQ(finished.error().text(),
        "Failed waiting for ffmpeg video encoder: ffmpeg.exe did not end within 500 ms and was stopped");
    EXPECT_LT(elapsed, 500ms + slack);
    EXPECT_EQ(WaitForSingleObject(encoder->child.process.get(), 0), WAIT_OBJECT_0);
}

} // namespace
} // namespace frameloft
