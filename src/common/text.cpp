/*
 * Trims Unicode white space from UTF-8 text and folds ASCII letters to lower case for comparisons.
 * Trimming peels one whole white-space character at a time from each end by matching the table of
 * UTF-8 encodings. A multi-byte space such as U+3000 (three bytes) therefore goes as a unit, and
 * no partial sequence is left behind.
 */
#include "common/text.hpp"

#include <algorithm>
#include <array>

namespace frameloft {
namespace {

// The characters with the Unicode White_Space property, as UTF-8.
constexpr std::array<std::string_view, 25> white_space {
    "\t",
    "\n",
    "\v",
    "\f",
    "\r",
    " ",
    "\u0085",
    "\u00A0",
    "\u1680",
    "\u2000",
    "\u2001",
    "\u2002",
    "\u2003",
    "\u2004",
    "\u2005",
    "\u2006",
    "\u2007",
    "\u2008",
    "\u2009",
    "\u200A",
    "\u2028",
    "\u2029",
    "\u202F",
    "\u205F",
    "\u3000",
};

// Byte length of the white-space character the text starts with, or 0. The entries are distinct
// complete UTF-8 sequences, so at most one of them can match.
size_t white_space_prefix(std::string_view text)
{
    for (auto c : white_space) {
        if (text.starts_with(c))
            return c.size();
    }
    return 0;
}

size_t white_space_suffix(std::string_view text)
{
    for (auto c : white_space) {
        if (text.ends_with(c))
            return c.size();
    }
    return 0;
}

} // namespace

std::string_view trim_white_space(std::string_view utf8)
{
    while (size_t n = white_space_prefix(utf8))
        utf8.remove_prefix(n);
    while (size_t n = white_space_suffix(utf8))
        utf8.remove_suffix(n);
    return utf8;
}

std::string ascii_lower(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; });
    return out;
}

bool equals_ignoring_case(std::string_view a, std::string_view b)
{
    return ascii_lower(a) == ascii_lower(b);
}

} // namespace frameloft
