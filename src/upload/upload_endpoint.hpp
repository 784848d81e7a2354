#pragma once

#include <string>
#include <string_view>

namespace frameloft {

// The URL of the upload request: api_endpoint trimmed of white space and of
// trailing "/", with "/upload" appended unless it already ends so (exact case).
std::string upload_endpoint(std::string_view api_endpoint);

} // namespace frameloft
