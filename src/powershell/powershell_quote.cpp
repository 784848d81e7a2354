#include "powershell/powershell_quote.hpp"

namespace frameloft {

namespace {

// PowerShell ends a single-quoted literal at the typographic single quotes
// U+2018 to U+201B as well as at the ASCII one; each is escaped by doubling.
constexpr std::string_view TYPOGRAPHIC_QUOTES[] = { "\xE2\x80\x98", "\xE2\x80\x99", "\xE2\x80\x9A", "\xE2\x80\x9B" };

size_t quote_length(std::string_view text)
{
    if (text.front() == '\'')
        return 1;
    for (const std::string_view quote : TYPOGRAPHIC_QUOTES) {
        if (text.starts_with(quote))
            return quote.size();
    }
    return 0;
}

} // namespace

std::string quote_for_powershell(std::string_view text)
{
    std::string quoted;
    quoted.reserve(text.size());
    while (!text.empty()) {
        if (const size_t n = quote_length(text)) {
            quoted.append(text.substr(0, n));
            quoted.append(text.substr(0, n));
            text.remove_prefix(n);
        } else {
            quoted += text.front();
            text.remove_prefix(1);
        }
    }
    return quoted;
}

} // namespace frameloft
