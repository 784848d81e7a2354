#pragma once

#include <string_view>

namespace frameloft {

// True when a link names the http or https scheme (in any letter case). Only
// such links go to the browser: the shell opens whatever a link names, so a
// file path or another scheme would start a program instead of a web page.
bool is_web_link(std::string_view link);

} // namespace frameloft
