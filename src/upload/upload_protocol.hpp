#pragma once

#include "common/error.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace frameloft {

// The service's answer to the upload request.
struct PresignedResponse {
    std::string upload_url; // where the bytes are PUT, used unchanged
    std::string url; // the public link
};

// The compact JSON body of the upload request, keys in alphabetical order.
std::string upload_request_body(std::string_view content_type, std::string_view extension, uint64_t size_bytes);

// A PresignedResponse from a reply body: an object with exactly one string
// "upload_url" and one string "url" (other members skipped), or an array of
// those two strings in that order; nothing but white space after it.
[[nodiscard]] Result<PresignedResponse> parse_presigned_response(std::string_view body);

// The service's error text: the string member "error" of a JSON object body.
std::optional<std::string> service_error_text(std::string_view body_text);

} // namespace frameloft
