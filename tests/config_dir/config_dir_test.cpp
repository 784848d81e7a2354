#include "config_dir/config_dir.hpp"

#include "common/files.hpp"
#include "common/scope_exit.hpp"
#include "common/utf.hpp"
#include "common/win_buffer.hpp"
#include "config/config.hpp"
#include "settings/settings.hpp"
#include "support/app_data.hpp"
#include "support/start_process.hpp"
#include "support/test_program.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

namespace frameloft {
namespace {

using testing::read_bytes;
using testing::write_bytes;

class ConfigDir : public ::testing::Test {
protected:
    void set_app_data(const std::wstring* value)
    {
        SetEnvironmentVariableW(L"APPDATA", value ? value->c_str() : nullptr);
    }
    testing::ScopedAppData restore;
};

// The outermost folder of the path that does not exist: the one whose
// removal takes away everything that making the path makes.
std::filesystem::path outermost_missing(std::filesystem::path path)
{
    std::filesystem::path missing;
    for (; !std::filesystem::exists(path) && path != path.parent_path(); path = path.parent_path())
        missing = path;
    return missing;
}

TEST_F(ConfigDir, FallsBackWhenAppDataIsUnsetOrNotUnicode)
{
    const std::string fallback = "C:\\Users\\Default\\AppData\\Roaming\\Frameloft";
    const std::wstring unpaired { L'C', L':', L'\\', wchar_t(0xD800) };
    std::error_code error;
    std::filesystem::remove_all(std::filesystem::path(to_wide(fallback)), error);
    // The profile is the machine's: what the test makes there goes with it.
    const ScopeExit made_here([made = outermost_missing(to_wide(fallback))] {
        std::error_code ignored;
        std::filesystem::remove_all(made, ignored);
    });
    for (const std::wstring* value : { static_cast<const std::wstring*>(nullptr), &unpaired }) {
        // An earlier run, or the case before, made it: it must be made again.
        std::filesystem::remove_all(std::filesystem::path(to_wide(fallback)), error);
        ASSERT_FALSE(path_exists(fallback)) << error.message();
        set_app_data(value);
        EXPECT_EQ(config_dir(), fallback);
        EXPECT_TRUE(path_exists(fallback));
    }
}

TEST_F(ConfigDir, JoinsWithOneBackslashAndCreatesParents)
{
    testing::TempFolder base;
    const std::wstring trailing = to_wide(base / "a\\b\\");
    set_app_data(&trailing);
    EXPECT_EQ(config_dir(), base / "a\\b\\Frameloft");
    EXPECT_TRUE(path_exists(base / "a\\b\\Frameloft"));
}

TEST_F(ConfigDir, EmptyAppDataIsRelativeToTheCurrentFolder)
{
    testing::TempFolder current;
    wchar_t previous[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, previous);
    ASSERT_TRUE(SetCurrentDirectoryW(to_wide(current.path()).c_str()));
    const std::wstring empty;
    set_app_data(&empty);
    EXPECT_EQ(config_dir(), "Frameloft");
    EXPECT_TRUE(path_exists(current / "Frameloft"));
    SetCurrentDirectoryW(previous);
}

// Runs a copy of this program from a folder that holds a settings.json and a
// config.toml; the copy loads both and answers through its exit code. A file
// that the configuration folder already holds is the user's own and stays.
TEST_F(ConfigDir, FilesBesideTheProgramAreCopiedInOnlyWhenTheFolderHasNone)
{
    testing::TempFolder program;
    const std::string exe = program / "config_dir_probe.exe";
    ASSERT_TRUE(CopyFileW(module_file_name()->c_str(), to_wide(exe).c_str(), FALSE));
    const std::string settings = "{\"general\": {\"play_sound\": false}}";
    const std::string config = "api_endpoint = \"https://h/api\"\napi_key = \"copied\"\n";
    write_bytes(program / "settings.json", settings);
    write_bytes(program / "config.toml", config);

    struct Case {
        const char* what;
        std::optional<std::string> own_settings;
        std::optional<std::string> own_config;
        DWORD code;
    };
    const Case cases[] = {
        { "none in the folder", std::nullopt, std::nullopt, 3 },
        { "the user's own in the folder", "{\"general\": {\"play_sound\": true}}",
            "api_endpoint = \"https://h/api\"\napi_key = \"own\"\n", 0 },
    };
    for (const Case& c : cases) {
        for (const char* name : { "settings.json", "config.toml" })
            DeleteFileW(to_wide(restore.file(name)).c_str());
        if (c.own_settings)
            write_bytes(restore.file("settings.json"), *c.own_settings);
        if (c.own_config)
            write_bytes(restore.file("config.toml"), *c.own_config);

        const auto started
            = testing::start_process(exe, "\"" + exe + "\" --copy-over-probe", { .creation_flags = CREATE_NO_WINDOW });
        ASSERT_TRUE(started) << started.error().text();
        ASSERT_EQ(WaitForSingleObject(started->process.get(), 60000), WAIT_OBJECT_0);
        DWORD code = 0;
        GetExitCodeProcess(started->process.get(), &code);
        EXPECT_EQ(code, c.code) << c.what << "; 1: settings read from the copy, 2: config read from the copy";

        EXPECT_EQ(read_bytes(restore.file("settings.json")), c.own_settings.value_or(settings)) << c.what;
        EXPECT_EQ(read_bytes(restore.file("config.toml")), c.own_config.value_or(config)) << c.what;
        EXPECT_EQ(read_bytes(program / "settings.json"), settings) << "the file beside the program stays";
        EXPECT_EQ(read_bytes(program / "config.toml"), config) << "the file beside the program stays";
    }
}

int copy_over_probe()
{
    const bool settings = !load_settings().general.play_sound;
    const auto config = load_config();
    return (settings ? 1 : 0) | (config && config->api_key == "copied" ? 2 : 0);
}

} // namespace
} // namespace frameloft

int main(int argc, char** argv)
{
    if (argc == 2 && std::string(argv[1]) == "--copy-over-probe")
        return frameloft::copy_over_probe();
    ::testing::InitGoogleTest(&argc, argv);
    return frameloft::testing::run_all_tests();
}
