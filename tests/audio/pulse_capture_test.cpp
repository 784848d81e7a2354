#include "audio/audio_capture.hpp"
#include "audio/wav_file.hpp"
#include "common/files.hpp"
#include "pulse_server.hpp"
#include "support/temp_folder.hpp"
#include "support/wait_until.hpp"
#include "tone_stretches.hpp"

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>

namespace frameloft {
namespace {

using namespace std::chrono_literals;
using testing::describe;
using testing::expect_tone;
using testing::FRAMES_PER_SECOND;
using testing::loud_stretches;
using testing::PlayedTone;
using testing::TempFolder;
using testing::TONE_HZ;

// This program again, under a private PulseAudio server: the tests of
// PulseCapture below run there, with a microphone that hears what the
// server's sink plays.
TEST(AudioUnderPulse, SoundTestsPassWithAPrivateServer)
{
    if (!testing::pulse_folder_of_this_run().empty())
        GTEST_SKIP() << "already running under the private server";
    testing::PulseServer server;
    ASSERT_EQ(server.start(), "");

    const auto run = server.run_this_program({ "--gtest_filter=PulseCapture.*" });
    testing::expect_every_test_passed(run, 9);
}

struct Track {
    std::string header;
    std::vector<float> left;
    std::vector<float> right;
};

Track read_track(const std::string& path)
{
    Track track;
    auto bytes = read_file(path);
    if (!bytes || bytes->size() < WAV_HEADER_SIZE)
        return track;
    track.header = bytes->substr(0, WAV_HEADER_SIZE);
    const std::size_t frames = (bytes->size() - WAV_HEADER_SIZE) / 8;
    track.left.resize(frames);
    track.right.resize(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        std::memcpy(&track.left[i], bytes->data() + WAV_HEADER_SIZE + 8 * i, 4);
        std::memcpy(&track.right[i], bytes->data() + WAV_HEADER_SIZE + 8 * i + 4, 4);
    }
    return track;
}

using Clock = std::chrono::steady_clock;

double seconds_between(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

double track_seconds(const Track& track)
{
    return static_cast<double>(track.left.size()) / FRAMES_PER_SECOND;
}

double seconds_at(std::size_t frame)
{
    return static_cast<double>(frame) / FRAMES_PER_SECOND;
}

// The instants that a capture read from its clock (its pause changes and its
// stop), in order: where the capture cut its track.
class ClockReads {
public:
    std::function<Clock::time_point()> clock()
    {
        return [this] {
            const std::lock_guard lock(mutex_);
            instants_.push_back(Clock::now());
            return instants_.back();
        };
    }
    std::vector<Clock::time_point> instants() const
    {
        const std::lock_guard lock(mutex_);
        return instants_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<Clock::time_point> instants_;
};

// The device stamps its packets about one packet (10 ms) apart from when
// they reach the test's clock; the machine's scheduling adds to it.
constexpr double PLACE_TOLERANCE_SECONDS = 0.1;

class PulseCapture : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = testing::pulse_folder_of_this_run();
        if (folder_.empty())
            GTEST_SKIP() << "runs under the private server that AudioUnderPulse starts";
    }

    // A capture of the microphone whose track starts at `origin`.
    AudioCapture spawn_microphone(Clock::time_point origin, std::function<void()> before_drain = {})
    {
        auto capture = spawn_audio_capture(AudioSource::Microphone,
            { .origin = origin, .before_drain = std::move(before_drain), .clock = clock_reads_.clock() });
        EXPECT_TRUE(capture) << capture.error().text();
        return capture ? std::move(*capture) : AudioCapture();
    }

    // Ends the capture and reads its track, which must run from `origin` to
    // the instant at which the capture read the stop, less the time between
    // each pause and resume it read before.
    Track finish_track(AudioCapture capture, Clock::time_point origin)
    {
        const std::string wav = temp_ / "mic.wav";
        const Result<bool> written = finish_audio_wav(std::move(capture), wav);
        EXPECT_TRUE(written && *written) << (written ? "no samples" : written.error().text());
        const Track track = read_track(wav);
        const auto instants = clock_reads_.instants();
        if (instants.size() % 2 == 0) {
            ADD_FAILURE() << "the capture read " << instants.size() << " instants, not pauses, resumes and a stop";
            return track;
        }
        EXPECT_NEAR(
            track_seconds(track), seconds_between(origin, instants.back()) - paused_seconds(), 1.0 / FRAMES_PER_SECOND);
        return track;
    }

    // The time between the pauses and resumes that the capture read.
    double paused_seconds() const
    {
        const auto instants = clock_reads_.instants();
        double paused = 0;
        for (std::size_t i = 0; i + 1 < instants.size(); i += 2)
            paused += seconds_between(instants[i], instants[i + 1]);
        return paused;
    }

    std::string folder_;
    TempFolder temp_;
    ClockReads clock_reads_;
};

// The tone's first frame lies where the test saw it begin: after the instant
// before which it could not sound and before the sink's monitor heard it.
void expect_onset(std::size_t first, Clock::time_point origin, Clock::time_point not_before, const PlayedTone& tone)
{
    const double onset = seconds_at(first);
    EXPECT_GE(onset, seconds_between(origin, not_before) - PLACE_TOLERANCE_SECONDS);
    EXPECT_LE(onset, seconds_between(origin, tone.heard()) + PLACE_TOLERANCE_SECONDS);
}

TEST_F(PulseCapture, MicrophoneHoldsThePlayedToneFromFrameZero)
{
    constexpr double TONE_SECONDS = 2;
    // Frame 0 came before the sound thread started: the track is dated from
    // it, not from the start of the device's stream.
    const auto origin = Clock::now() - 300ms;
    AudioCapture capture = spawn_microphone(origin);
    ASSERT_EQ(testing::wait_for_recording(folder_), "");
    // The suspended sink holds the tone back until the test resumes it: its
    // onset is known to within the resume's call, not the player's start.
    ASSERT_EQ(testing::suspend_sink(folder_, true), "");
    PlayedTone tone(folder_, TONE_SECONDS);
    ASSERT_EQ(testing::wait_for_playback(folder_), "");
    const auto released = Clock::now();
    ASSERT_EQ(testing::suspend_sink(folder_, false), "");
    ASSERT_EQ(tone.wait_heard(), "");
    ASSERT_EQ(tone.wait_end(), "");
    const Track track = finish_track(std::move(capture), origin);
    ASSERT_FALSE(track.left.empty());
    EXPECT_EQ(track.header.size(), WAV_HEADER_SIZE);
    const auto header = wav_header(static_cast<std::uint32_t>(track.left.size() * 8), 48000, 2, 32);
    EXPECT_EQ(track.header, std::string(header.begin(), header.end()));
    for (const auto* channel : { &track.left, &track.right }) {
        const auto stretches = loud_stretches(*channel);
        ASSERT_EQ(stretches.size(), 1u) << "loud stretches:" << describe(stretches);
        expect_onset(stretches[0].first, origin, released, tone);
        expect_tone(*channel, stretches[0], TONE_SECONDS - 0.05, TONE_SECONDS + 0.05);
    }
}

// A busy machine leaves the capture thread waiting for a core: the sound
// comes late, but it was captured in one piece and stays so.
TEST_F(PulseCapture, AToneStaysWholeWhenTheDrainIsHeld)
{
    constexpr DWORD HOLD_MS = 400;
    std::atomic<bool> holding { false };
    std::atomic<int> holds { 0 };
    const auto origin = Clock::now();
    AudioCapture capture = spawn_microphone(origin, [&] {
        if (holding.load()) {
            ++holds;
            Sleep(HOLD_MS);
        }
    });
    ASSERT_EQ(testing::wait_for_recording(folder_), "");
    // Every wake while the tone plays is held.
    holding = true;
    ASSERT_EQ(testing::play_tone(folder_, TONE_HZ, 2.5), "");
    holding = false;
    EXPECT_GE(holds.load(), 3);
    const Track track = finish_track(std::move(capture), origin);
    const auto stretches = loud_stretches(track.left);
    ASSERT_EQ(stretches.size(), 1u) << "the tone was split";
    expect_tone(track.left, stretches[0], 1.0, 2.55);
}

// The sink's monitor delivers nothing while the sink is suspended, as a
// loopback endpoint does while nothing plays.
TEST_F(PulseCapture, ASilentStretchKeepsTheTrackAsLongAsTheCapture)
{
    const auto origin = Clock::now();
    AudioCapture capture = spawn_microphone(origin);
    ASSERT_EQ(testing::wait_for_recording(folder_), "");
    ASSERT_EQ(testing::play_tone(folder_, TONE_HZ, 1.5), "");
    ASSERT_EQ(testing::suspend_sink(folder_, true), "");
    // The silent stretch is part of what is recorded, not a wait for anything.
    Sleep(2000);
    ASSERT_EQ(testing::suspend_sink(folder_, false), "");
    ASSERT_EQ(testing::play_tone(folder_, TONE_HZ, 1), "");
    const Track track = finish_track(std::move(capture), origin);
    // Without the silence the track would lack the suspended stretch and the
    // device's late start.
    const auto stretches = loud_stretches(track.left);
    ASSERT_EQ(stretches.size(), 2u);
    expect_tone(track.left, stretches[0], 0.1, 1.55);
    expect_tone(track.left, stretches[1], 0.5, 1.05);
    const double gap = static_cast<double>(stretches[1].first - stretches[0].second) / FRAMES_PER_SECOND;
    EXPECT_GE(gap, 1.8);
}

// A gap of about a tenth of a second, longer than the capture lets pass as
// jitter, in a tone: the device captured nothing while the sink was
// suspended, and the track keeps that time as silence where it fell, with
// the tone on both sides at the instants the test saw it play.
TEST_F(PulseCapture, AShortGapInAToneIsFilledWhereItHappened)
{
    constexpr double TONE_SECONDS = 3;
    constexpr double GAP_SECONDS = 0.1;
    const auto origin = Clock::now();
    AudioCapture capture = spawn_microphone(origin);
    ASSERT_EQ(testing::wait_for_recording(folder_), "");
    PlayedTone tone(folder_, TONE_SECONDS);
    ASSERT_EQ(tone.wait_heard(), "");
    ASSERT_EQ(testing::suspend_sink_for(folder_, GAP_SECONDS), "");
    const auto resumed = Clock::now();
    ASSERT_EQ(tone.wait_end(), "");
    const Track track = finish_track(std::move(capture), origin);

    const auto stretches = loud_stretches(track.left);
    ASSERT_EQ(stretches.size(), 2u) << "loud stretches:" << describe(stretches);
    expect_onset(stretches[0].first, origin, tone.started(), tone);
    // The gap lies within the suspension's call and lasts at least as long as the sink slept.
    const double gap_start = seconds_at(stretches[0].second);
    const double gap_end = seconds_at(stretches[1].first);
    EXPECT_GE(gap_start, seconds_between(origin, tone.heard()) - PLACE_TOLERANCE_SECONDS);
    EXPECT_LE(gap_end, seconds_between(origin, resumed) + PLACE_TOLERANCE_SECONDS);
    EXPECT_GE(gap_end - gap_start, GAP_SECONDS - 0.01);
    // The gap took none of the tone.
    const double tone_seconds
        = seconds_at(stretches[0].second - stretches[0].first + stretches[1].second - stretches[1].first);
    EXPECT_GE(tone_seconds, TONE_SECONDS - 0.05);
    EXPECT_LE(tone_seconds, TONE_SECONDS + 0.1);
}

// A pause and a resume while the tone plays and while the capture thread is
// held before its drain, as on a busy machine: the thread takes the sound of
// before, during and after the pause together, after the resume, and must
// still sort it by when the device captured it. What came before the pause
// stays, what came while paused goes, and what came after the resume follows
// right on.
TEST_F(PulseCapture, APauseWhileTheDrainIsHeldDropsTheSoundCapturedWhilePaused)
{
    constexpr double TONE_SECONDS = 3;
    // Tone on each side of the pause, and the pause itself: what is
    // recorded, not waits for anything. The drain is held for less than the
    // device's buffer keeps.
    constexpr DWORD BEFORE_PAUSE_MS = 500;
    constexpr DWORD PAUSE_MS = 600;
    constexpr DWORD HELD_AFTER_RESUME_MS = 300;
    std::atomic<bool> hold { false };
    std::atomic<bool> held { false };
    const auto origin = Clock::now();
    AudioCapture capture = spawn_microphone(origin, [&] {
        if (!hold.load())
            return;
        held = true;
        testing::wait_until([&] { return !hold.load(); });
    });
    ASSERT_EQ(testing::wait_for_recording(folder_), "");
    PlayedTone tone(folder_, TONE_SECONDS);
    ASSERT_EQ(tone.wait_heard(), "");
    Sleep(BEFORE_PAUSE_MS);
    hold = true;
    ASSERT_TRUE(testing::wait_until([&] { return held.load(); })) << "the capture thread never woke";
    capture.set_paused(true);
    Sleep(PAUSE_MS);
    capture.set_paused(false);
    Sleep(HELD_AFTER_RESUME_MS);
    hold = false;
    ASSERT_EQ(tone.wait_end(), "");
    const Track track = finish_track(std::move(capture), origin);

    const auto instants = clock_reads_.instants();
    ASSERT_EQ(instants.size(), 3u) << "the pause, the resume and the stop";
    const double paused = seconds_between(instants[0], instants[1]);
    const auto stretches = loud_stretches(track.left);
    ASSERT_EQ(stretches.size(), 1u) << "the tone was split or doubled; loud stretches:" << describe(stretches);
    // Sound captured before the pause but drained after it is kept.
    expect_onset(stretches[0].first, origin, tone.started(), tone);
    // The tone lost what played while paused, and what played after the
    // resume follows what played before the pause without a gap: the tone
    // ends the paused time earlier on the track than on the test's clock.
    expect_tone(track.left, stretches[0], TONE_SECONDS - paused - 0.05, TONE_SECONDS - paused + 0.1);
    EXPECT_LE(
        seconds_at(stretches[0].second), seconds_between(origin, tone.ended()) - paused + PLACE_TOLERANCE_SECONDS);
}

// A stop while paused ends the track where the pause began, however late the
// capture thread takes its last packets after the stop; the tone played
// while paused is left out.
TEST_F(PulseCapture, AStopWhilePausedEndsTheTrackAtThePause)
{
    constexpr DWORD HOLD_MS = 300;
    std::atomic<bool> stopping { false };
    std::atomic<bool> held { false };
    const auto origin = Clock::now();
    // Once stopping, the thread's next wake waits until the stop has been
    // read (the second instant, after the pause's) and then some more, as a
    // thread that a busy machine leaves without a core does.
    AudioCapture capture = spawn_microphone(origin, [&] {
        if (!stopping.load() || held.exchange(true))
            return;
        testing::wait_until([&] { return clock_reads_.instants().size() >= 2; });
        Sleep(HOLD_MS);
    });
    ASSERT_EQ(testing::wait_for_recording(folder_), "");
    ASSERT_EQ(testing::play_tone(folder_, TONE_HZ, 1.5), "");
    capture.set_paused(true);
    ASSERT_EQ(testing::play_tone(folder_, TONE_HZ, 0.5), "");
    stopping = true;
    ASSERT_TRUE(testing::wait_until([&] { return held.load(); }));
    const std::string wav = temp_ / "mic.wav";
    const Result<bool> written = finish_audio_wav(std::move(capture), wav);
    ASSERT_TRUE(written && *written) << (written ? "no samples" : written.error().text());

    const auto instants = clock_reads_.instants();
    ASSERT_EQ(instants.size(), 2u) << "the pause and the stop";
    const Track track = read_track(wav);
    // Within one packet: the one that was being captured when the pause came.
    EXPECT_NEAR(track_seconds(track), seconds_between(origin, instants[0]), 0.01);
    const auto stretches = loud_stretches(track.left);
    ASSERT_EQ(stretches.size(), 1u);
    expect_tone(track.left, stretches[0], 0.5, 1.55);
}

TEST_F(PulseCapture, ACapturePausedThroughoutWritesNoFile)
{
    auto capture = spawn_audio_capture(AudioSource::Microphone);
    ASSERT_TRUE(capture);
    capture->set_paused(true);
    ASSERT_EQ(testing::wait_for_recording(folder_), "");
    // Long enough for the device's first sound, which comes up to 1.4 s late.
    ASSERT_EQ(testing::play_tone(folder_, TONE_HZ, 2.5), "");
    const std::string wav = temp_ / "mic.wav";
    const Result<bool> written = finish_audio_wav(std::move(*capture), wav);
    ASSERT_TRUE(written) << written.error().text();
    EXPECT_FALSE(*written);
    EXPECT_FALSE(path_exists(wav));
}

TEST_F(PulseCapture, DestroyingARunningCaptureEndsItsThreadPromptly)
{
    std::atomic<int> wakes { 0 };
    // Read where the capture reads its stop instant, right before it sets
    // its stop flag, so that the test's own thread may wait for a core
    // anywhere without the count growing.
    std::atomic<int> wakes_at_stop { -1 };
    auto dropped = spawn_audio_capture(AudioSource::Microphone,
        { .before_drain = [&] { ++wakes; },
            .clock =
                [&] {
                    wakes_at_stop = wakes.load();
                    return Clock::now();
                } });
    auto kept = spawn_audio_capture(AudioSource::Microphone);
    ASSERT_TRUE(dropped);
    ASSERT_TRUE(kept);
    ASSERT_EQ(testing::wait_for_recording(folder_), "");
    ASSERT_EQ(testing::play_tone(folder_, TONE_HZ, 2), "");

    std::atomic<bool> destroyed { false };
    std::thread destroyer([&] {
        {
            const AudioCapture gone = std::move(*dropped);
        }
        destroyed = true;
    });
    const bool ended = testing::wait_until([&] { return destroyed.load(); }, 30s);
    if (!ended) {
        destroyer.detach();
        FAIL() << "destroying the capture did not end its thread";
    }
    destroyer.join();
    // The thread ends at its next wake: at most the one it was in when the
    // stop came and the one after, however long the machine took.
    EXPECT_LE(wakes.load() - wakes_at_stop, 2);
    EXPECT_GT(wakes_at_stop, 0);

    // The device delivered all along, so the dropped capture was in its loop too.
    const std::string wav = temp_ / "kept.wav";
    const Result<bool> written = finish_audio_wav(std::move(*kept), wav);
    ASSERT_TRUE(written) << written.error().text();
    EXPECT_TRUE(*written);
}

// Wine's sound driver offers no loopback capture: the system source must
// end with the step's error and write nothing. Where loopback works, the
// track holds what was played.
TEST_F(PulseCapture, SystemSoundEndsCleanlyWhereLoopbackIsMissing)
{
    auto capture = spawn_audio_capture(AudioSource::System);
    ASSERT_TRUE(capture);
    ASSERT_EQ(testing::play_tone(folder_, TONE_HZ, 1), "");
    const std::string wav = temp_ / "sys.wav";
    const Result<bool> written = finish_audio_wav(std::move(*capture), wav);
    if (written) {
        ASSERT_TRUE(*written) << "loopback opened but captured nothing";
        EXPECT_EQ(loud_stretches(read_track(wav).left).size(), 1u);
        return;
    }
    EXPECT_EQ(written.error().top(), "Failed to get capture client") << written.error().text();
    EXPECT_FALSE(path_exists(wav));
}

} // namespace
} // namespace frameloft
