#include "upload/upload_endpoint.hpp"

#include <gtest/gtest.h>

namespace frameloft {
namespace {

TEST(UploadEndpoint, TrimsStripsSlashesAndAppendsUpload)
{
    const std::pair<const char*, const char*> cases[] = {
        { "https://h/api", "https://h/api/upload" },
        { "https://h/api/", "https://h/api/upload" },
        { "  https://h/api///  ", "https://h/api/upload" },
        { "\t\xE2\x80\x83https://h/api/\n", "https://h/api/upload" }, // em space and other Unicode white space
        { "https://h/upload", "https://h/upload" },
        { "https://h/upload//", "https://h/upload" },
        { "https://h/uploads", "https://h/uploads/upload" },
        { "https://h/UPLOAD", "https://h/UPLOAD/upload" },
        { "https://h", "https://h/upload" },
        { "", "/upload" },
        { "///", "/upload" },
        { "/upload", "/upload" },
    };
    for (const auto& [api_endpoint, endpoint] : cases) {
        SCOPED_TRACE(api_endpoint);
        EXPECT_EQ(upload_endpoint(api_endpoint), endpoint);
    }
}

} // namespace
} // namespace frameloft
