#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace frameloft::http {

// The charset parameter of a Content-Type value, in lower case.
std::optional<std::string> content_type_charset(std::string_view content_type);

// A reply body as UTF-8 text. The charset comes from the Content-Type value
// (UTF-8 when none is named or it is unknown), unless a byte order mark names
// UTF-8 or UTF-16; "iso-8859-1", "latin1", "windows-1252", "us-ascii" and their
// aliases are read as windows-1252, as browsers do; "utf-16" (little-endian)
// and "utf-16be" are understood too. Undecodable bytes become U+FFFD.
std::string decode_text(std::string_view bytes, std::optional<std::string_view> content_type);

} // namespace frameloft::http
