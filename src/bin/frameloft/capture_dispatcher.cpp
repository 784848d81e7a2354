/*
 * Carries one capture request from region selection to a shared link or an error box. run_capture
 * first claims the capture_busy flag, so requests cannot overlap. capture then loads the settings,
 * asks the overlay for a region and branches on its kind. Video goes to record. A snap goes to
 * take_screenshot, which plays the shutter, pauses, encodes the PNG, uploads it and hands the link
 * over. Every outside action goes through CaptureSteps, so tests can replace it.
 */
#include "frameloft/capture_dispatcher.hpp"

#include "common/exception_error.hpp"
#include "common/scope_exit.hpp"
#include "common/trace.hpp"
#include "frameloft/error_box.hpp"
#include "frameloft/shutter_sound.hpp"
#include "hand_over/hand_over.hpp"
#include "overlay/overlay.hpp"
#include "png/capture_png.hpp"
#include "upload/upload_client.hpp"
#include "video_recorder/video_recorder.hpp"

#include <windows.h>

namespace frameloft {

// Set by the compare-exchange in run_capture and cleared when that call ends, even when it ends by
// exception.
std::atomic<bool> capture_busy { false };

namespace {

// Lets the shutter sound start before the screen is read.
constexpr DWORD PAUSE_BEFORE_GRAB_MS = 30;

void take_screenshot(
    const SelectionResult& area, const Config& config, const AppSettings& settings, const CaptureSteps& steps)
{
    if (settings.general.play_sound)
        steps.play_shutter();
    steps.pause_before_grab();
    // Encoding and upload share one guarded block, so a throw or an error from either ends in the
    // same "Screenshot failed" box; an encoding error skips the upload.
    auto link = guarded<std::string>([&]() -> Result<std::string> {
        auto png = steps.capture_png(area, settings.general.image_compression);
        if (!png)
            return std::move(png).error();
        return steps.upload_png(*png, config);
    });
    if (!link) {
        steps.show_error("Screenshot failed: " + link.error().text());
        return;
    }
    steps.hand_over_link(*link, settings.general);
}

void record(const SelectionResult& area, const Config& config, const CaptureSteps& steps)
{
    const Result<void> recorded = guarded<void>([&] { return steps.record_video(area, config); });
    if (!recorded)
        steps.show_error("Video recording failed: " + recorded.error().text());
}

void capture(CaptureMode mode, const Config& config, const CaptureSteps& steps)
{
    const AppSettings settings = steps.load_settings();
    const SelectionResult area = steps.select_region(mode);
    switch (area.kind) {
    case SelectionKind::Cancelled:
        return;
    case SelectionKind::Video:
        record(area, config, steps);
        return;
    case SelectionKind::Snap:
        take_screenshot(area, config, settings, steps);
        return;
    }
}

} // namespace

CaptureSteps real_capture_steps()
{
    return CaptureSteps {
        .load_settings = [] { return load_settings(); },
        .select_region = [](CaptureMode mode) { return select_region(mode); },
        .record_video = [](const SelectionResult& a,
                            const Config& config) { return record_video(a.x, a.y, a.width, a.height, config); },
        .play_shutter = [] { play_shutter_sound(); },
        .pause_before_grab = [] { Sleep(PAUSE_BEFORE_GRAB_MS); },
        .capture_png =
            [](const SelectionResult& a, std::string_view compression) {
                return capture_and_encode_png(a.x, a.y, a.width, a.height, compression);
            },
        .upload_png =
            [](const Bytes& png, const Config& config) {
                // Views the PNG bytes as chars for upload_file without copying them.
                const std::string_view bytes(reinterpret_cast<const char*>(png.data()), png.size());
                return upload_file(bytes, "png", "image/png", config);
            },
        .hand_over_link
        = [](std::string_view link, const GeneralSettings& settings) { hand_over_link(link, settings); },
        .show_error = [](std::string_view text) { show_error(text); },
    };
}

void run_capture(CaptureMode mode, const Config& config) noexcept
{
    try {
        // Exceptions thrown while building the real steps are traced here; the overload that takes
        // the steps traces its own.
        run_capture(mode, config, real_capture_steps());
    } catch (...) {
        trace_caught_exception(L"a capture request");
    }
}

void run_capture(CaptureMode mode, const Config& config, const CaptureSteps& steps) noexcept
{
    bool idle = false;
    // Only the caller that turns false into true goes on. A request that arrives from a nested
    // message loop while another runs finds true and returns at once.
    if (!capture_busy.compare_exchange_strong(idle, true))
        return;
    // Clears the flag on every exit path, thrown ones included, so one failed capture does not
    // block the ones after it.
    const ScopeExit clear_busy([] { capture_busy.exchange(false); });
    try {
        capture(mode, config, steps);
    } catch (...) {
        // Settings, selection, clipboard and box failures that throw lose only this request.
        trace_caught_exception(L"a capture");
    }
}

} // namespace frameloft
