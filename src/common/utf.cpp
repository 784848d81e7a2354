/*
 * Converts between UTF-8 and UTF-16 by hand and checks either for well-formedness. decode_utf8 is
 * the single UTF-8 reader: to_wide turns its failures into U+FFFD, and is_valid_utf8 stops at the
 * first one. Both therefore apply the same rules on overlong forms, surrogates and values past
 * U+10FFFF. to_utf8 pairs surrogates itself and hands each code point to append_utf8.
 */
#include "common/utf.hpp"

#include <cstdint>
#include <optional>

namespace frameloft {
namespace {

constexpr char32_t replacement = 0xFFFD;

bool is_high_surrogate(char32_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}
bool is_low_surrogate(char32_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

// Decodes one UTF-8 sequence at text[pos]; advances pos past it, or by one byte
// when the sequence is malformed (then returns nullopt).
std::optional<char32_t> decode_utf8(std::string_view text, size_t& pos)
{
    const auto lead = static_cast<uint8_t>(text[pos]);
    if (lead < 0x80) {
        ++pos;
        return lead;
    }
    // The lead byte's pattern fixes the sequence length, the payload bits it keeps and the
    // smallest value that length may encode; e.g. 0xE2 gives length 3, payload 0x02 and minimum
    // 0x800.
    int length = 0;
    char32_t code = 0;
    char32_t minimum = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, code = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, code = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, code = lead & 0x07, minimum = 0x10000;
    } else {
        ++pos;
        return std::nullopt;
    }
    // A truncated sequence at the end skips just the lead byte, so each byte after it is judged on
    // its own.
    if (pos + length > text.size()) {
        ++pos;
        return std::nullopt;
    }
    for (int i = 1; i < length; ++i) {
        const auto next = static_cast<uint8_t>(text[pos + i]);
        if ((next & 0xC0) != 0x80) {
            ++pos;
            return std::nullopt;
        }
        code = (code << 6) | (next & 0x3F);
    }
    // Rejects overlong encodings: C0 80 decodes to 0, below the minimum 0x80 for two bytes.
    // Surrogate code points and values past U+10FFFF are refused as well.
    if (code < minimum || code > 0x10FFFF || is_high_surrogate(code) || is_low_surrogate(code)) {
        ++pos;
        return std::nullopt;
    }
    pos += length;
    return code;
}

void append_utf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

} // namespace

std::wstring to_wide(std::string_view utf8)
{
    std::wstring out;
    out.reserve(utf8.size());
    for (size_t pos = 0; pos < utf8.size();) {
        const char32_t c = decode_utf8(utf8, pos).value_or(replacement);
        // Code points above the BMP become a surrogate pair: U+1F600 minus 0x10000 is 0xF600,
        // which gives 0xD83D and 0xDE00.
        if (c >= 0x10000) {
            out += static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += static_cast<wchar_t>(c);
        }
    }
    return out;
}

std::string to_utf8(std::wstring_view utf16)
{
    std::string out;
    out.reserve(utf16.size());
    for (size_t i = 0; i < utf16.size(); ++i) {
        // The cast through char16_t keeps each unit in 0 to 0xFFFF, whatever the signedness of
        // wchar_t.
        char32_t c = static_cast<char16_t>(utf16[i]);
        if (is_high_surrogate(c) && i + 1 < utf16.size() && is_low_surrogate(static_cast<char16_t>(utf16[i + 1]))) {
            c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char16_t>(utf16[i + 1]) - 0xDC00);
            ++i;
        } else if (is_high_surrogate(c) || is_low_surrogate(c)) {
            c = replacement;
        }
        append_utf8(out, c);
    }
    return out;
}

bool is_valid_utf16(std::wstring_view utf16)
{
    for (size_t i = 0; i < utf16.size(); ++i) {
        const char32_t c = static_cast<char16_t>(utf16[i]);
        if (is_high_surrogate(c)) {
            if (i + 1 >= utf16.size() || !is_low_surrogate(static_cast<char16_t>(utf16[i + 1])))
                return false;
            // Steps over the low half of the pair just checked.
            ++i;
        } else if (is_low_surrogate(c)) {
            return false;
        }
    }
    return true;
}

bool is_valid_utf8(std::string_view bytes)
{
    for (size_t pos = 0; pos < bytes.size();) {
        if (!decode_utf8(bytes, pos))
            return false;
    }
    return true;
}

} // namespace frameloft
