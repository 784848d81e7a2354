#include "upload/upload_protocol.hpp"

#include <gtest/gtest.h>

namespace frameloft {
namespace {

TEST(UploadProtocol, RequestBodyIsCompactAndOrdered)
{
    const std::string body = upload_request_body("image/png", "png", 52817);
    EXPECT_EQ(body, R"({"content_type":"image/png","extension":"png","get_presigned_url":true,"size_bytes":52817})");
    EXPECT_EQ(body.size(), 90u);
    EXPECT_EQ(upload_request_body("video/mp4", "mp4", 0),
        R"({"content_type":"video/mp4","extension":"mp4","get_presigned_url":true,"size_bytes":0})");
    EXPECT_EQ(upload_request_body("image/gif", "gif", 18446744073709551615ull),
        R"({"content_type":"image/gif","extension":"gif","get_presigned_url":true,"size_bytes":18446744073709551615})");
}

TEST(UploadProtocol, AcceptsTheObjectAndTheArrayForm)
{
    const char* bodies[] = {
        R"({"upload_url":"https://s3/x?sig=a%2F","url":"https://h/f/1"})",
        R"( {"url":"https://h/f/1", "extra":{"upload_url":1,"url":[]}, "n":null, "upload_url":"https://s3/x?sig=a%2F"} )",
        R"({"upload_url":"https://s3/x?sig=a%2F","url":"https://h/f/1","other":1,"other":2})",
        "[\"https://s3/x?sig=a%2F\", \"https://h/f/1\"]\n",
    };
    for (const char* body : bodies) {
        SCOPED_TRACE(body);
        const auto parsed = parse_presigned_response(body);
        ASSERT_TRUE(parsed.ok()) << parsed.error().text();
        EXPECT_EQ(parsed->upload_url, "https://s3/x?sig=a%2F");
        EXPECT_EQ(parsed->url, "https://h/f/1");
    }
}

TEST(UploadProtocol, RejectsUnusableReplies)
{
    const std::pair<const char*, const char*> cases[] = {
        { R"({"upload_url":"u"})", "missing field `url`" },
        { R"({"url":"l"})", "missing field `upload_url`" },
        { R"({"URL":"l","upload_url":"u"})", "missing field `url`" },
        { R"({"upload_url":"u","url":"l","url":"m"})", "duplicate field `url`" },
        { R"({"upload_url":"u","upload_url":"u","url":"l"})", "duplicate field `upload_url`" },
        { R"({"upload_url":"u","url":5})", "invalid type: integer `5`, expected a string" },
        { R"({"upload_url":null,"url":"l"})", "invalid type: null, expected a string" },
        { R"({"upload_url":"u","url":"l"} x)", "parse error" },
        { R"({"upload_url":"u","url":"l"}{})", "parse error" },
        { R"(["u"])", "invalid length 1, expected struct PresignedResponse with 2 elements" },
        { R"(["u","l","x"])", "invalid length 3, expected struct PresignedResponse with 2 elements" },
        { R"(["u",1])", "invalid type: integer `1`, expected a string" },
        { R"("u")", "expected struct PresignedResponse" },
        { "", "parse error" },
        { "<html></html>", "parse error" },
    };
    for (const auto& [body, message] : cases) {
        SCOPED_TRACE(body);
        const auto parsed = parse_presigned_response(body);
        ASSERT_FALSE(parsed.ok());
        EXPECT_NE(parsed.error().text().find(message), std::string::npos) << parsed.error().text();
    }
}

TEST(UploadProtocol, ServiceErrorIsTheStringErrorMember)
{
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        { R"({"error":"Invalid API key"})", "Invalid API key" },
        { R"({"code":7,"error":""})", "" },
        { R"({"error":401})", std::nullopt },
        { R"({"error":{"message":"x"}})", std::nullopt },
        { R"(["error"])", std::nullopt },
        { R"({"Error":"x"})", std::nullopt },
        { "<html><body>Unauthorized</body></html>", std::nullopt },
        { "", std::nullopt },
        { R"({"error":"x"} trailing)", std::nullopt },
    };
    for (const auto& [body, text] : cases) {
        SCOPED_TRACE(body);
        EXPECT_EQ(service_error_text(body), text);
    }
}

} // namespace
} // namespace frameloft
