/*
 * Tests upload_file against a local TestService, which both answers the upload request and stores
 * the PUT bytes. A successful upload takes two steps. A POST to the API's "upload" path returns a
 * presigned upload URL and a link. The bytes are then PUT to that upload URL, and the link is the
 * result. Errors come back as a chain whose top names the failed step. Each test starts its own
 * service and records its requests, so counts and orders can be checked.
 */
#include "upload/upload_client.hpp"

#include "common/sha256.hpp"
#include "common/utf.hpp"
#include "support/internet_settings.hpp"
#include "support/temp_folder.hpp"
#include "test_service/test_service.hpp"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace frameloft {
namespace {

using namespace std::chrono_literals;
using test_service::ScriptedReply;
using test_service::TestService;

// Leading and inner blanks must reach the service as they are (the server
// trims trailing ones from header values, so the key has none).
constexpr const char* api_key = " key  with spaces";

// Gives each test a fresh service, with a config whose endpoint ends in "/api/" and whose key has
// leading and inner blanks.
class Upload : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing::use_direct_connections();
        auto started = TestService::start({ .api_key = api_key });
        ASSERT_TRUE(started.ok()) << started.error().text();
        service = std::move(*started);
        config = Config { service->base_url() + "/api/", api_key };
    }

    // A reply to the upload request whose links point back at the service.
    std::string presigned_body(const std::string& name) const
    {
        // With name "a.png" this gives
        // {"upload_url":"<base>/s3/a.png","url":"<base>/files/a.png"}. The PUT then goes back to
        // the service's /s3/ path, and the link it returns is the /files/ one.
        return R"({"upload_url":")" + service->base_url() + "/s3/" + name + R"(","url":")" + service->base_url()
            + "/files/" + name + R"("})";
    }

    Result<std::string> upload(std::string_view bytes, std::chrono::milliseconds timeout = 10s)
    {
        return upload_file(bytes, "png", "image/png", config, timeout);
    }

    std::unique_ptr<TestService> service;
    Config config;
};

TEST_F(Upload, SendsTheRequestAndPutsTheBytes)
{
    // 52817 bytes, so the announced size_bytes and the PUT's Content-Length can both be checked
    // against one number.
    const std::string bytes(52817, '\x89');
    const auto link = upload(bytes);
    ASSERT_TRUE(link.ok()) << link.error().text();
    // Unscripted, the service names the first object upload-1 with the given extension.
    EXPECT_EQ(*link, service->base_url() + "/files/upload-1.png");

    const auto requests = service->requests();
    ASSERT_EQ(requests.size(), 2u);
    const auto& post = requests[0];
    EXPECT_EQ(post.method, "POST");
    EXPECT_EQ(post.target, "/api/upload");
    // "Bearer " followed by the key exactly, which is why two blanks appear, since the key starts
    // with one.
    EXPECT_EQ(post.header("Authorization"), "Bearer  key  with spaces");
    EXPECT_EQ(post.header("Content-Type"), "application/json");
    EXPECT_EQ(post.header("Accept"), "*/*");
    EXPECT_FALSE(post.has_header("User-Agent"));
    EXPECT_EQ(
        post.body, R"({"content_type":"image/png","extension":"png","get_presigned_url":true,"size_bytes":52817})");

    const auto& put = requests[1];
    EXPECT_EQ(put.method, "PUT");
    EXPECT_EQ(put.target, "/s3/upload-1.png?X-Signature=a%2Fb%3D&X-Expires=600"); // the presigned URL unchanged
    EXPECT_EQ(put.header("Content-Type"), "image/png");
    EXPECT_EQ(put.header("Content-Length"), "52817");
    // The key goes only to the API. The presigned PUT carries none.
    EXPECT_FALSE(put.has_header("Authorization"));
    EXPECT_EQ(put.body, bytes);

    // Fetching the returned link gives back the stored bytes and their content type.
    const auto served = http::fetch({ .method = "GET", .url = *link, .headers = {}, .body = "", .timeout = 10s });
    ASSERT_TRUE(served.ok()) << served.error().text();
    EXPECT_EQ(served->body, bytes);
    EXPECT_EQ(http::find_header(served->headers, "Content-Type"), "image/png");
}

TEST_F(Upload, EmptyFileIsAnnouncedAndPutAsZeroBytes)
{
    const auto link = upload_file("", "gif", "image/gif", config);
    ASSERT_TRUE(link.ok()) << link.error().text();
    const auto requests = service->requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_NE(requests[0].body.find(R"("size_bytes":0})"), std::string::npos);
    EXPECT_EQ(requests[1].header("Content-Length"), "0");
    EXPECT_EQ(requests[1].header("Content-Type"), "image/gif");
    EXPECT_TRUE(requests[1].body.empty());
}

