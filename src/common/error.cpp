/*
 * Joins the error's context chain, outermost first, into one text separated by ": ".
 */
#include "common/error.hpp"

namespace frameloft {

std::string Error::text() const
{
    std::string joined;
    for (const auto& part : chain_) {
        if (!joined.empty())
            joined += ": ";
        joined += part;
    }
    return joined;
}

} // namespace frameloft
