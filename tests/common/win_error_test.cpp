#include "common/win_error.hpp"

#include "common/files.hpp"
#include "common/scope_exit.hpp"
#include "common/utf.hpp"

#include <gtest/gtest.h>

namespace frameloft {
namespace {

// No table has a text for a code with the customer bit set.
constexpr DWORD CODE_WITHOUT_TEXT = 0x20000001;

TEST(SystemMessage, ComesFromTheSystemsTableForCodesAndHResults)
{
    const auto access_denied = system_message(ERROR_ACCESS_DENIED);
    ASSERT_TRUE(access_denied);
    EXPECT_FALSE(access_denied->empty());
    EXPECT_NE(access_denied->back(), '\n') << *access_denied;
    // E_ACCESSDENIED wraps the same code.
    EXPECT_EQ(system_message(0x80070005), access_denied);
    EXPECT_EQ(system_message(CODE_WITHOUT_TEXT), std::nullopt);
}

TEST(SystemMessage, ModuleMessagesComeFromTheSystemFolderOnly)
{
    // wininet.dll carries the Internet codes' texts, under Wine as well.
    const auto timed_out = module_message("wininet.dll", 12002);
    ASSERT_TRUE(timed_out);
    EXPECT_NE(timed_out->find("timed out"), std::string::npos) << *timed_out;
    EXPECT_NE(timed_out->back(), '\n') << *timed_out;
    EXPECT_EQ(module_message("wininet.dll", CODE_WITHOUT_TEXT), std::nullopt);
    EXPECT_EQ(module_message("frameloft-no-such.dll", 12002), std::nullopt);

    // The same table beside this program is not the system's.
    const auto folder = program_folder();
    ASSERT_TRUE(folder);
    const std::wstring copy = to_wide(*folder + "\\frameloft_message_copy.dll");
    wchar_t system[MAX_PATH];
    ASSERT_NE(GetSystemDirectoryW(system, MAX_PATH), 0u);
    ASSERT_TRUE(CopyFileW((std::wstring(system) + L"\\wininet.dll").c_str(), copy.c_str(), FALSE));
    const ScopeExit remove([&] { DeleteFileW(copy.c_str()); });
    EXPECT_EQ(module_message("frameloft_message_copy.dll", 12002), std::nullopt);
}

TEST(SystemError, ShowsTheTextThenTheCode)
{
    EXPECT_EQ(system_error(ERROR_ACCESS_DENIED).text(), *system_message(ERROR_ACCESS_DENIED) + " (os error 5)");
    EXPECT_EQ(system_error(ERROR_ACCESS_DENIED, "fallback").text(), system_error(ERROR_ACCESS_DENIED).text());
    EXPECT_EQ(system_error(CODE_WITHOUT_TEXT, "no text").text(), "no text (os error 536870913)");
    EXPECT_EQ(system_error(CODE_WITHOUT_TEXT).text(), "(os error 536870913)");
}

} // namespace
} // namespace frameloft
