#include "common/files.hpp"
#include "stand_in.hpp"
#include "support/real_ffmpeg.hpp"
#include "support/temp_folder.hpp"
#include "video_encoder/video_encoder.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <regex>
#include <string>
#include <vector>

namespace frameloft {
namespace {

using namespace std::chrono_literals;
using testing::read_bytes;
using testing::write_bytes;

const std::string real_ffmpeg = testing::real_ffmpeg();

constexpr uint32_t width = 320;
constexpr uint32_t height = 240;
constexpr uint32_t fps = 30;
constexpr int frame_count = 2 * fps;

// A square that moves across a gradient: every frame differs from the last.
std::vector<uint8_t> pattern_frame(int index)
{
    std::vector<uint8_t> bgra(size_t { width } * height * 4);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            uint8_t* pixel = &bgra[(size_t { y } * width + x) * 4];
            const bool square = x - index * 4 < 40 && y >= 100 && y < 140;
            pixel[0] = square ? 255 : static_cast<uint8_t>(x);
            pixel[1] = square ? 255 : static_cast<uint8_t>(y);
            pixel[2] = square ? 0 : 128;
            pixel[3] = 255;
        }
    }
    return bgra;
}

// A WAV as the sound capture writes it: 48 kHz stereo 32-bit float, a 44-byte header.
std::string float_wav(double seconds, double frequency)
{
    const uint32_t frames = static_cast<uint32_t>(48000 * seconds);
    const uint32_t data_size = frames * 8;
    std::string wav;
    const auto u32 = [&](uint32_t v) { wav.append(reinterpret_cast<const char*>(&v), 4); };
    const auto u16 = [&](uint16_t v) { wav.append(reinterpret_cast<const char*>(&v), 2); };
    wav += "RIFF";
    u32(36 + data_size);
    wav += "WAVEfmt ";
    u32(16);
    u16(3);
    u16(2);
    u32(48000);
    u32(384000);
    u16(8);
    u16(32);
    wav += "data";
    u32(data_size);
    for (uint32_t i = 0; i < frames; ++i) {
        const float sample = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * frequency * i / 48000.0));
        for (int channel = 0; channel < 2; ++channel)
            wav.append(reinterpret_cast<const char*>(&sample), 4);
    }
    return wav;
}

// What the real ffmpeg.exe finds when it decodes every stream of a file.
struct Decoded {
    std::string video_codec;
    std::string size;
    int frames = -1;
    std::string audio;
};

Decoded decode(const std::string& path)
{
    Result<SpawnedProcess> run = spawn_piped_process(
        real_ffmpeg, { "-hide_banner", "-i", path, "-map", "0", "-f", "null", "-" }, { .error_pipe = true });
    EXPECT_TRUE(run) << run.error().text();
    if (!run)
        return {};
    const Result<PipedExit> exit = wait_piped_process(run->child, 120s);
    EXPECT_TRUE(exit) << exit.error().text();
    if (!exit)
        return {};
    EXPECT_EQ(exit->exit_code, 0u) << exit->error_output;
    const std::string& log = exit->error_output;
    Decoded decoded;
    std::smatch match;
    if (std::regex_search(log, match, std::regex(R"(Video: (\w+).*?, (\d+x\d+))")))
        decoded.video_codec = match[1], decoded.size = match[2];
    if (std::regex_search(log, match, std::regex(R"(Audio: ([^\r\n]*))")))
        decoded.audio = match[1];
    const std::regex frame_line(R"(frame=\s*(\d+))");
    for (std::sregex_iterator it(log.begin(), log.end(), frame_line), end; it != end; ++it)
        decoded.frames = std::stoi((*it)[1]);
    return decoded;
}

// The amplitude of a tone of `frequency` in the left channel of a file's
// sound, decoded by the real ffmpeg.exe to 48 kHz float samples.
double tone_amplitude(const std::string& path, double frequency)
{
    std::string problem;
    const std::optional<std::vector<float>> samples = testing::decode_sound(real_ffmpeg, path, problem);
    EXPECT_TRUE(samples) << problem;
    if (!samples || samples->size() < 48000)
        return -1;
    // One second from the middle, clear of the encoder's edges (a Goertzel sum).
    const size_t first = samples->size() / 2 - 24000;
    double real = 0;
    double imaginary = 0;
    for (size_t i = 0; i < 48000; ++i) {
        const float sample = (*samples)[first + i];
        const double phase = 2 * std::numbers::pi * frequency * static_cast<double>(i) / 48000.0;
        real += sample * std::cos(phase);
        imaginary += sample * std::sin(phase);
    }
    return 2 * std::hypot(real, imaginary) / 48000.0;
}