TEST_F(Upload, RejectedRequestGivesTheServiceErrorOrTheStatusAndBody)
{
    struct Case {
        int status;
        std::string body;
        std::string content_type;
        std::vector<std::string> chain;
    };
    // A JSON error string becomes the whole message. Anything else yields "Upload request rejected
    // (status phrase): body", where the body is a non-string error, HTML, an empty body or a
    // non-2xx code outside 4xx/5xx. A Latin-1 charset turns byte E9 into UTF-8 C3 A9. Without a
    // charset, that byte becomes the replacement character EF BF BD.
    const Case cases[] = {
        { 401, R"({"error":"Invalid API key"})", "application/json", { "Invalid API key" } },
        { 401, R"({"error":401})", "application/json",
            { R"(Upload request rejected (401 Unauthorized): {"error":401})" } },
        { 401, "<html><body>Unauthorized</body></html>", "text/html",
            { "Upload request rejected (401 Unauthorized): <html><body>Unauthorized</body></html>" } },
        { 401, "", "", { "Upload request rejected (401 Unauthorized): " } },
        { 520, "oops", "text/plain", { "Upload request rejected (520 <unknown status code>): oops" } },
        { 300, "many", "text/plain", { "Upload request rejected (300 Multiple Choices): many" } },
        { 500, "caf\xE9", "text/plain; charset=iso-8859-1",
            { "Upload request rejected (500 Internal Server Error): caf\xC3\xA9" } },
        { 500, "caf\xE9", "text/plain", { "Upload request rejected (500 Internal Server Error): caf\xEF\xBF\xBD" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        service->clear_scripts();
        service->script(
            "/api/upload", ScriptedReply { .status = c.status, .body = c.body, .content_type = c.content_type });
        const auto link = upload("x");
        ASSERT_FALSE(link.ok());
        EXPECT_EQ(link.error().chain(), c.chain);
    }
    // Every recorded request is a POST, so no rejection went on to a PUT.
    for (const auto& request : service->requests())
        EXPECT_EQ(request.method, "POST"); // never a PUT
}

TEST_F(Upload, UnusablePresignedReplyIsAParseError)
{
    // Every 2xx status counts as accepted. The bodies are still unusable: a missing url, not JSON,
    // a duplicated key, or empty.
    for (const int status : { 200, 201, 299 }) {
        for (const std::string& body : { std::string(R"({"upload_url":"http://127.0.0.1:1/x"})"),
                 std::string("<html/>"), std::string(R"({"upload_url":"u","url":"l","url":"l"})"), std::string() }) {
            SCOPED_TRACE(std::to_string(status) + " " + body);
            service->clear_scripts();
            service->script("/api/upload", ScriptedReply { .status = status, .body = body });
            const auto link = upload("x");
            ASSERT_FALSE(link.ok());
            EXPECT_EQ(link.error().top(), "Failed to parse presigned response JSON");
            // At least two entries: the top message plus the cause underneath it.
            EXPECT_GE(link.error().chain().size(), 2u);
        }
    }
}

TEST_F(Upload, StalledReplyBodiesEndTheCall)
{
    // stall_body sends the status and headers but holds back the body, so only the 1500 ms timeout
    // ends the read.
    ScriptedReply stalled { .status = 200,
        .body = presigned_body("d.png"),
        .content_type = "application/json",
        .headers = {},
        .delay = 0ms,
        .never_answer = false,
        .stall_body = true };
    service->script("/api/upload", stalled);
    const auto unread = upload("x", 1500ms);
    ASSERT_FALSE(unread.ok());
    EXPECT_EQ(unread.error().top(), "Failed to parse presigned response JSON");

    // An error reply whose body cannot be read counts as an empty body.
    service->clear_scripts();
    stalled.status = 401;
    stalled.body = R"({"error":"Invalid API key"})";
    service->script("/api/upload", stalled);
    const auto rejected = upload("x", 1500ms);
    ASSERT_FALSE(rejected.ok());
    // The unread body is treated as empty, so the message ends after ": " and the JSON error is
    // not used.
    EXPECT_EQ(rejected.error().text(), "Upload request rejected (401 Unauthorized): ");
}

TEST_F(Upload, AcceptedReplyFormsAndStatuses)
{
    const std::string object = presigned_body("a.png");
    // substr(1) drops the opening brace, so the extra fields lead the same object.
    const std::string with_extras = R"({"id":7,"expires":null,)" + object.substr(1);
    // The array form gives the upload URL first and the link second.
    const std::string array = "[\"" + service->base_url() + "/s3/a.png\",\"" + service->base_url() + "/files/a.png\"]";
    for (const int status : { 200, 299 }) {
        for (const auto& body : { object, with_extras, array }) {
            SCOPED_TRACE(std::to_string(status) + " " + body);
            service->clear_scripts();
            service->script("/api/upload", ScriptedReply { .status = status, .body = body });
            const auto link = upload("bytes");
            ASSERT_TRUE(link.ok()) << link.error().text();
            EXPECT_EQ(*link, service->base_url() + "/files/a.png");
            // A stored object shows that the PUT reached /s3/a.png.
            ASSERT_TRUE(service->stored("a.png").has_value());
            EXPECT_EQ(service->stored("a.png")->bytes, "bytes");
        }
    }
}

TEST_F(Upload, FailedPutGivesItsStatusAndBodyUnsearched)
{
    const std::string xml = "<?xml version=\"1.0\"?><Error><Code>AccessDenied</Code></Error>";
    // A failed PUT reports its status and whole body. A JSON "error" field is not pulled out,
    // unlike on the POST.
    const std::pair<ScriptedReply, std::string> cases[] = {
        { { .status = 403, .body = xml, .content_type = "application/xml" },
            "Direct S3 upload failed (403 Forbidden): " + xml },
        { { .status = 400, .body = R"({"error":"bad"})" },
            R"(Direct S3 upload failed (400 Bad Request): {"error":"bad"})" },
        { { .status = 300, .body = "" }, "Direct S3 upload failed (300 Multiple Choices): " },
    };
    for (const auto& [reply, text] : cases) {
        SCOPED_TRACE(text);
        service->clear_scripts();
        service->script("/api/upload", ScriptedReply { .status = 200, .body = presigned_body("b.png") });
        service->script("/s3/b.png", reply);
        const auto link = upload("x");
        ASSERT_FALSE(link.ok());
        EXPECT_EQ(link.error().chain(), std::vector<std::string> { text });
    }
    service->clear_scripts();
    service->script("/api/upload", ScriptedReply { .status = 200, .body = presigned_body("c.png") });
    // 299 still counts as success for the PUT, and its body is ignored.
    service->script("/s3/c.png", ScriptedReply { .status = 299, .body = "ignored" });
    const auto link = upload("x");
    ASSERT_TRUE(link.ok()) << link.error().text();
}

TEST_F(Upload, RequestThatCannotBeSentNamesThePost)
{
    // A second service is started and then dropped, leaving an address where connections are
    // refused.
    auto closed = TestService::start();
    ASSERT_TRUE(closed.ok());
    const std::string refused_endpoint = (*closed)->base_url();
    closed->reset(); // nothing listens there any more

    // The service receives this request but never replies.
    service->script("/silent/upload", ScriptedReply { .never_answer = true });
    // Three endpoints that are empty, blank or not a URL. Two keys holding CR LF or LF that must
    // not be sent as a header line. A refused port. A silent service, ended by a short timeout.
    const std::pair<Config, std::chrono::milliseconds> cases[] = {
        { Config { "", api_key }, 10s },
        { Config { "   ", api_key }, 10s },
        { Config { "not a url", api_key }, 10s },
        { Config { service->base_url(), "key\r\nX-Injected: 1" }, 10s },
        { Config { service->base_url(), "key\n" }, 10s },
        { Config { refused_endpoint, api_key }, 10s },
        { Config { service->base_url() + "/silent", api_key }, 1500ms },
    };
    for (const auto& [bad, timeout] : cases) {
        SCOPED_TRACE(bad.api_endpoint + " / " + bad.api_key);
        const auto start = std::chrono::steady_clock::now();
        const auto link = upload_file("x", "png", "image/png", bad, timeout);
        ASSERT_FALSE(link.ok());
        EXPECT_EQ(link.error().top(), "Failed to request presigned upload URL");
        EXPECT_GE(link.error().chain().size(), 2u);
        // Each case must end on its own, well under 30 s.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
    }
    // Neither the injected header nor anything else reached the service except the silent request.
    const auto requests = service->requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, "/silent/upload");
}

TEST_F(Upload, PutThatCannotBeSentNamesThePut)
{
    // The POST succeeds, but the upload URL is either not a URL or has an ftp scheme.
    for (const std::string& body : { std::string(R"({"upload_url":"not a url","url":"l"})"),
             std::string(R"({"upload_url":"ftp://127.0.0.1/x","url":"l"})") }) {
        SCOPED_TRACE(body);
        service->clear_scripts();
        service->script("/api/upload", ScriptedReply { .status = 200, .body = body });
        const auto link = upload("x");
        ASSERT_FALSE(link.ok());
        EXPECT_EQ(link.error().top(), "Failed to upload binary data directly to S3");
    }
    service->clear_scripts();
    service->script("/api/upload", ScriptedReply { .status = 200, .body = presigned_body("slow.png") });
    // The PUT reaches the service and is never answered, so the 1500 ms timeout ends it.
    service->script("/s3/slow.png", ScriptedReply { .never_answer = true });
    const auto link = upload("x", 1500ms);
    ASSERT_FALSE(link.ok());
    EXPECT_EQ(link.error().top(), "Failed to upload binary data directly to S3");
}

TEST_F(Upload, RedirectToAnotherHostDropsTheKey)
{
    // Uses the same key, so its "Invalid API key" reply can only mean that no key arrived.
    auto other = TestService::start({ .api_key = api_key });
    ASSERT_TRUE(other.ok());
    service->script("/api/upload",
        ScriptedReply { .status = 307,
            .body = "",
            .content_type = "",
            .headers = { { "Location", (*other)->base_url() + "/api/upload" } } });
    const auto link = upload("x");
    ASSERT_FALSE(link.ok());
    EXPECT_EQ(link.error().text(), "Invalid API key"); // the other host's own answer to a request without a key
    const auto there = (*other)->requests();
    ASSERT_EQ(there.size(), 1u);
    EXPECT_EQ(there[0].method, "POST");
    // Following the 307 to another host, the Authorization header is dropped while the POST body
    // is kept.
    EXPECT_FALSE(there[0].has_header("Authorization"));
    EXPECT_EQ(
        there[0].body, R"({"content_type":"image/png","extension":"png","get_presigned_url":true,"size_bytes":1})");
}

TEST_F(Upload, FiftyMegabytesArriveIntact)
{
    // 50 MiB divides by 8, so the loop fills every byte with pseudo-random data from the fixed
    // seed 42.
    std::string bytes(50 * 1024 * 1024, '\0');
    std::mt19937_64 random(42);
    for (size_t i = 0; i + 8 <= bytes.size(); i += 8) {
        const uint64_t value = random();
        std::memcpy(bytes.data() + i, &value, 8);
    }
    const auto link = upload_file(bytes, "mp4", "video/mp4", config);
    ASSERT_TRUE(link.ok()) << link.error().text();
    const auto stored = service->stored("upload-1.mp4");
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->content_type, "video/mp4");
    EXPECT_EQ(stored->bytes.size(), bytes.size());
    // Comparing SHA-256 digests checks all 50 MiB without printing them on failure.
    const auto sent = sha256_hex(bytes);
    const auto arrived = sha256_hex(stored->bytes);
    ASSERT_TRUE(sent.ok() && arrived.ok());
    EXPECT_EQ(*arrived, *sent);
}

// A service with its own storage folder must refuse object names that lead outside it.
TEST(UploadService, StoresObjectsOnlyInsideItsFolder)
{
    const testing::TempFolder temp;
    const std::string folder = temp / "store";
    ASSERT_TRUE(CreateDirectoryW(to_wide(folder).c_str(), nullptr));
    auto service = TestService::start({ .storage_folder = folder });
    ASSERT_TRUE(service.ok()) << service.error().text();
    const auto put = [&](const std::string& name) {
        return http::fetch({ .method = "PUT",
            .url = (*service)->base_url() + "/s3/" + name,
            .headers = {},
            .body = "bytes",
            .timeout = 10s });
    };
    const auto kept = put("kept.png");
    ASSERT_TRUE(kept.ok()) << kept.error().text();
    EXPECT_EQ(kept->status, 200);
    EXPECT_EQ(testing::read_bytes(folder + "\\kept.png"), "bytes");

    // "..\escaped.png" would land beside "store" in the temp folder. The service answers 400 and
    // writes nothing there.
    const auto escaped = put("..\\escaped.png");
    ASSERT_TRUE(escaped.ok()) << escaped.error().text();
    EXPECT_EQ(escaped->status, 400);
    EXPECT_EQ(testing::read_bytes(temp / "escaped.png"), "<missing>");
}

} // namespace
} // namespace frameloft
