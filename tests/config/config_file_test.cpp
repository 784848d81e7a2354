#include "config/config.hpp"

#include "common/handle.hpp"
#include "common/utf.hpp"
#include "support/app_data.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace frameloft {
namespace {

using testing::read_bytes;
using testing::write_bytes;

const std::string parse_context = "Failed to parse config.toml. Ensure it contains api_endpoint and api_key.";

class ConfigFile : public ::testing::Test {
protected:
    std::string path() const { return app_data.file("config.toml"); }

    testing::ScopedAppData app_data;
};

TEST_F(ConfigFile, MissingFileIsWrittenWithTheDefaults)
{
    EXPECT_EQ(config_path(), path());
    auto loaded = load_config();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->api_endpoint, "https://" CONFIGURED_SERVICE_HOST "/api");
    EXPECT_EQ(loaded->api_key, "");
    EXPECT_EQ(read_bytes(path()), "api_endpoint = \"https://" CONFIGURED_SERVICE_HOST "/api\"\napi_key = \"\"\n");
    EXPECT_FALSE(is_configured(loaded));
}

TEST_F(ConfigFile, LoadErrorsCarryTheirContext)
{
    const std::pair<std::string, std::string> cases[] = {
        { "api_endpoint = \"e\"\napi_key = 5\n", parse_context }, { "api_key = \"k\"\n", parse_context },
        { std::string("\xFF\xFE"
                      "a\0=\0",
              6),
            "Failed to read config file at " }, // UTF-16
    };
    for (const auto& [text, top] : cases) {
        write_bytes(path(), text);
        auto loaded = load_config();
        ASSERT_FALSE(loaded) << text;
        EXPECT_EQ(loaded.error().chain().size(), 2u) << loaded.error().text();
        EXPECT_EQ(loaded.error().top(), top == parse_context ? top : top + path());
        EXPECT_EQ(read_bytes(path()), text) << "a failed load must not rewrite the file";
        EXPECT_FALSE(is_configured(loaded));
    }
}

TEST_F(ConfigFile, SaveLeavesOnlyTheTwoLines)
{
    write_bytes(path(), "# comment\napi_endpoint = \"e\"\napi_key = \"k\"\nextra = 1\n");
    auto loaded = load_config();
    ASSERT_TRUE(loaded);
    ASSERT_TRUE(save_config(*loaded));
    EXPECT_EQ(read_bytes(path()), "api_endpoint = \"e\"\napi_key = \"k\"\n");
}

TEST_F(ConfigFile, SaveIntoAFolderThatCannotBeMadeFailsWithThePath)
{
    testing::TempFolder other;
    const std::string blocker = other / "file";
    write_bytes(blocker, "not a folder");
    SetEnvironmentVariableW(L"APPDATA", to_wide(blocker).c_str());
    auto saved = save_config(default_config());
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().top(), "Failed to write config file to " + blocker + "\\Frameloft\\config.toml");
    EXPECT_GE(saved.error().chain().size(), 2u);
}

TEST_F(ConfigFile, AFailedReplaceLeavesThePreviousFileByteIdentical)
{
    const std::string before = "api_endpoint = \"old\"\napi_key = \"old\"\n";
    write_bytes(path(), before);
    // Another program reading the file, sharing reading and writing but not
    // deletion: the file could be written in place, but not replaced by a rename.
    UniqueFile held(CreateFileW(to_wide(path()).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(held);
    auto saved = save_config(Config { "new", "new" });
    held.reset();
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().top(), "Failed to write config file to " + path());
    EXPECT_EQ(read_bytes(path()), before);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(to_wide(app_data.config_folder())),
                  std::filesystem::directory_iterator()),
        1)
        << "no temporary file is left behind";
}

TEST(IsConfigured, BlankAndPlaceholderKeysAreNotConfigured)
{
    const std::pair<std::string, bool> cases[] = {
        { "", false },
        { " \t ", false },
        { "\xc2\xa0\xe3\x80\x80", false },
        { "  your-api-key-here\t", false },
        { "YOUR-API-KEY-HERE", true },
        { "real-key", true },
        { " real-key ", true },
    };
    for (const auto& [key, configured] : cases) {
        EXPECT_EQ(is_configured(Result<Config>(Config { "e", key })), configured) << key;
    }
    EXPECT_FALSE(is_configured(Result<Config>(Error("Failed to parse config.toml."))));
}

} // namespace
} // namespace frameloft
