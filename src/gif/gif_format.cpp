/*
 * Lays out the bytes of a GIF89a file. append_gif_header writes the logical screen, a two-entry
 * global table and the looping extension once. append_gif_frame appends one self-contained frame,
 * indexing its pixels through index_frame and coding them with append_gif_lzw. Multi-byte numbers
 * go out little endian through put16.
 */
#include "gif/gif_format.hpp"

#include "gif/gif_lzw.hpp"
#include "gif/gif_palette.hpp"

#include <algorithm>
#include <string_view>

namespace frameloft {
namespace {

constexpr uint8_t EXTENSION = 0x21;
constexpr uint8_t GRAPHIC_CONTROL = 0xF9;
constexpr uint8_t APPLICATION = 0xFF;
constexpr uint8_t IMAGE_DESCRIPTOR = 0x2C;
constexpr uint8_t COLOUR_TABLE = 0x80; // a global or local colour table follows
// The disposal method sits in bits 2 to 4 of the graphic control flags, hence the shift by 2.
constexpr uint8_t RESTORE_TO_BACKGROUND = 2 << 2; // disposal method 2
// A loop count of 0 in the NETSCAPE2.0 block means the animation repeats without end.
constexpr uint16_t LOOP_FOREVER = 0;

void put16(std::vector<uint8_t>& out, uint16_t value)
{
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}

void put_text(std::vector<uint8_t>& out, std::string_view text)
{
    out.insert(out.end(), text.begin(), text.end());
}

// The size field of a colour table of at least `colours` entries: 2^(n+1).
unsigned table_size_field(size_t colours)
{
    unsigned field = 0;
    // Finds the smallest n with 2^(n+1) at least colours: 200 colours give n = 7, a 256-entry
    // table, and one colour gives n = 0, a table of 2.
    while ((size_t(2) << field) < colours)
        ++field;
    return field;
}

} // namespace

void append_gif_header(uint16_t width, uint16_t height, std::vector<uint8_t>& out)
{
    put_text(out, "GIF89a");
    put16(out, width);
    put16(out, height);
    out.push_back(COLOUR_TABLE); // two entries, 1-bit colour resolution
    out.push_back(0); // background colour index
    out.push_back(0); // no pixel aspect ratio
    out.insert(out.end(), 6, 0); // two black entries

    out.push_back(EXTENSION);
    out.push_back(APPLICATION);
    out.push_back(11);
    put_text(out, "NETSCAPE2.0");
    out.push_back(3);
    out.push_back(1); // the loop sub-block
    put16(out, LOOP_FOREVER);
    out.push_back(0);
}

void append_gif_frame(const RgbaImage& frame, uint16_t delay_hundredths, std::vector<uint8_t>& out)
{
    out.push_back(EXTENSION);
    out.push_back(GRAPHIC_CONTROL);
    out.push_back(4);
    out.push_back(RESTORE_TO_BACKGROUND);
    put16(out, delay_hundredths);
    out.push_back(0); // no transparent colour
    out.push_back(0);

    const IndexedFrame indexed = index_frame(frame);
    const unsigned field = table_size_field(indexed.palette.size());
    out.push_back(IMAGE_DESCRIPTOR);
    put16(out, 0);
    put16(out, 0);
    put16(out, uint16_t(frame.width));
    put16(out, uint16_t(frame.height));
    out.push_back(uint8_t(COLOUR_TABLE | field));
    for (const Rgb& colour : indexed.palette) {
        out.push_back(colour.r);
        out.push_back(colour.g);
        out.push_back(colour.b);
    }
    // Pads the table with black up to 2^(field+1) entries: 200 colours leave 56 entries, which is
    // 168 zero bytes.
    out.insert(out.end(), ((size_t(2) << field) - indexed.palette.size()) * 3, 0);
    // LZW codes start at no fewer than 2 bits, so a 2-entry table (field 0) still uses 2, while
    // 256 colours use 8.
    append_gif_lzw(indexed.indices, std::max(2u, field + 1), out);
}

} // namespace frameloft
