#pragma once

#include "common/error.hpp"

#include <cstdint>
#include <string>

namespace frameloft {

struct GeneralSettings {
    bool open_browser = true;
    bool copy_to_clipboard = true;
    bool play_sound = true;
    std::string image_compression = "palette";

    bool operator==(const GeneralSettings&) const = default;
};

struct VideoSettings {
    std::string max_resolution = "800x800";
    uint32_t max_fps = 30;
    bool record_system_audio = true;
    bool record_mic_audio = false;

    bool operator==(const VideoSettings&) const = default;
};

struct HotkeySettings {
    std::string screenshot = "PrintScreen";
    std::string video = "Ctrl + PrintScreen";

    bool operator==(const HotkeySettings&) const = default;
};

// The root of settings.json.
struct AppSettings {
    GeneralSettings general;
    VideoSettings video;
    HotkeySettings hotkeys;

    bool operator==(const AppSettings&) const = default;
};

HotkeySettings default_hotkeys();

// config_dir() joined with "settings.json", after the copy-over from the
// program's folder.
std::string settings_path();

// Never fails: a missing file is written with the default document; a file
// that cannot be read or parsed is left as it is. Both give the defaults.
AppSettings load_settings();

Result<void> save_settings(const AppSettings& settings);

} // namespace frameloft
