/*
 * Turns a reply body into UTF-8. decode_text lets a byte order mark choose the encoding; failing
 * that, the Content-Type charset label decides, and failing that, UTF-8. It then hands the bytes
 * to one of three decoders. windows-1252 and UTF-16 are built into a wide string that to_utf8
 * encodes, and valid UTF-8 is kept byte for byte.
 */
#include "http/charset.hpp"

#include "common/text.hpp"
#include "common/utf.hpp"

#include <array>

namespace frameloft::http {
namespace {

// windows-1252 0x80..0x9F; the five undefined bytes map to the C1 controls.
constexpr std::array<char16_t, 32> windows_1252_high = {
    0x20AC,
    0x0081,
    0x201A,
    0x0192,
    0x201E,
    0x2026,
    0x2020,
    0x2021,
    0x02C6,
    0x2030,
    0x0160,
    0x2039,
    0x0152,
    0x008D,
    0x017D,
    0x008F,
    0x0090,
    0x2018,
    0x2019,
    0x201C,
    0x201D,
    0x2022,
    0x2013,
    0x2014,
    0x02DC,
    0x2122,
    0x0161,
    0x203A,
    0x0153,
    0x009D,
    0x017E,
    0x0178,
};

enum class Encoding { utf8, windows_1252, utf16le, utf16be };

// The encodings that a charset label names, with the labels browsers accept
// for them; anything else is read as UTF-8.
Encoding encoding_for_label(std::string_view label)
{
    // Labels are compared exactly, so they must already be in lower case, as content_type_charset
    // returns them. For example "UTF-16BE" becomes "utf-16be" and gives utf16be, while an unlisted
    // label such as "shift_jis" falls through to UTF-8.
    for (const auto known : { "windows-1252", "iso-8859-1", "iso8859-1", "iso_8859-1", "iso_8859-1:1987", "iso88591",
             "latin1", "l1", "cp1252", "x-cp1252", "cp819", "ibm819", "us-ascii", "ascii", "ansi_x3.4-1968",
             "iso-ir-100", "csisolatin1" })
        if (label == known)
            return Encoding::windows_1252;
    for (const auto known : { "utf-16", "utf-16le", "unicode", "unicodefeff", "ucs-2", "csunicode", "iso-10646-ucs-2" })
        if (label == known)
            return Encoding::utf16le;
    if (label == "utf-16be" || label == "unicodefffe")
        return Encoding::utf16be;
    return Encoding::utf8;
}

// A byte order mark overrides the declared charset (and is not part of the text).
std::optional<Encoding> encoding_from_bom(std::string_view& bytes)
{
    // The UTF-8 mark is left in the bytes here. decode_utf8 strips it, which also covers a mark
    // that follows a UTF-8 charset label.
    if (bytes.starts_with("\xEF\xBB\xBF"))
        return Encoding::utf8;
    const auto skip = [&](Encoding encoding) {
        bytes.remove_prefix(2);
        return encoding;
    };
    if (bytes.starts_with("\xFF\xFE"))
        return skip(Encoding::utf16le);
    if (bytes.starts_with("\xFE\xFF"))
        return skip(Encoding::utf16be);
    return std::nullopt;
}

std::string decode_utf16(std::string_view bytes, bool big_endian)
{
    std::wstring text;
    text.reserve(bytes.size() / 2 + 1);
    // Each pair of bytes gives one 16-bit unit in the chosen order, so little-endian "\x41\x00"
    // gives 0x0041. The loop never reads an odd trailing byte; that byte becomes a single U+FFFD.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto first = static_cast<unsigned char>(bytes[i]);
        const auto second = static_cast<unsigned char>(bytes[i + 1]);
        text += static_cast<wchar_t>(big_endian ? (first << 8) | second : (second << 8) | first);
    }
    if (bytes.size() % 2 != 0)
        text += L'\xFFFD';
    return to_utf8(text); // unpaired surrogates become U+FFFD there
}

std::string decode_windows_1252(std::string_view bytes)
{
    std::wstring text;
    text.reserve(bytes.size());
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes 0x80 to 0x9F index the table at byte - 0x80, so 0x85 takes entry 5. Every other
        // byte becomes the code point of the same value.
        text += static_cast<wchar_t>(byte >= 0x80 && byte < 0xA0 ? windows_1252_high[byte - 0x80] : byte);
    }
    return to_utf8(text);
}

std::string decode_utf8(std::string_view bytes)
{
    if (bytes.starts_with("\xEF\xBB\xBF"))
        bytes.remove_prefix(3);
    if (is_valid_utf8(bytes))
        return std::string(bytes);
    return to_utf8(to_wide(bytes));
}

} // namespace

std::optional<std::string> content_type_charset(std::string_view content_type)
{
    // Walks the parameters after each ';'. For "text/plain; Charset=\"UTF-8\"" the parameter is "
    // Charset=\"UTF-8\"": its name lowers to "charset", the quotes are stripped, and "utf-8" is
    // returned. The first charset parameter wins, and a value with no ';' gives none.
    size_t start = content_type.find(';');
    while (start != std::string_view::npos) {
        const size_t end = content_type.find(';', start + 1);
        const std::string_view parameter
            = content_type.substr(start + 1, end == std::string_view::npos ? end : end - start - 1);
        // start moves on before any continue, so a skipped parameter cannot be read again.
        start = end;
        const size_t equals = parameter.find('=');
        if (equals == std::string_view::npos)
            continue;
        if (ascii_lower(trim_white_space(parameter.substr(0, equals))) != "charset")
            continue;
        std::string_view value = trim_white_space(parameter.substr(equals + 1));
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        return ascii_lower(value);
    }
    return std::nullopt;
}

std::string decode_text(std::string_view bytes, std::optional<std::string_view> content_type)
{
    auto encoding = encoding_from_bom(bytes);
    if (!encoding) {
        const auto charset = content_type ? content_type_charset(*content_type) : std::nullopt;
        encoding = charset ? encoding_for_label(*charset) : Encoding::utf8;
    }
    // UTF-8 leaves the switch and shares the final return.
    switch (*encoding) {
    case Encoding::windows_1252:
        return decode_windows_1252(bytes);
    case Encoding::utf16le:
        return decode_utf16(bytes, false);
    case Encoding::utf16be:
        return decode_utf16(bytes, true);
    case Encoding::utf8:
        break;
    }
    return decode_utf8(bytes);
}

} // namespace frameloft::http
