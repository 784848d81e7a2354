#include "settings/settings.hpp"

#include "settings/settings_json.hpp"
#include "support/app_data.hpp"

#include <gtest/gtest.h>

namespace frameloft {
namespace {

using testing::read_bytes;
using testing::write_bytes;

class SettingsFile : public ::testing::Test {
protected:
    std::string path() const { return app_data.file("settings.json"); }

    testing::ScopedAppData app_data;
};

TEST_F(SettingsFile, MissingFileIsCreatedWithTheDefaultDocument)
{
    EXPECT_EQ(settings_path(), path());
    EXPECT_EQ(load_settings(), AppSettings {});
    EXPECT_EQ(read_bytes(path()), format_settings(AppSettings {}));
}

TEST_F(SettingsFile, UnreadableFilesAreReplacedByTheDefaultDocument)
{
    for (const std::string bad :
        { "{\"general\": {}, \"general\": {}}", "\xEF\xBB\xBF{}", "{\"x\": \"\xc3\"}", "{} x" }) {
        write_bytes(path(), bad);
        EXPECT_EQ(load_settings(), AppSettings {});
        EXPECT_EQ(read_bytes(path()), format_settings(AppSettings {}));
    }
}

TEST_F(SettingsFile, ReadableFilesAreLeftUnchangedByALoad)
{
    for (const std::string good : { "{}", "{\"extra\": [1], \"video\": {\"max_fps\": 60, \"more\": null}}" }) {
        write_bytes(path(), good);
        (void)load_settings();
        EXPECT_EQ(read_bytes(path()), good);
    }
    EXPECT_EQ(load_settings().video.max_fps, 60u);
}

TEST_F(SettingsFile, SaveWritesOnlyTheRecordsMembers)
{
    write_bytes(path(), "{\"extra\": true}");
    AppSettings s;
    s.general.image_compression = "lossless";
    ASSERT_TRUE(save_settings(s));
    EXPECT_EQ(read_bytes(path()), format_settings(s));
    EXPECT_EQ(load_settings(), s);
}

} // namespace
} // namespace frameloft
