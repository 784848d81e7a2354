#pragma once

#include "common/error.hpp"
#include "config/config.hpp"
#include "overlay/selection.hpp"

#include <functional>
#include <string_view>

namespace frameloft {

// The steps of the video launcher, replaceable so that tests can reach every path.
struct LauncherSteps {
    // True when a same-version daemon took the record command.
    std::function<bool()> hand_to_daemon;
    std::function<Result<Config>()> load_config;
    std::function<void()> show_setup_required;
    std::function<void()> start_daemon;
    std::function<SelectionResult(CaptureMode)> select_region;
    std::function<Result<void>(const SelectionResult&, const Config&)> record_video;
    std::function<void(std::string_view text)> show_error;
};

// The real steps: the pipe, config.toml, the daemon beside this program, the
// overlay, the recorder and the message boxes.
[[nodiscard]] LauncherSteps real_launcher_steps();

// Records one video: through a running daemon, or in this process. Every
// failure of the recording, thrown ones included, ends in the error box.
void video_main(const LauncherSteps& steps);

} // namespace frameloft
