// Small crafted typefaces for the Intellifont tests: box-shaped letters with
// known metrics under the character ids of the engine's table.
#pragma once

#include <cstdint>
#include <map>

#include "formats/intellifont/intellifont_engine.h"
#include "formats/intellifont/intellifont_tables.h"
#include "intellifont/support/typeface_writer.h"

namespace gw::test {

// The primary character id of a Unicode code (the test fails loudly on a
// code the table does not have).
inline uint16_t PrimaryId(uint32_t code) {
    for (const CharTableRow& row : kCharacterTable) {
        if (row.code == code) return row.primary;
    }
    throw std::out_of_range("code not in the character table");
}

// A solid box glyph covering [x0, x1] x [y0, y1] with the given advance.
inline GlyphSpec BoxGlyph(int x0, int y0, int x1, int y1, int advance) {
    GlyphSpec g;
    g.contours.push_back(Rectangle(x0, y0, x1, y1));
    g.advance = advance;
    return g;
}

// Letter heights of the sample typefaces (font units).
inline constexpr int kCapHeight = 6000;
inline constexpr int kXHeight = 4200;
inline constexpr int kAscender = 6000;  // no higher than the capitals: accents stay below 7000

// Glyphs by Unicode code. Capitals are 6000 high, lower case 4200 (l, d, t
// 6000, narrow), accents sit above the cap height, cedilla and ogonek below.
inline std::map<uint32_t, GlyphSpec> SampleGlyphs() {
    std::map<uint32_t, GlyphSpec> glyphs;
    for (uint32_t c = 'A'; c <= 'Z'; ++c) glyphs[c] = BoxGlyph(400, 0, 4400, kCapHeight, 4800);
    for (uint32_t c = 'a'; c <= 'z'; ++c) glyphs[c] = BoxGlyph(300, 0, 3300, kXHeight, 3600);
    for (uint32_t c : {'l', 'd', 't'}) glyphs[c] = BoxGlyph(300, 0, 1300, kAscender, 1600);
    glyphs['g'] = BoxGlyph(300, -1800, 3300, kXHeight, 3600);
    glyphs[0x0131] = BoxGlyph(300, 0, 1100, kXHeight, 1400);  // dotless i
    glyphs[0x00D0] = BoxGlyph(0, 0, 4600, kCapHeight, 5000);  // Eth
    glyphs[0x20] = GlyphSpec{};                              // space
    glyphs[0x20].noOutline = true;
    glyphs[0x20].advance = 2200;
    // Accents: bars above the capitals, narrow.
    for (uint32_t a : {0x0300, 0x0301, 0x0302, 0x0303, 0x0304, 0x0306, 0x0307, 0x0308, 0x030A, 0x030B, 0x030C}) {
        glyphs[a] = BoxGlyph(-1200, 6500, -400, 7000, 0);
    }
    glyphs[0x0327] = BoxGlyph(-900, -1500, -300, -100, 0);  // cedilla
    glyphs[0x0328] = BoxGlyph(-700, -1600, -100, 0, 0);     // ogonek
    glyphs[0x0027] = BoxGlyph(500, 4600, 900, 6500, 1400);  // apostrophe
    return glyphs;
}

// A typeface file of the given glyphs, each under its code's primary id.
inline std::vector<uint8_t> BuildTypeface(const std::map<uint32_t, GlyphSpec>& glyphs) {
    TypefaceWriter writer;
    for (const auto& [code, glyph] : glyphs) writer.Add(PrimaryId(code), glyph);
    return writer.Build();
}

inline bool ParseGlyphs(IntellifontEngine& engine, const std::map<uint32_t, GlyphSpec>& glyphs) {
    const std::vector<uint8_t> bytes = BuildTypeface(glyphs);
    return ParseTypeface(engine, bytes);
}

}  // namespace gw::test
