/*
 * Points %APPDATA% at a temporary folder while the object lives, saving the old value first and
 * restoring it on destruction.
 */
#include "support/app_data.hpp"

#include "common/utf.hpp"
#include "common/win_buffer.hpp"

#include <filesystem>

namespace frameloft::testing {

ScopedAppData::ScopedAppData()
    : previous_(environment_variable(L"APPDATA"))
{
    SetEnvironmentVariableW(L"APPDATA", to_wide(folder_.path()).c_str());
    std::filesystem::create_directories(std::filesystem::path(to_wide(config_folder())));
}

ScopedAppData::~ScopedAppData()
{
    // With no previous value, the variable is deleted.
    SetEnvironmentVariableW(L"APPDATA", previous_ ? previous_->c_str() : nullptr);
}

} // namespace frameloft::testing
