#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace frameloft {

// RegisterHotKey's modifier flags, kept here so that the text format needs no windows.h.
inline constexpr std::uint32_t HOTKEY_MOD_ALT = 0x0001;
inline constexpr std::uint32_t HOTKEY_MOD_CONTROL = 0x0002;
inline constexpr std::uint32_t HOTKEY_MOD_SHIFT = 0x0004;
inline constexpr std::uint32_t HOTKEY_MOD_WIN = 0x0008;
inline constexpr std::uint32_t HOTKEY_MOD_NOREPEAT = 0x4000;

// What RegisterHotKey takes: modifier flags and a virtual-key code.
struct Hotkey {
    std::uint32_t modifiers = 0;
    std::uint32_t virtual_key = 0;

    friend bool operator==(const Hotkey&, const Hotkey&) = default;
};

// Reads a hotkey text such as "Ctrl + PrintScreen". Segments are split at every
// "+", trimmed and compared without case; the last segment that is not a
// modifier word is the key. MOD_NOREPEAT is always set. None when the key is
// missing or unknown.
[[nodiscard]] std::optional<Hotkey> parse_hotkey(std::string_view text);

// The written name of a key ("A", "F12", "PrintScreen", "`"); none for keys
// that the hotkey text cannot name.
[[nodiscard]] std::optional<std::string> key_name(std::uint32_t virtual_key);

// The held modifiers in the order Ctrl, Alt, Shift, Win and the key name,
// joined by " + "; none when the key has no name.
[[nodiscard]] std::optional<std::string> format_hotkey(
    bool ctrl, bool alt, bool shift, bool win, std::uint32_t virtual_key);

} // namespace frameloft
