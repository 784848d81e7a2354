/*
 * Checks a link's scheme by comparing its start with each prefix, lowering only ASCII capitals in
 * the link; the prefixes are written in lower case, as that comparison needs.
 */
#include "hand_over/web_link.hpp"

namespace frameloft {
namespace {

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i])
            return false;
    }
    return true;
}

} // namespace

bool is_web_link(std::string_view link)
{
    return starts_with_ignoring_case(link, "http://") || starts_with_ignoring_case(link, "https://");
}

} // namespace frameloft
