/*
 * Prepares and reads header lists for requests and replies. check_header rejects names and values
 * that could not be sent safely. method_has_body decides whether a Content-Length is due, and
 * outgoing_headers builds the final list from that decision. parse_header_lines turns a raw reply
 * head into name/value pairs.
 */
#include "http/request_head.hpp"

#include "common/text.hpp"

#include <utility>

namespace frameloft::http {
namespace {

bool is_token_char(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

} // namespace

Result<void> check_header(const Header& header)
{
    if (header.name.empty())
        return Error("empty header name");
    for (const char c : header.name)
        if (!is_token_char(c))
            return Error("invalid header name: " + header.name);
    for (const char c : header.value) {
        const auto byte = static_cast<unsigned char>(c);
        // Tab is allowed; CR, LF, the other control bytes and DEL are rejected.
        if ((byte < 0x20 && c != '\t') || byte == 0x7F)
            return Error("invalid value for header " + header.name);
    }
    return {};
}

bool method_has_body(std::string_view method, size_t body_size)
{
    // Any non-empty body counts, so a GET with a body still gets a length. POST, PUT and PATCH get
    // "Content-Length: 0" even when empty.
    return body_size > 0 || method == "POST" || method == "PUT" || method == "PATCH";
}

std::vector<Header> outgoing_headers(const std::vector<Header>& headers, bool has_body, size_t body_size)
{
    std::vector<Header> out;
    bool has_accept = false;
    for (const auto& header : headers) {
        // A caller's Content-Length is always dropped, so the length sent is the real body size.
        if (equals_ignoring_case(header.name, "Content-Length"))
            continue;
        has_accept = has_accept || equals_ignoring_case(header.name, "Accept");
        out.push_back(header);
    }
    // Accept is added at the front only when no header of that name, in any case, was given.
    if (!has_accept)
        out.insert(out.begin(), Header { "Accept", "*/*" });
    if (has_body)
        out.push_back({ "Content-Length", std::to_string(body_size) });
    return out;
}

std::vector<Header> parse_header_lines(std::string_view raw)
{
    std::vector<Header> headers;
    bool status_line = true;
    while (!raw.empty()) {
        const size_t end = raw.find('\n');
        std::string_view line = raw.substr(0, end);
        raw = end == std::string_view::npos ? std::string_view() : raw.substr(end + 1);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        // std::exchange clears the flag, so only the first line can be skipped as the status line.
        if (std::exchange(status_line, false) && line.starts_with("HTTP/"))
            continue;
        const size_t colon = line.find(':');
        // Lines without a colon, or with an empty name such as the blank line ending the head, are
        // skipped.
        if (colon == std::string_view::npos || colon == 0)
            continue;
        headers.push_back({ std::string(trim_white_space(line.substr(0, colon))),
            std::string(trim_white_space(line.substr(colon + 1))) });
    }
    return headers;
}

} // namespace frameloft::http
