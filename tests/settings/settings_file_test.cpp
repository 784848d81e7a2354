#include "settings/settings.hpp"

#include "common/handle.hpp"
#include "common/utf.hpp"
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

struct UnreadableCase {
    const char* what;
    std::string bytes;
    bool held_open = false; // by another program that shares no reading
};

TEST_F(SettingsFile, UnreadableFilesGiveTheDefaultsAndAreLeftAsTheyAre)
{
    const std::string hotkeys = "{\"hotkeys\": {\"screenshot\": \"F2\", \"video\": \"F3\"}}";
    const UnreadableCase cases[] = {
        { "a section twice", "{\"general\": {}, \"general\": {}}" },
        { "a UTF-8 byte-order mark", "\xEF\xBB\xBF" + hotkeys },
        { "bytes that are not UTF-8", "{\"x\": \"\xc3\"}" },
        { "a text after the value", "{} x" },
        { "a comma before a closing brace", "{\"hotkeys\": {\"screenshot\": \"F2\",}}" },
        { "held open", hotkeys, true },
    };
    for (const UnreadableCase& c : cases) {
        write_bytes(path(), c.bytes);
        {
            UniqueFile holder;
            if (c.held_open) {
                holder.reset(CreateFileW(to_wide(path()).c_str(), GENERIC_READ, FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
                ASSERT_TRUE(holder) << c.what;
            }
            EXPECT_EQ(load_settings(), AppSettings {}) << c.what;
        }
        EXPECT_EQ(read_bytes(path()), c.bytes) << c.what;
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
