#include "settings/settings_json.hpp"

#include <gtest/gtest.h>

namespace frameloft {
namespace {

const std::string default_document = "{\n"
                                     "  \"general\": {\n"
                                     "    \"open_browser\": true,\n"
                                     "    \"copy_to_clipboard\": true,\n"
                                     "    \"play_sound\": true,\n"
                                     "    \"image_compression\": \"palette\"\n"
                                     "  },\n"
                                     "  \"video\": {\n"
                                     "    \"max_resolution\": \"800x800\",\n"
                                     "    \"max_fps\": 30,\n"
                                     "    \"record_system_audio\": true,\n"
                                     "    \"record_mic_audio\": false\n"
                                     "  },\n"
                                     "  \"hotkeys\": {\n"
                                     "    \"screenshot\": \"PrintScreen\",\n"
                                     "    \"video\": \"Ctrl + PrintScreen\"\n"
                                     "  }\n"
                                     "}";

TEST(SettingsJson, DefaultsAreTheEighteenLineDocument)
{
    EXPECT_EQ(format_settings(AppSettings {}), default_document);
    EXPECT_EQ(parse_settings(default_document), AppSettings {});
}

AppSettings with(auto change)
{
    AppSettings s;
    change(s);
    return s;
}

struct ReadCase {
    const char* name;
    std::string text;
    std::optional<AppSettings> expected; // nullopt: unreadable
};

TEST(SettingsJson, ReadingRules)
{
    const ReadCase cases[] = {
        { "empty object", "{}", AppSettings {} },
        { "white space around", " \t\r\n{ } \n\t", AppSettings {} },
        { "empty section", R"({"video": {}})", AppSettings {} },
        { "absent key keeps its default", R"({"general": {"play_sound": false}})",
            with([](auto& s) { s.general.play_sound = false; }) },
        { "unknown keys of any depth, twice",
            R"({"x": 1, "x": [1, {"a": [null]}], "general": {"y": {"z": {}}, "open_browser": false}})",
            with([](auto& s) { s.general.open_browser = false; }) },
        { "keys in another case are unknown", R"({"General": {"open_browser": false}, "video": {"Max_fps": 60}})",
            AppSettings {} },
        { "escaped key", R"({"hotkeys": {"vide\u006f": "Alt + F9"}})",
            with([](auto& s) { s.hotkeys.video = "Alt + F9"; }) },
        { "any text, the empty one too",
            R"({"general": {"image_compression": ""}, "video": {"max_resolution": "huge"}})",
            with([](auto& s) { s.general.image_compression = "", s.video.max_resolution = "huge"; }) },
        { "max_fps 0", R"({"video": {"max_fps": 0}})", with([](auto& s) { s.video.max_fps = 0; }) },
        { "max_fps 4294967295", R"({"video": {"max_fps": 4294967295}})",
            with([](auto& s) { s.video.max_fps = 4294967295u; }) },
        { "general twice", R"({"general": {}, "general": {}})", std::nullopt },
        { "field twice", R"({"video": {"max_fps": 30, "max_fps": 30}})", std::nullopt },
        { "null field", R"({"general": {"play_sound": null}})", std::nullopt },
        { "null section", R"({"general": null})", std::nullopt },
        { "section of wrong type", R"({"hotkeys": []})", std::nullopt },
        { "root array", "[]", std::nullopt },
        { "boolean as string", R"({"general": {"play_sound": "true"}})", std::nullopt },
        { "boolean as number", R"({"general": {"play_sound": 1}})", std::nullopt },
        { "text as number", R"({"hotkeys": {"video": 5}})", std::nullopt },
        { "max_fps fraction", R"({"video": {"max_fps": 30.5}})", std::nullopt },
        { "max_fps whole fraction", R"({"video": {"max_fps": 30.0}})", std::nullopt },
        { "max_fps exponent", R"({"video": {"max_fps": 3e1}})", std::nullopt },
        { "max_fps negative", R"({"video": {"max_fps": -1}})", std::nullopt },
        { "max_fps minus zero", R"({"video": {"max_fps": -0}})", std::nullopt },
        { "max_fps above 32 bits", R"({"video": {"max_fps": 4294967296}})", std::nullopt },
        { "max_fps above 64 bits", R"({"video": {"max_fps": 18446744073709551616}})", std::nullopt },
        { "max_fps string", R"({"video": {"max_fps": "60"}})", std::nullopt },
        { "text after the value", "{} x", std::nullopt },
        { "second value", "{} {}", std::nullopt },
        { "comment", "{} // note", std::nullopt },
        { "trailing comma", R"({"general": {"play_sound": true,}})", std::nullopt },
        { "empty text", "", std::nullopt },
        { "byte-order mark", "\xEF\xBB\xBF{}", std::nullopt },
        { "invalid UTF-8 in an unknown value", "{\"x\": \"\xff\"}", std::nullopt },
        { "form feed between tokens", "{\f}", std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse_settings(c.text), c.expected) << c.name;
}

TEST(SettingsJson, TextsAreEscapedMinimallyAndReadBackUnchanged)
{
    AppSettings s;
    s.hotkeys.screenshot = "q\"b\\t\tc/\xc3\xa9\x01\x1f\b\f\n\r";
    const std::string text = format_settings(s);
    EXPECT_NE(text.find(R"("screenshot": "q\"b\\t\tc/)"
                        "\xc3\xa9"
                        R"(\u0001\u001f\b\f\n\r",)"),
        std::string::npos)
        << text;
    EXPECT_EQ(parse_settings(text), s);
}

} // namespace
} // namespace frameloft
