#pragma once

#include "common/error.hpp"
#include "http/http_client.hpp"
#include "http/url.hpp"

#include <optional>
#include <string_view>

namespace frameloft::http {

// The request as it goes out on one hop of a redirect chain.
struct Hop {
    std::string method;
    Url url;
    std::vector<Header> headers;
    std::string body;
    bool has_body = false; // the method carries a body (and so a Content-Length)
};

bool is_redirect(int status);

// The next hop after a redirect reply, as browsers follow them: 303, and 301 or
// 302 after a POST, continue as GET without body (and without the headers that
// described it); 307 and 308 repeat the request with its body. "Authorization"
// is dropped once the chain leaves the origin it was first sent to.
[[nodiscard]] Result<Hop> follow_redirect(
    Hop hop, int status, std::string_view location, const std::string& first_origin);

} // namespace frameloft::http
