#pragma once

#include "common/error.hpp"
#include "config/config.hpp"
#include "overlay/selection.hpp"
#include "png/png_format.hpp"
#include "settings/settings.hpp"

#include <atomic>
#include <functional>
#include <string>
#include <string_view>

namespace frameloft {

// True while a run_capture call is between its guard and its end.
extern std::atomic<bool> capture_busy;

// The steps of one capture, replaceable so that tests can reach every path.
struct CaptureSteps {
    std::function<AppSettings()> load_settings;
    std::function<SelectionResult(CaptureMode)> select_region;
    std::function<Result<void>(const SelectionResult&, const Config&)> record_video;
    std::function<void()> play_shutter;
    std::function<void()> pause_before_grab;
    std::function<Result<Bytes>(const SelectionResult&, std::string_view image_compression)> capture_png;
    std::function<Result<std::string>(const Bytes& png, const Config&)> upload_png;
    std::function<void(std::string_view link, const GeneralSettings&)> hand_over_link;
    std::function<void(std::string_view text)> show_error;
};

// The real steps: the overlay, the recorder, the shutter sound, GDI, PNG, the
// upload client, the clipboard and browser, the error box.
[[nodiscard]] CaptureSteps real_capture_steps();

// One capture request from the selection to the hand-over of the link. A
// request made while another runs (from a nested message loop) returns at
// once. Failures are shown in the error box; nothing escapes.
void run_capture(CaptureMode mode, const Config& config) noexcept;
void run_capture(CaptureMode mode, const Config& config, const CaptureSteps& steps) noexcept;

} // namespace frameloft
