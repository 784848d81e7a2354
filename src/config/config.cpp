/*
 * Loads and saves config.toml in the per-user configuration folder, turning read, encoding and
 * parse failures into errors with context. A first run writes the default record so that the user
 * has a file to edit. is_configured then tells a usable key apart from an empty one or the
 * placeholder.
 */
#include "config/config.hpp"

#include "build_config.hpp"
#include "common/files.hpp"
#include "common/text.hpp"
#include "common/utf.hpp"
#include "config/config_toml.hpp"
#include "config_dir/config_dir.hpp"

namespace frameloft {

const std::string DEFAULT_API_ENDPOINT = "https://" + std::string(SERVICE_HOST) + "/api";

std::string config_path()
{
    return config_file_path("config.toml");
}

Config default_config()
{
    return Config { DEFAULT_API_ENDPOINT, "" };
}

Config default_config(const Error&)
{
    return default_config();
}

Result<Config> load_config()
{
    const std::string path = config_path();
    // A missing file is not an error: the defaults are returned even when writing them fails.
    if (!path_exists(path)) {
        const Config defaults = default_config();
        (void)save_config(defaults);
        return defaults;
    }
    auto text = read_file(path);
    // Text that is not valid UTF-8 is turned into an error here, before the TOML reader sees it.
    if (text && !is_valid_utf8(*text))
        text = Error("stream did not contain valid UTF-8");
    if (!text)
        return std::move(text).error().context("Failed to read config file at " + path);
    return parse_config(*text).context("Failed to parse config.toml. Ensure it contains api_endpoint and api_key.");
}

Result<void> save_config(const Config& config)
{
    const std::string path = config_path();
    auto text = format_config(config);
    if (!text)
        return std::move(text).error().context("Failed to serialize config to TOML");
    return write_file_atomic(path, *text).context("Failed to write config file to " + path);
}

bool is_configured(const Result<Config>& loaded)
{
    if (!loaded)
        return false;
    const std::string_view key = trim_white_space(loaded->api_key);
    return !key.empty() && key != "your-api-key-here";
}

} // namespace frameloft
