#include "audio/audio_capture.hpp"
#include "common/files.hpp"
#include "common/handle.hpp"
#include "pulse_server.hpp"
#include "support/temp_folder.hpp"

#include <windows.h>

#include <gtest/gtest.h>
#include <mmdeviceapi.h>

namespace frameloft {
namespace {

using testing::TempFolder;

bool has_default_endpoint(EDataFlow flow)
{
    const bool joined = SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
    bool found = false;
    {
        ComPtr<IMMDeviceEnumerator> enumerator;
        ComPtr<IMMDevice> device;
        found = SUCCEEDED(CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL,
                    __uuidof(IMMDeviceEnumerator), enumerator.put_void()))
            && SUCCEEDED(enumerator->GetDefaultAudioEndpoint(flow, eConsole, device.put()));
    }
    if (joined)
        CoUninitialize();
    return found;
}

// This program again, where no sound server can be found: the tests of
// WithoutSoundDevice below run there.
TEST(AudioWithoutServer, NoDeviceTestsPassWhereNoServerCanBeFound)
{
    const auto run = testing::run_this_program_without_server({ "--gtest_filter=WithoutSoundDevice.*" });
    testing::expect_every_test_passed(run, 1);
}

// Without a sound server there is no endpoint in either direction.
class WithoutSoundDevice : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(has_default_endpoint(eRender)) << "a playback device was found where no sound server can be";
        ASSERT_FALSE(has_default_endpoint(eCapture)) << "a recording device was found where no sound server can be";
    }
};

TEST_F(WithoutSoundDevice, FinishingReturnsTheStartUpErrorAndWritesNothing)
{
    const struct {
        const char* name;
        AudioSource source;
    } cases[] = { { "system sound", AudioSource::System }, { "microphone", AudioSource::Microphone } };
    TempFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto capture = spawn_audio_capture(c.source);
        ASSERT_TRUE(capture) << capture.error().text();
        const std::string wav = folder / "track.wav";
        const Result<bool> finished = finish_audio_wav(std::move(*capture), wav);
        ASSERT_FALSE(finished);
        EXPECT_EQ(finished.error().top(), "No audio device found for selected source");
        // The system's own text for the failed call comes under it.
        ASSERT_EQ(finished.error().chain().size(), 2u) << finished.error().text();
        EXPECT_NE(finished.error().chain()[1].find("os error"), std::string::npos);
        EXPECT_FALSE(path_exists(wav));
    }
}

TEST(AudioCapture, AHandleWithoutAThreadHasNothingToWrite)
{
    TempFolder folder;
    const std::string wav = folder / "track.wav";

    const Result<bool> never_started = finish_audio_wav(AudioCapture(), wav);
    ASSERT_TRUE(never_started);
    EXPECT_FALSE(*never_started);

    auto capture = spawn_audio_capture(AudioSource::Microphone);
    ASSERT_TRUE(capture);
    // The thread went with the move; destroying the new owner ends it.
    const AudioCapture moved_to = std::move(*capture);
    const Result<bool> moved_from = finish_audio_wav(std::move(*capture), wav);
    ASSERT_TRUE(moved_from);
    EXPECT_FALSE(*moved_from);
    EXPECT_FALSE(path_exists(wav));
}

} // namespace
} // namespace frameloft
