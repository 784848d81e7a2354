#include "upload/upload_protocol.hpp"

#include <nlohmann/json.hpp>

#include <set>

namespace frameloft {
namespace {

using nlohmann::json;

std::string kind_of(const json& value)
{
    switch (value.type()) {
    case json::value_t::null:
        return "null";
    case json::value_t::boolean:
        return "boolean `" + value.dump() + "`";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
        return "integer `" + value.dump() + "`";
    case json::value_t::number_float:
        return "floating point `" + value.dump() + "`";
    case json::value_t::string:
        return "string " + value.dump();
    case json::value_t::array:
        return "sequence";
    case json::value_t::object:
        return "map";
    default:
        return "value";
    }
}

Result<std::string> string_member(const json& value)
{
    if (!value.is_string())
        return Error("invalid type: " + kind_of(value) + ", expected a string");
    return value.get<std::string>();
}

Result<PresignedResponse> from_object(const json& object)
{
    PresignedResponse response;
    for (const auto& [key, target] :
        { std::pair { "upload_url", &response.upload_url }, std::pair { "url", &response.url } }) {
        const auto found = object.find(key);
        if (found == object.end())
            return Error(std::string("missing field `") + key + "`");
        auto text = string_member(*found);
        if (!text)
            return std::move(text).error();
        *target = std::move(*text);
    }
    return response;
}

Result<PresignedResponse> from_array(const json& array)
{
    if (array.size() != 2)
        return Error(
            "invalid length " + std::to_string(array.size()) + ", expected struct PresignedResponse with 2 elements");
    auto upload_url = string_member(array[0]);
    if (!upload_url)
        return std::move(upload_url).error();
    auto url = string_member(array[1]);
    if (!url)
        return std::move(url).error();
    return PresignedResponse { std::move(*upload_url), std::move(*url) };
}

} // namespace

std::string upload_request_body(std::string_view content_type, std::string_view extension, uint64_t size_bytes)
{
    const json body = {
        { "content_type", content_type },
        { "extension", extension },
        { "get_presigned_url", true },
        { "size_bytes", size_bytes },
    };
    return body.dump(-1, ' ', false, json::error_handler_t::replace);
}

Result<PresignedResponse> parse_presigned_response(std::string_view body)
{
    // The reader keeps only the last of repeated keys, so repeats of the two
    // members that matter are caught while parsing.
    std::set<std::string> seen;
    std::optional<std::string> repeated;
    const json::parser_callback_t watch = [&](int depth, json::parse_event_t event, json& parsed) {
        if (event == json::parse_event_t::key && depth == 1) {
            const auto& key = parsed.get_ref<const std::string&>();
            if ((key == "upload_url" || key == "url") && !seen.insert(key).second && !repeated)
                repeated = key;
        }
        return true;
    };
    json value;
    try {
        value = json::parse(body.begin(), body.end(), watch);
    } catch (const json::exception& e) {
        return Error(e.what());
    }
    if (repeated)
        return Error("duplicate field `" + *repeated + "`");
    if (value.is_object())
        return from_object(value);
    if (value.is_array())
        return from_array(value);
    return Error("invalid type: " + kind_of(value) + ", expected struct PresignedResponse");
}

std::optional<std::string> service_error_text(std::string_view body_text)
{
    const json value = json::parse(body_text.begin(), body_text.end(), nullptr, false);
    if (!value.is_object())
        return std::nullopt;
    const auto found = value.find("error");
    if (found == value.end() || !found->is_string())
        return std::nullopt;
    return found->get<std::string>();
}

} // namespace frameloft
