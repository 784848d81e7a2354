#include "ipc/version_answer.hpp"

#include "common/text.hpp"
#include "common/utf.hpp"

namespace frameloft {

std::optional<std::string> parse_version_answer(std::string_view bytes)
{
    const std::string text = to_utf8(to_wide(bytes));
    const std::string_view trimmed = trim_white_space(text);
    if (trimmed.empty())
        return std::nullopt;
    return std::string(trimmed);
}

} // namespace frameloft
