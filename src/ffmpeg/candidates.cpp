/*
 * Builds the ordered list of places where ffmpeg.exe is looked for, plus the path helpers that
 * list relies on and that the search uses later. split_search_path and is_current_folder turn a
 * PATH value into usable folders. root_length and is_share_root recognize "C:\" and
 * "\\server\share\" roots, so that containing_folder and entries_below_root never cut a path
 * inside its root. Only the program-folder candidate is marked as not needing a trusted place.
 */
#include "ffmpeg/candidates.hpp"

#include "common/files.hpp"

namespace frameloft {
namespace {

bool is_separator(char c)
{
    return c == '\\' || c == '/';
}

// "\\server\share": the root of a network share, which is "\\server\share\".
bool is_share_root(std::string_view folder)
{
    if (folder.size() < 2 || !is_separator(folder[0]) || !is_separator(folder[1]))
        return false;
    const std::string_view rest = folder.substr(2);
    const size_t server_end = rest.find_first_of("\\/");
    // With "\\srv\share", rest is "srv\share": there is one separator after "srv" and none after
    // it, so the result is true. With "\\srv\share\x" a second separator follows, so the result is
    // false.
    return server_end != std::string_view::npos && rest.find_first_of("\\/", server_end + 1) == std::string_view::npos;
}

// Where the part of a full path below its root begins: after "C:\", or after
// "\\server\share\".
size_t root_length(std::string_view path)
{
    if (path.size() >= 3 && path[1] == ':' && is_separator(path[2]))
        return 3;
    if (path.size() < 2 || !is_separator(path[0]) || !is_separator(path[1]))
        return 0;
    size_t at = 2;
    // For "\\srv\share\a", the separators at 5 and 11 are counted and the loop stops at 12, at
    // "a". With fewer than two separators, the whole path is root and the size is returned.
    for (int separators = 0; separators < 2 && at < path.size(); ++at) {
        if (is_separator(path[at]))
            ++separators;
    }
    return at;
}

} // namespace

std::vector<std::string> split_search_path(std::string_view value)
{
    // Starting with one empty entry means an empty value yields one empty entry and a trailing ";"
    // adds another. For example, a;"b;c"; gives "a", "b;c" and "".
    std::vector<std::string> entries(1);
    bool quoted = false;
    for (const char c : value) {
        if (c == '"') {
            quoted = !quoted;
        } else if (c == ';' && !quoted) {
            entries.emplace_back();
        } else {
            entries.back() += c;
        }
    }
    return entries;
}

bool is_current_folder(std::string_view path)
{
    // A leading separator would make it a rooted path, not the current folder.
    if (path.empty() || path.front() != '.')
        return false;
    // Components may be split by either separator. Empty components, from doubled or trailing
    // separators, are skipped, so ".\\." counts and "..\" does not.
    size_t start = 0;
    while (start < path.size()) {
        size_t end = start;
        while (end < path.size() && !is_separator(path[end]))
            ++end;
        const std::string_view component = path.substr(start, end - start);
        if (!component.empty() && component != ".")
            return false;
        start = end + 1;
    }
    return true;
}

std::string containing_folder(std::string_view path)
{
    const size_t cut = path.find_last_of("\\/");
    if (cut == std::string_view::npos)
        return {};
    const std::string_view folder = path.substr(0, cut);
    // "C:\a.exe" gives folder "C:" and returns "C:\". "\a.exe" gives an empty folder and returns
    // "\". "\\srv\share\a.exe" returns "\\srv\share\".
    const bool root = folder.empty() || folder.back() == ':' || is_share_root(folder);
    return std::string(root ? path.substr(0, cut + 1) : folder);
}

std::vector<std::string> entries_below_root(std::string_view full_path)
{
    std::vector<std::string> entries;
    const size_t root = root_length(full_path);
    // Using <= lets the path's end close the last entry. The check on at-1 skips doubled and
    // trailing separators. For "C:\a\b.exe" (root 3), this yields "C:\a" and then "C:\a\b.exe".
    for (size_t at = root; at <= full_path.size(); ++at) {
        const bool ends_entry = at == full_path.size() || is_separator(full_path[at]);
        if (ends_entry && at > root && !is_separator(full_path[at - 1]))
            entries.emplace_back(full_path.substr(0, at));
    }
    return entries;
}

std::vector<FfmpegCandidate> ffmpeg_candidates(
    const std::optional<std::string>& program_folder, const std::optional<std::string>& search_path)
{
    std::vector<FfmpegCandidate> candidates;
    // An empty program folder is skipped. This candidate is the only one built with false.
    if (program_folder && !program_folder->empty())
        candidates.push_back({ join_path(*program_folder, FFMPEG_FILE_NAME), false });
    candidates.push_back({ join_path(INSTALL_DIR, FFMPEG_FILE_NAME) });
    if (search_path) {
        for (const std::string& entry : split_search_path(*search_path)) {
            if (entry.empty() || is_current_folder(entry))
                continue;
            candidates.push_back({ join_path(entry, FFMPEG_FILE_NAME) });
        }
    }
    candidates.push_back({ join_path(UTIL_DIR, FFMPEG_FILE_NAME) });
    return candidates;
}

} // namespace frameloft
