#pragma once

#include <string>
#include <string_view>

namespace frameloft {

// UTF-8 → UTF-16. Invalid UTF-8 sequences become U+FFFD.
std::wstring to_wide(std::string_view utf8);

// UTF-16 → UTF-8. Unpaired surrogates become U+FFFD.
std::string to_utf8(std::wstring_view utf16);

// True when the text holds no unpaired surrogate.
bool is_valid_utf16(std::wstring_view utf16);

// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates).
bool is_valid_utf8(std::string_view bytes);

} // namespace frameloft
