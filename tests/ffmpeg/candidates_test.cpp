#include "ffmpeg/candidates.hpp"

#include <gtest/gtest.h>

#include <ostream>

namespace frameloft {

// How gtest shows a candidate when a comparison fails.
void PrintTo(const FfmpegCandidate& candidate, std::ostream* out)
{
    *out << candidate.path << (candidate.needs_trusted_place ? " (rights checked)" : " (any rights)");
}

namespace {

using Strings = std::vector<std::string>;

Strings paths(const std::vector<FfmpegCandidate>& candidates)
{
    Strings paths;
    for (const FfmpegCandidate& candidate : candidates)
        paths.push_back(candidate.path);
    return paths;
}

TEST(SplitSearchPath, QuotesProtectSeparatorsAndAreDropped)
{
    const struct {
        std::string value;
        Strings entries;
    } cases[] = {
        { R"(C:\a;"C:\b;c";.;;C:\d)", { "C:\\a", "C:\\b;c", ".", "", "C:\\d" } }, { "", { "" } },
        { "C:\\a", { "C:\\a" } }, { "C:\\a;", { "C:\\a", "" } }, { ";C:\\a", { "", "C:\\a" } },
        { R"(C:\Pro"gram Fi"les)", { "C:\\Program Files" } },
        { R"("C:\a;b)", { "C:\\a;b" } }, // an unclosed quote runs to the end
        { R"("")", { "" } }, { " C:\\a ; C:\\b ", { " C:\\a ", " C:\\b " } }, // spaces stay
    };
    for (const auto& c : cases)
        EXPECT_EQ(split_search_path(c.value), c.entries) << c.value;
}

TEST(IsCurrentFolder, OnlyDotComponents)
{
    const struct {
        std::string path;
        bool current;
    } cases[] = {
        { ".", true },
        { ".\\", true },
        { "./", true },
        { ".\\.", true },
        { ".\\\\.\\", true },
        { "", false },
        { "..", false },
        { ".a", false },
        { ".\\a", false },
        { "\\.", false },
        { " .", false },
        { ". ", false },
        { "C:.", false },
        { "..\\.", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(is_current_folder(c.path), c.current) << c.path;
}

TEST(ContainingFolder, RootsKeepTheirSeparator)
{
    const struct {
        std::string path;
        std::string folder;
    } cases[] = {
        { "C:\\Util\\ffmpeg.exe", "C:\\Util" },
        { "C:\\ffmpeg.exe", "C:\\" },
        { "D:/tools/ffmpeg.exe", "D:/tools" },
        { "D:/ffmpeg.exe", "D:/" },
        { "\\\\server\\share\\ffmpeg.exe", "\\\\server\\share\\" },
        { "\\\\server\\share\\bin\\ffmpeg.exe", "\\\\server\\share\\bin" },
        { "\\\\?\\C:\\ffmpeg.exe", "\\\\?\\C:\\" },
        { "\\ffmpeg.exe", "\\" },
        { "bin\\ffmpeg.exe", "bin" },
        { "C:\\b;c\\ffmpeg.exe", "C:\\b;c" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(containing_folder(c.path), c.folder) << c.path;
}

TEST(EntriesBelowRoot, EveryFolderFromTheRootDownAndTheFile)
{
    const struct {
        std::string path;
        Strings entries;
    } cases[] = {
        { "C:\\Util\\ffmpeg.exe", { "C:\\Util", "C:\\Util\\ffmpeg.exe" } },
        { "C:\\ffmpeg.exe", { "C:\\ffmpeg.exe" } },
        { "C:\\a\\b c\\d;e\\ffmpeg.exe", { "C:\\a", "C:\\a\\b c", "C:\\a\\b c\\d;e", "C:\\a\\b c\\d;e\\ffmpeg.exe" } },
        { "D:/tools//bin/ffmpeg.exe", { "D:/tools", "D:/tools//bin", "D:/tools//bin/ffmpeg.exe" } },
        { "\\\\server\\share\\ffmpeg.exe", { "\\\\server\\share\\ffmpeg.exe" } },
        { "\\\\server\\share\\bin\\ffmpeg.exe", { "\\\\server\\share\\bin", "\\\\server\\share\\bin\\ffmpeg.exe" } },
        { "C:\\Util\\", { "C:\\Util" } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(entries_below_root(c.path), c.entries) << c.path;
}

TEST(FfmpegCandidates, PlacesInOrder)
{
    EXPECT_EQ(paths(ffmpeg_candidates("C:\\Apps\\Frameloft", R"(C:\a;"C:\b;c";.;;C:\d)")),
        (Strings { "C:\\Apps\\Frameloft\\ffmpeg.exe", "C:\\Program Files\\frameloft\\ffmpeg.exe", "C:\\a\\ffmpeg.exe",
            "C:\\b;c\\ffmpeg.exe", "C:\\d\\ffmpeg.exe", "C:\\Util\\ffmpeg.exe" }));
}

TEST(FfmpegCandidates, MissingProgramFolderOrPathLeavesThemOut)
{
    const Strings fixed { "C:\\Program Files\\frameloft\\ffmpeg.exe", "C:\\Util\\ffmpeg.exe" };
    EXPECT_EQ(paths(ffmpeg_candidates(std::nullopt, std::nullopt)), fixed);
    EXPECT_EQ(paths(ffmpeg_candidates(std::string(), std::nullopt)), fixed);
    EXPECT_EQ(paths(ffmpeg_candidates(std::nullopt, ".;;.\\")), fixed);
}

TEST(FfmpegCandidates, NoSecondSeparatorAfterOne)
{
    EXPECT_EQ(paths(ffmpeg_candidates("C:\\", "D:\\tools\\;E:/bin/")),
        (Strings { "C:\\ffmpeg.exe", "C:\\Program Files\\frameloft\\ffmpeg.exe", "D:\\tools\\ffmpeg.exe",
            "E:/bin/ffmpeg.exe", "C:\\Util\\ffmpeg.exe" }));
}

TEST(FfmpegCandidates, OnlyTheProgramFolderNeedsNoTrustedPlace)
{
    const std::vector<FfmpegCandidate> expected { { "C:\\Apps\\ffmpeg.exe", false },
        { "C:\\Program Files\\frameloft\\ffmpeg.exe", true }, { "C:\\a\\ffmpeg.exe", true },
        { "C:\\Util\\ffmpeg.exe", true } };
    EXPECT_EQ(ffmpeg_candidates("C:\\Apps", "C:\\a"), expected);
    EXPECT_EQ(
        ffmpeg_candidates(std::nullopt, "C:\\a"), std::vector<FfmpegCandidate>(expected.begin() + 1, expected.end()));
}

} // namespace
} // namespace frameloft
