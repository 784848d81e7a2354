#include "save_and_close.hpp"

#include "common/text.hpp"
#include "common/utf.hpp"
#include "config/config.hpp"
#include "desktop_shortcuts.hpp"
#include "ipc/pipe_client.hpp"
#include "ipc/protocol.hpp"
#include "settings/settings.hpp"
#include "settings_choices.hpp"
#include "settings_window.hpp"

#include <optional>
#include <utility>
#include <vector>

namespace frameloft {
namespace {

// Positions of the controls in their tab's list.
constexpr size_t GENERAL_OPEN_BROWSER = 3;
constexpr size_t GENERAL_COPY_URL = 4;
constexpr size_t GENERAL_PLAY_SOUND = 5;
constexpr size_t GENERAL_COMPRESSION = 7;
constexpr size_t GENERAL_DESKTOP_SHORTCUTS = 8;
constexpr size_t ADVANCED_RESOLUTION = 2;
constexpr size_t ADVANCED_FPS = 4;
constexpr size_t ADVANCED_SYSTEM_AUDIO = 5;
constexpr size_t ADVANCED_MIC_AUDIO = 6;
constexpr size_t HOTKEYS_SCREENSHOT = 1;
constexpr size_t HOTKEYS_VIDEO = 3;

HWND at(const std::vector<HWND>& controls, size_t position)
{
    return position < controls.size() ? controls[position] : nullptr;
}

bool checked(HWND checkbox)
{
    return SendMessageW(checkbox, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

intptr_t selection(HWND list)
{
    return SendMessageW(list, CB_GETCURSEL, 0, 0);
}

std::string trimmed_text(HWND box)
{
    const int length = GetWindowTextLengthW(box);
    std::wstring text(static_cast<size_t>(length > 0 ? length : 0) + 1, L'\0');
    const int copied = GetWindowTextW(box, text.data(), static_cast<int>(text.size()));
    text.resize(static_cast<size_t>(copied > 0 ? copied : 0));
    return std::string(trim_white_space(to_utf8(text)));
}

// The readers hold their tab's list for the length of the call.
std::vector<HWND> take(std::vector<HWND>& list)
{
    return std::exchange(list, {});
}

// A config.toml that does not load is not saved over: the default record would
// replace the user's api_endpoint, and the key would go to the built-in
// service.
std::optional<std::string> save_api_key(const std::string& key)
{
    Result<Config> config = load_config();
    if (!config)
        return "Failed to save config.toml:\n" + config.error().text();
    config->api_key = key;
    const Result<void> saved = save_config(*config);
    if (!saved)
        return "Failed to save config.toml:\n" + saved.error().text();
    return std::nullopt;
}

} // namespace

void read_general_tab(bool& open_browser, bool& copy_to_clipboard, bool& play_sound, std::string& image_compression)
{
    std::vector<HWND>& cell = settings_window_state().general_controls;
    std::vector<HWND> controls = take(cell);
    open_browser = checked(at(controls, GENERAL_OPEN_BROWSER));
    copy_to_clipboard = checked(at(controls, GENERAL_COPY_URL));
    play_sound = checked(at(controls, GENERAL_PLAY_SOUND));
    image_compression = compression_of_item(selection(at(controls, GENERAL_COMPRESSION)));
    const bool create_shortcuts = checked(at(controls, GENERAL_DESKTOP_SHORTCUTS));
    cell = std::move(controls);
    update_desktop_shortcuts(create_shortcuts);
}

void read_video_tab(
    std::string& max_resolution, std::uint32_t& max_fps, bool& record_system_audio, bool& record_mic_audio)
{
    std::vector<HWND>& cell = settings_window_state().advanced_controls;
    std::vector<HWND> controls = take(cell);
    max_resolution = resolution_of_item(selection(at(controls, ADVANCED_RESOLUTION)));
    max_fps = fps_of_item(selection(at(controls, ADVANCED_FPS)));
    record_system_audio = checked(at(controls, ADVANCED_SYSTEM_AUDIO));
    record_mic_audio = checked(at(controls, ADVANCED_MIC_AUDIO));
    cell = std::move(controls);
}

void read_hotkeys_tab(std::string& screenshot, std::string& video)
{
    std::vector<HWND>& cell = settings_window_state().hotkey_controls;
    std::vector<HWND> controls = take(cell);
    if (std::string text = trimmed_text(at(controls, HOTKEYS_SCREENSHOT)); !text.empty())
        screenshot = std::move(text);
    if (std::string text = trimmed_text(at(controls, HOTKEYS_VIDEO)); !text.empty())
        video = std::move(text);
    cell = std::move(controls);
}

void save_and_close(HWND window)
{
    AppSettings settings;
    settings.hotkeys = default_hotkeys();

    std::optional<std::string> save_error = save_api_key(trimmed_text(settings_window_state().api_key_edit));

    GeneralSettings& general = settings.general;
    read_general_tab(general.open_browser, general.copy_to_clipboard, general.play_sound, general.image_compression);
    VideoSettings& video = settings.video;
    read_video_tab(video.max_resolution, video.max_fps, video.record_system_audio, video.record_mic_audio);
    read_hotkeys_tab(settings.hotkeys.screenshot, settings.hotkeys.video);

    if (const Result<void> saved = save_settings(settings); !saved && !save_error)
        save_error = "Failed to save settings.json:\n" + saved.error().text();

    if (save_error)
        MessageBoxW(window, to_wide(*save_error).c_str(), L"Frameloft Settings Error", MB_ICONERROR);
    // Also after a failure: the daemon reloads whatever is on disk now.
    (void)send_command(CMD_RELOAD_SETTINGS);
    DestroyWindow(window);
}

void cancel(HWND window)
{
    DestroyWindow(window);
}

} // namespace frameloft
