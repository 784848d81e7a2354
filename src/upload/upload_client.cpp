#include "upload/upload_client.hpp"

#include "upload/status_text.hpp"
#include "upload/upload_endpoint.hpp"
#include "upload/upload_protocol.hpp"

namespace frameloft {
namespace {

bool is_success(int status)
{
    return status >= 200 && status <= 299;
}

// The body as text, or nothing when it cannot be read.
std::string body_text_or_empty(http::Reply& reply)
{
    auto text = reply.read_text();
    return text ? std::move(*text) : std::string();
}

Error rejected_request(http::Reply& reply)
{
    const std::string text = body_text_or_empty(reply);
    if (auto service_error = service_error_text(text))
        return Error(std::move(*service_error));
    return Error("Upload request rejected (" + status_text(reply.status()) + "): " + text);
}

Result<PresignedResponse> request_presigned_url(http::Client& client, std::string_view extension,
    std::string_view content_type, uint64_t size, const Config& config, std::chrono::milliseconds timeout)
{
    http::Request request {
        .method = "POST",
        .url = upload_endpoint(config.api_endpoint),
        .headers = { { "Authorization", "Bearer " + config.api_key }, { "Content-Type", "application/json" } },
        .body = upload_request_body(content_type, extension, size),
        .timeout = timeout,
    };
    auto reply = client.send(std::move(request));
    if (!reply)
        return std::move(reply).error().context("Failed to request presigned upload URL");
    if (!is_success(reply->status()))
        return rejected_request(*reply);
    auto body = reply->read_body();
    if (!body)
        return std::move(body).error().context("Failed to parse presigned response JSON");
    return parse_presigned_response(*body).context("Failed to parse presigned response JSON");
}

Result<void> put_bytes(http::Client& client, const std::string& upload_url, std::string_view bytes,
    std::string_view content_type, std::chrono::milliseconds timeout)
{
    http::Request request {
        .method = "PUT",
        .url = upload_url,
        .headers = { { "Content-Type", std::string(content_type) } },
        .body = std::string(bytes),
        .timeout = timeout,
    };
    auto reply = client.send(std::move(request));
    if (!reply)
        return std::move(reply).error().context("Failed to upload binary data directly to S3");
    if (is_success(reply->status()))
        return {};
    const std::string text = body_text_or_empty(*reply);
    return Error("Direct S3 upload failed (" + status_text(reply->status()) + "): " + text);
}

} // namespace

Result<std::string> upload_file(std::string_view bytes, std::string_view extension, std::string_view content_type,
    const Config& config, std::chrono::milliseconds timeout)
{
    auto client = http::Client::create();
    if (!client)
        return std::move(client).error();
    auto presigned = request_presigned_url(*client, extension, content_type, bytes.size(), config, timeout);
    if (!presigned)
        return std::move(presigned).error();
    if (auto put = put_bytes(*client, presigned->upload_url, bytes, content_type, timeout); !put)
        return std::move(put).error();
    return std::move(presigned->url);
}

} // namespace frameloft
