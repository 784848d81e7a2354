#include "test_service/test_service.hpp"

namespace frameloft::test_service {

struct TestService::Impl {};

std::optional<std::string> RecordedRequest::header(const std::string&) const { return std::nullopt; }

TestService::TestService(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
TestService::~TestService() = default;
Result<std::unique_ptr<TestService>> TestService::start(Options) { return Error("not yet"); }
std::string TestService::base_url() const { return {}; }
uint16_t TestService::port() const { return 0; }
void TestService::script(const std::string&, ScriptedReply) {}
void TestService::clear_scripts() {}
std::vector<RecordedRequest> TestService::requests() const { return {}; }
void TestService::clear_requests() {}
std::optional<TestService::Stored> TestService::stored(const std::string&) const { return std::nullopt; }
void TestService::wait() const {}

} // namespace frameloft::test_service
