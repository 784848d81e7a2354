#include "settings/settings.hpp"

#include "common/files.hpp"
#include "config_dir/config_dir.hpp"
#include "settings/settings_json.hpp"

namespace frameloft {

HotkeySettings default_hotkeys()
{
    return HotkeySettings {};
}

std::string settings_path()
{
    return config_file_path("settings.json");
}

AppSettings load_settings()
{
    const std::string path = settings_path();
    if (!path_exists(path)) {
        const AppSettings defaults;
        (void)save_settings(defaults);
        return defaults;
    }
    // A file that cannot be read now may be held by another program or be one
    // hand edit away from readable: it keeps the user's hotkeys, so it stays
    // until the settings program saves over it.
    if (auto text = read_file(path)) {
        if (auto settings = parse_settings(*text))
            return *settings;
    }
    return AppSettings {};
}

Result<void> save_settings(const AppSettings& settings)
{
    return write_file_atomic(settings_path(), format_settings(settings));
}

} // namespace frameloft
