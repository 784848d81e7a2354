#include "upload/upload_endpoint.hpp"

#include "common/text.hpp"

namespace frameloft {

std::string upload_endpoint(std::string_view api_endpoint)
{
    std::string_view text = trim_white_space(api_endpoint);
    while (text.ends_with('/'))
        text.remove_suffix(1);
    std::string endpoint(text);
    if (!endpoint.ends_with("/upload"))
        endpoint += "/upload";
    return endpoint;
}

} // namespace frameloft
