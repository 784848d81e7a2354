/*
 * Tests the hotkey text functions: parse_hotkey turns user-written text into a Hotkey of modifier
 * flags and a virtual key, key_name names the keys of a fixed table, and format_hotkey writes held
 * modifiers and a key as text. The parameterised suites run one case per table row, and the final
 * test ties writer and parser together by formatting every key and modifier combination and
 * parsing the result back.
 */
#include "hotkey/hotkey_text.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace frameloft {
namespace {

// Every parsed hotkey carries the no-repeat flag on top of its modifiers, as each expected value
// below shows.
constexpr std::uint32_t NOREPEAT = HOTKEY_MOD_NOREPEAT;
constexpr std::uint32_t CTRL = HOTKEY_MOD_CONTROL;
constexpr std::uint32_t ALT = HOTKEY_MOD_ALT;
constexpr std::uint32_t SHIFT = HOTKEY_MOD_SHIFT;
constexpr std::uint32_t WIN = HOTKEY_MOD_WIN;

struct ParseCase {
    std::string text;
    std::optional<Hotkey> expected;
};

class ParseHotkey : public testing::TestWithParam<ParseCase> { };

TEST_P(ParseHotkey, GivesModifiersAndKey)
{
    auto result = parse_hotkey(GetParam().text);
    // Success and failure must agree first; fields are compared only when a Hotkey came back.
    ASSERT_EQ(result.has_value(), GetParam().expected.has_value());
    if (result) {
        EXPECT_EQ(result->modifiers, GetParam().expected->modifiers);
        EXPECT_EQ(result->virtual_key, GetParam().expected->virtual_key);
    }
}

Hotkey hk(std::uint32_t modifiers, std::uint32_t key)
{
    return Hotkey { .modifiers = modifiers, .virtual_key = key };
}

// Rows cover letter case, surrounding white space, modifier order and synonyms, repeated
// modifiers, and failures for a trailing "+", no key, unnamed keys and more than one character;
// "Ctrl + A + B" expects the later key, and "A + Ctrl" shows the key need not come last.
INSTANTIATE_TEST_SUITE_P(Texts, ParseHotkey,
    testing::Values(ParseCase { "PrintScreen", hk(NOREPEAT, 0x2C) },
        ParseCase { "Ctrl + PrintScreen", hk(CTRL | NOREPEAT, 0x2C) },
        ParseCase { "ctrl+shift+s", hk(CTRL | SHIFT | NOREPEAT, 0x53) },
        ParseCase { "CTRL + SHIFT + S", hk(CTRL | SHIFT | NOREPEAT, 0x53) },
        ParseCase { " Shift+Control + s ", hk(CTRL | SHIFT | NOREPEAT, 0x53) },
        ParseCase { "Win + `", hk(WIN | NOREPEAT, 0xC0) }, ParseCase { "Windows + ~", hk(WIN | NOREPEAT, 0xC0) },
        ParseCase { "Alt + F10", hk(ALT | NOREPEAT, 0x79) }, ParseCase { "F13", std::nullopt },
        ParseCase { "Ctrl +", std::nullopt }, ParseCase { "Ctrl + A +", std::nullopt },
        ParseCase { "+ A", hk(NOREPEAT, 0x41) }, ParseCase { "Ctrl + A + B", hk(CTRL | NOREPEAT, 0x42) },
        ParseCase { "Ctrl + Alt", std::nullopt }, ParseCase { "", std::nullopt },
        ParseCase { "Ctrl + Num1", std::nullopt }, ParseCase { "Ctrl + Escape", std::nullopt },
        ParseCase { "Ctrl + Enter", std::nullopt }, ParseCase { "A + Ctrl", hk(CTRL | NOREPEAT, 0x41) },
        ParseCase { "Ctrl + ctrl + Z", hk(CTRL | NOREPEAT, 0x5A) }, ParseCase { "prtscn", hk(NOREPEAT, 0x2C) },
        ParseCase { "PRNTSCRN", hk(NOREPEAT, 0x2C) }, ParseCase { "Snapshot", hk(NOREPEAT, 0x2C) },
        ParseCase { "Tab", hk(NOREPEAT, 0x09) }, ParseCase { "space", hk(NOREPEAT, 0x20) },
        ParseCase { "0", hk(NOREPEAT, 0x30) }, ParseCase { "Shift + 9", hk(SHIFT | NOREPEAT, 0x39) },
        ParseCase { "f1", hk(NOREPEAT, 0x70) }, ParseCase { "F9", hk(NOREPEAT, 0x78) },
        ParseCase { "F11", hk(NOREPEAT, 0x7A) }, ParseCase { "F12", hk(NOREPEAT, 0x7B) },
        ParseCase { "F0", std::nullopt },
        ParseCase { "Ctrl + Alt + Shift + Win + F12", hk(CTRL | ALT | SHIFT | WIN | NOREPEAT, 0x7B) },
        // No-break spaces are white space too; the Kelvin sign lower-cases to "k".
        ParseCase { "Ctrl\u00A0+\u3000Q", hk(CTRL | NOREPEAT, 0x51) },
        ParseCase { "Ctrl + \u212A", hk(CTRL | NOREPEAT, 0x4B) },
        // A dotted capital I lower-cases to two characters, so it is no key.
        ParseCase { "Ctrl + \u0130", std::nullopt }, ParseCase { "Ctrl + AB", std::nullopt },
        ParseCase { "Ctrl - A", std::nullopt }));

struct NameCase {
    std::uint32_t virtual_key;
    std::optional<std::string> name;
};

class KeyName : public testing::TestWithParam<NameCase> { };

TEST_P(KeyName, NamesTheKeysOfTheTable)
{
    // nullopt marks any key outside the table.
    EXPECT_EQ(key_name(GetParam().virtual_key), GetParam().name);
}

// 0x2F, 0x3A, 0x40 and 0x5B sit just outside the ranges that the named rows 0x30 to 0x39 and 0x41
// to 0x5A cover, and 0x10041 lies beyond one byte.
INSTANTIATE_TEST_SUITE_P(Keys, KeyName,
    testing::Values(NameCase { 0x09, "Tab" }, NameCase { 0x20, "Space" }, NameCase { 0x2C, "PrintScreen" },
        NameCase { 0x30, "0" }, NameCase { 0x39, "9" }, NameCase { 0x41, "A" }, NameCase { 0x5A, "Z" },
        NameCase { 0x70, "F1" }, NameCase { 0x79, "F10" }, NameCase { 0x7B, "F12" }, NameCase { 0xC0, "`" },
        NameCase { 0x7C, std::nullopt }, // F13
        NameCase { 0x61, std::nullopt }, // numeric keypad 1
        NameCase { 0x0D, std::nullopt }, // Enter
        NameCase { 0x1B, std::nullopt }, // Escape
        NameCase { 0x25, std::nullopt }, // left arrow
        NameCase { 0x2D, std::nullopt }, // Insert
        NameCase { 0x10, std::nullopt }, // Shift
        NameCase { 0xBA, std::nullopt }, // the ";" key
        NameCase { 0x2F, std::nullopt }, NameCase { 0x3A, std::nullopt }, NameCase { 0x40, std::nullopt },
        NameCase { 0x5B, std::nullopt }, NameCase { 0x00, std::nullopt }, NameCase { 0x10041, std::nullopt }));

TEST(FormatHotkey, JoinsHeldModifiersInFixedOrder)
{
    // Modifiers come out in the order Ctrl, Alt, Shift, Win, joined by " + ", whichever of them
    // are held.
    EXPECT_EQ(format_hotkey(false, false, false, false, 0x2C), "PrintScreen");
    EXPECT_EQ(format_hotkey(true, false, false, false, 0x2C), "Ctrl + PrintScreen");
    EXPECT_EQ(format_hotkey(true, false, false, false, 'J'), "Ctrl + J");
    EXPECT_EQ(format_hotkey(false, false, true, false, 'A'), "Shift + A");
    EXPECT_EQ(format_hotkey(false, true, false, false, 0x73), "Alt + F4");
    EXPECT_EQ(format_hotkey(true, true, true, true, 0x7B), "Ctrl + Alt + Shift + Win + F12");
    EXPECT_EQ(format_hotkey(false, true, false, true, 0xC0), "Alt + Win + `");
}

TEST(FormatHotkey, GivesNoTextForUnnamedKeys)
{
    // A key without a name gives no text, even with every modifier held.
    EXPECT_EQ(format_hotkey(true, true, true, true, 0x0D), std::nullopt);
    EXPECT_EQ(format_hotkey(false, false, false, false, 0x7C), std::nullopt);
}

// Every text the writer can produce must register the same combination.
TEST(FormatHotkey, EveryWrittenTextParsesBack)
{
    // Covers all 256 one-byte keys times 16 modifier sets; bit 0 is Ctrl, bit 1 Alt, bit 2 Shift
    // and bit 3 Win, so held 5 means Ctrl and Shift.
    for (std::uint32_t vk = 0; vk <= 0xFF; ++vk) {
        for (unsigned held = 0; held < 16; ++held) {
            bool ctrl = held & 1, alt = held & 2, shift = held & 4, win = held & 8;
            auto text = format_hotkey(ctrl, alt, shift, win, vk);
            // Unnamed keys are skipped, since the writer gives them no text to parse.
            if (!text)
                continue;
            // Parsing always adds the no-repeat flag, so the expected value includes it.
            std::uint32_t expected
                = NOREPEAT | (ctrl ? CTRL : 0) | (alt ? ALT : 0) | (shift ? SHIFT : 0) | (win ? WIN : 0);
            auto parsed = parse_hotkey(*text);
            ASSERT_TRUE(parsed.has_value()) << *text;
            EXPECT_EQ(parsed->modifiers, expected) << *text;
            EXPECT_EQ(parsed->virtual_key, vk) << *text;
        }
    }
}

} // namespace
} // namespace frameloft
