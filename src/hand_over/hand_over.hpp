#pragma once

#include "settings/settings.hpp"

#include <string_view>

namespace frameloft {

// How often the clipboard is asked for before its step is given up, and the
// pause after each refusal: another program may hold it for a moment.
inline constexpr int CLIPBOARD_OPEN_TRIES = 6;
inline constexpr unsigned CLIPBOARD_RETRY_SLEEP_MS = 5;

// Gives the user an uploaded file's public link, as the settings read at the
// start of the action say: as Unicode text on the clipboard (copy_to_clipboard),
// then in the default browser (open_browser; only http and https links). Every
// failure is dropped, and a failed clipboard step does not stop the browser.
void hand_over_link(std::string_view link, const GeneralSettings& settings);

} // namespace frameloft
