#pragma once

#include "common/error.hpp"
#include "http/http_client.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace frameloft::http {

// A header name must be an HTTP token and a value must not hold control
// characters (a line break in a value would start a header of its own).
[[nodiscard]] Result<void> check_header(const Header& header);

// True for the methods whose requests carry a body, even an empty one.
bool method_has_body(std::string_view method, size_t body_size);

// The extra request headers as sent: the given ones, "Accept: */*" unless one
// is given, and "Content-Length" when the request has a body.
std::vector<Header> outgoing_headers(const std::vector<Header>& headers, bool has_body, size_t body_size);

// Response header lines ("Name: value", after the status line) as headers.
std::vector<Header> parse_header_lines(std::string_view raw);

} // namespace frameloft::http
