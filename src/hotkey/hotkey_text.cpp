/*
 * Converts hotkey text such as "Ctrl + Shift + F5" into RegisterHotKey's modifier flags and
 * virtual-key code, and builds such text back from them. parse_hotkey splits the text at '+',
 * trims and lower-cases each segment, and sorts it into a modifier or the key. key_name and
 * format_hotkey write words that parse_hotkey reads, so their output parses back to the same key.
 */
#include "hotkey/hotkey_text.hpp"

#include "common/text.hpp"

#include <array>
#include <utility>
#include <vector>

namespace frameloft {
namespace {

// Windows virtual-key codes, defined here without windows.h; F2 to F11 lie between F1 and F12.
constexpr std::uint32_t VK_TAB_KEY = 0x09;
constexpr std::uint32_t VK_SPACE_KEY = 0x20;
constexpr std::uint32_t VK_SNAPSHOT_KEY = 0x2C;
constexpr std::uint32_t VK_F1_KEY = 0x70;
constexpr std::uint32_t VK_F12_KEY = 0x7B;
constexpr std::uint32_t VK_OEM_3_KEY = 0xC0;

// Lower case for comparing with the key and modifier words. Of all Unicode
// characters only A-Z and the Kelvin sign (U+212A, lower case "k") lower-case
// into those ASCII words, so every other character may stay as it is: it can
// never match.
std::string lower_for_matching(std::string_view text)
{
    constexpr std::string_view kelvin_sign = "\xE2\x84\xAA";
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // The sign's three UTF-8 bytes become one 'k', and the index skips its two further bytes.
        if (text.substr(i).starts_with(kelvin_sign)) {
            out += 'k';
            i += kelvin_sign.size() - 1;
        } else if (text[i] >= 'A' && text[i] <= 'Z') {
            out += static_cast<char>(text[i] - 'A' + 'a');
        } else {
            out += text[i];
        }
    }
    return out;
}

std::uint32_t modifier_flag(std::string_view word)
{
    // A word that is no modifier gives 0, which parse_hotkey takes as the key word.
    if (word == "ctrl" || word == "control")
        return HOTKEY_MOD_CONTROL;
    if (word == "alt")
        return HOTKEY_MOD_ALT;
    if (word == "shift")
        return HOTKEY_MOD_SHIFT;
    if (word == "win" || word == "windows")
        return HOTKEY_MOD_WIN;
    return 0;
}

std::optional<std::uint32_t> key_of_word(std::string_view word)
{
    if (word == "`" || word == "~")
        return VK_OEM_3_KEY;
    // Letter and digit keys have the virtual-key code of the upper-case letter or the digit
    // character, so "a" gives 0x41.
    if (word.size() == 1 && word[0] >= 'a' && word[0] <= 'z')
        return static_cast<std::uint32_t>(word[0] - 'a' + 'A');
    if (word.size() == 1 && word[0] >= '0' && word[0] <= '9')
        return static_cast<std::uint32_t>(word[0]);
    // "f5" gives 0x70 + 4 = 0x74; "f" alone is the letter F, and "f13" matches nothing.
    for (std::uint32_t n = 1; n <= 12; ++n) {
        if (word == "f" + std::to_string(n))
            return VK_F1_KEY + n - 1;
    }
    if (word == "tab")
        return VK_TAB_KEY;
    if (word == "space")
        return VK_SPACE_KEY;
    if (word == "printscreen" || word == "prtscn" || word == "prntscrn" || word == "snapshot")
        return VK_SNAPSHOT_KEY;
    return std::nullopt;
}

// Every "+" splits, so "A +" gives "A" and "", and "" gives one empty segment.
std::vector<std::string_view> split_at_plus(std::string_view text)
{
    std::vector<std::string_view> segments;
    for (;;) {
        auto plus = text.find('+');
        segments.push_back(text.substr(0, plus));
        if (plus == std::string_view::npos)
            return segments;
        text.remove_prefix(plus + 1);
    }
}

} // namespace

std::optional<Hotkey> parse_hotkey(std::string_view text)
{
    std::uint32_t modifiers = HOTKEY_MOD_NOREPEAT;
    std::string key_word;
    // Modifier flags are ORed, so a repeated modifier changes nothing. Every other segment
    // replaces key_word, even an empty one from a trailing "+". "Ctrl + A" gives modifiers 0x4002
    // and key 0x41. Text made only of modifiers leaves key_word empty and gives none.
    for (auto segment : split_at_plus(text)) {
        auto word = lower_for_matching(trim_white_space(segment));
        if (auto flag = modifier_flag(word))
            modifiers |= flag;
        else
            key_word = std::move(word);
    }
    auto key = key_of_word(key_word);
    if (!key)
        return std::nullopt;
    return Hotkey { .modifiers = modifiers, .virtual_key = *key };
}

std::optional<std::string> key_name(std::uint32_t virtual_key)
{
    if (virtual_key == VK_TAB_KEY)
        return "Tab";
    if (virtual_key == VK_SPACE_KEY)
        return "Space";
    if (virtual_key == VK_SNAPSHOT_KEY)
        return "PrintScreen";
    if ((virtual_key >= '0' && virtual_key <= '9') || (virtual_key >= 'A' && virtual_key <= 'Z'))
        return std::string(1, static_cast<char>(virtual_key));
    if (virtual_key >= VK_F1_KEY && virtual_key <= VK_F12_KEY)
        return "F" + std::to_string(virtual_key - VK_F1_KEY + 1);
    // Both "`" and "~" parse to this key; its name is the first of them.
    if (virtual_key == VK_OEM_3_KEY)
        return "`";
    return std::nullopt;
}

std::optional<std::string> format_hotkey(bool ctrl, bool alt, bool shift, bool win, std::uint32_t virtual_key)
{
    auto name = key_name(virtual_key);
    if (!name)
        return std::nullopt;
    const std::array<std::pair<bool, std::string_view>, 4> modifiers { { { ctrl, "Ctrl" }, { alt, "Alt" },
        { shift, "Shift" }, { win, "Win" } } };
    std::string text;
    // ctrl and shift held with 'A' give "Ctrl + Shift + A".
    for (auto [held, word] : modifiers) {
        if (held) {
            text += word;
            text += " + ";
        }
    }
    return text + *name;
}

} // namespace frameloft
