#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

namespace frameloft {

// "Save & Close": config.toml with the new key, the desktop shortcuts,
// settings.json from the controls, at most one error box, the reload command
// to a running daemon, and the window's end.
void save_and_close(HWND window);

// "Cancel": the window ends and nothing is written or sent.
void cancel(HWND window);

// The tabs read into the fields of a settings record; the General tab brings
// the desktop shortcuts in line with their checkbox as its last step.
void read_general_tab(bool& open_browser, bool& copy_to_clipboard, bool& play_sound, std::string& image_compression);
void read_video_tab(
    std::string& max_resolution, std::uint32_t& max_fps, bool& record_system_audio, bool& record_mic_audio);
// A field changes only for a box whose trimmed text is not empty.
void read_hotkeys_tab(std::string& screenshot, std::string& video);

} // namespace frameloft