class RealFfmpeg : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The encoder is part of the machine's setup, not optional hardware.
        ASSERT_TRUE(path_exists(real_ffmpeg)) << "no ffmpeg.exe at " << real_ffmpeg << " (scripts/setup.sh fetches it)";
        held_ffmpeg = HeldProgram::open(real_ffmpeg);
        ASSERT_TRUE(held_ffmpeg) << real_ffmpeg;
    }

    // Two seconds of the moving pattern through the recording's encoder start.
    void encode_clip(const std::string& output)
    {
        std::optional<VideoEncoder> encoder = start_video_encoder(*held_ffmpeg, width, height, fps, output);
        ASSERT_TRUE(encoder);
        // Under Wine the hardware encoders fail their probes.
        EXPECT_EQ(encoder->kind, EncoderKind::Libx264);
        for (int i = 0; i < frame_count; ++i)
            ASSERT_TRUE(write_frame(*encoder, pattern_frame(i))) << "frame " << i;
        const Result<void> finished = finish_video_encoder(*encoder);
        ASSERT_TRUE(finished) << finished.error().text();
    }

    testing::TempFolder folder;
    std::optional<HeldProgram> held_ffmpeg;
};

TEST_F(RealFfmpeg, EncodesEveryFrameAsH264AtTheOutputSize)
{
    const std::string video = folder / "video_stream.mp4";
    write_bytes(video, "an older recording");
    ASSERT_NO_FATAL_FAILURE(encode_clip(video));
    const Decoded decoded = decode(video);
    EXPECT_EQ(decoded.video_codec, "h264");
    EXPECT_EQ(decoded.size, "320x240");
    EXPECT_EQ(decoded.frames, frame_count);
    EXPECT_EQ(decoded.audio, "");
}

TEST_F(RealFfmpeg, MuxesOneOrTwoWavsAsAnAacTrack)
{
    const std::string video = folder / "video_stream.mp4";
    ASSERT_NO_FATAL_FAILURE(encode_clip(video));
    const std::string sys = folder / "sys.wav";
    const std::string mic = folder / "mic.wav";
    write_bytes(sys, float_wav(2.0, 440));
    write_bytes(mic, float_wav(2.0, 660));
    ASSERT_EQ(read_bytes(sys).size(), 2 * 384000u + 44u);

    // Each track at half scale; two are mixed, each then at a quarter.
    const struct Form {
        const char* name;
        std::optional<std::string> first;
        std::optional<std::string> second;
        double sys_amplitude;
        double mic_amplitude;
    } forms[] = {
        { "system sound alone", sys, std::nullopt, 0.5, 0 },
        { "microphone alone", std::nullopt, mic, 0, 0.5 },
        { "both mixed", sys, mic, 0.25, 0.25 },
    };
    for (const Form& form : forms) {
        SCOPED_TRACE(form.name);
        const std::string output = folder / "output.mp4";
        const Result<void> muxed = mux_audio(video, form.first, form.second, output, *held_ffmpeg);
        ASSERT_TRUE(muxed) << muxed.error().text();
        const Decoded decoded = decode(output);
        EXPECT_EQ(decoded.video_codec, "h264");
        EXPECT_EQ(decoded.size, "320x240");
        EXPECT_EQ(decoded.frames, frame_count);
        EXPECT_EQ(decoded.audio.rfind("aac", 0), 0u) << decoded.audio;
        EXPECT_NE(decoded.audio.find("48000 Hz, stereo"), std::string::npos) << decoded.audio;
        EXPECT_NEAR(tone_amplitude(output, 440), form.sys_amplitude, 0.05);
        EXPECT_NEAR(tone_amplitude(output, 660), form.mic_amplitude, 0.05);
    }
}

TEST_F(RealFfmpeg, MuxOfAMissingVideoFailsWithFfmpegsErrorOutput)
{
    const std::string sys = folder / "sys.wav";
    write_bytes(sys, float_wav(0.5, 440));
    const Result<void> muxed = mux_audio(folder / "absent.mp4", sys, std::nullopt, folder / "output.mp4", *held_ffmpeg);
    ASSERT_FALSE(muxed);
    EXPECT_EQ(muxed.error().text().rfind("ffmpeg audio muxing failed:\n", 0), 0u);
    EXPECT_NE(muxed.error().text().find("absent.mp4"), std::string::npos) << muxed.error().text();
}

// The process-wide choice: filled once, by the first recording that finds
// ffmpeg.exe (in this program the real one, whichever test comes first).
TEST_F(RealFfmpeg, ChoiceIsFilledOncePerProcess)
{
    EXPECT_EQ(chosen_encoder().get(*held_ffmpeg), EncoderKind::Libx264);
    const testing::StandIn stand_in; // every probe would pass
    EXPECT_EQ(chosen_encoder().get(stand_in.program()), EncoderKind::Libx264);
    std::optional<VideoEncoder> encoder
        = start_video_encoder(stand_in.program(), 1920, 1080, 30, folder / "video_stream.mp4");
    ASSERT_TRUE(encoder);
    EXPECT_EQ(encoder->kind, EncoderKind::Libx264);
    EXPECT_TRUE(finish_video_encoder(*encoder));
    ASSERT_EQ(stand_in.calls().size(), 1u);
    EXPECT_NE(stand_in.calls()[0].command_line.find("pipe:0"), std::string::npos);
}

} // namespace
} // namespace frameloft
