#pragma once

#include "common/error.hpp"

#include <string>

namespace frameloft {

// config.toml: how to reach the web service.
struct Config {
    std::string api_endpoint; // the service's API base URL
    std::string api_key; // sent as a bearer token; never trimmed or changed
};

// "https://<service host>/api", set at build time.
extern const std::string DEFAULT_API_ENDPOINT;

// config_dir() joined with "config.toml"; a config.toml beside the running
// program is first copied in when the folder has none.
std::string config_path();

// Reads config.toml; a missing file is written with the default record, which
// is returned.
Result<Config> load_config();

// Replaces config.toml with the record's two lines.
Result<void> save_config(const Config& config);

// The default record, in place of a failed load (whose error is dropped).
Config default_config(const Error& ignored);
Config default_config();

// config.toml loads and the trimmed key is neither empty nor the placeholder.
bool is_configured(const Result<Config>& loaded);

} // namespace frameloft
