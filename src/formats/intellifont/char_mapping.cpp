// Unicode codes to character ids, and accented letters composed from a base
// letter and an accent glyph when the typeface has no glyph of its own.
#include <algorithm>

#include "formats/intellifont/intellifont_engine.h"
#include "formats/intellifont/intellifont_tables.h"

namespace gw {

namespace {

constexpr uint32_t kApostrophe = 0x0027;
constexpr uint32_t kCedilla = 0x0327;
constexpr uint32_t kOgonek = 0x0328;
constexpr uint32_t kCapitalL = 0x004C;
constexpr uint32_t kCapitalH = 0x0048;
// The apostrophe that stands for a caron sits at this fraction of an L's
// width, and this many units left of the right edge of other letters.
constexpr float kApostropheAfterL = 0.42f;
constexpr float kApostropheInset = 120.0f;
// Cap height assumed when the typeface has no H to measure.
constexpr float kDefaultCapHeight = 5971.7603f;
// Accents never move further down than this.
constexpr float kLowestAccentShift = -4391.0f;

const CharTableRow* FindCharRow(uint32_t code) {
    auto it = std::lower_bound(kCharacterTable.begin(), kCharacterTable.end(), code,
                               [](const CharTableRow& row, uint32_t c) { return row.code < c; });
    if (it == kCharacterTable.end() || it->code != code) return nullptr;
    return &*it;
}

const CompositionRow* FindCompositionRow(uint32_t code) {
    for (const CompositionRow& row : kCompositionTable) {
        if (row.code == code) return &row;
    }
    return nullptr;
}

// Accents are drawn at the height of capitals; measured once per engine.
float CapHeightRef(IntellifontEngine& engine) {
    if (engine.capHeightRef < 0) {
        engine.capHeightRef = kDefaultCapHeight;
        if (auto id = LookupId(engine, kCapitalH)) {
            if (const DecodedGlyph* h = DecodeGlyphMetrics(engine, *id)) engine.capHeightRef = h->yMax;
        }
    }
    return engine.capHeightRef;
}

void SetSingleGlyph(CharOutline& outline, int32_t id, const DecodedGlyph& glyph) {
    outline.components.push_back({id, 0, 0});
    outline.advance = glyph.advance;
    outline.xMin = glyph.xMin;
    outline.yMin = glyph.yMin;
    outline.xMax = glyph.xMax;
    outline.yMax = glyph.yMax;
}

}  // namespace

std::optional<int32_t> LookupId(const IntellifontEngine& engine, uint32_t code) {
    const CharTableRow* row = FindCharRow(code);
    if (!row) return std::nullopt;
    if (engine.directory.count(row->primary)) return row->primary;
    if (row->alternate != 0 && engine.directory.count(row->alternate)) return row->alternate;
    return std::nullopt;
}

bool BuildCharOutline(IntellifontEngine& engine, uint32_t code, CharOutline& outline) {
    outline = CharOutline{};
    if (auto id = LookupId(engine, code)) {
        // A mapped code is never composed, even when its record is damaged.
        const DecodedGlyph* glyph = DecodeGlyphMetrics(engine, *id);
        if (!glyph) return false;
        SetSingleGlyph(outline, *id, *glyph);
        return true;
    }

    const CompositionRow* row = FindCompositionRow(code);
    if (!row) return false;
    auto baseId = LookupId(engine, row->base);
    if (!baseId) return false;
    const DecodedGlyph* base = DecodeGlyphMetrics(engine, *baseId);
    if (!base) return false;
    SetSingleGlyph(outline, *baseId, *base);
    outline.composed = true;
    if (row->accent == 0) return true;

    auto accentId = LookupId(engine, row->accent);
    if (!accentId) return false;
    const DecodedGlyph* accent = DecodeGlyphMetrics(engine, *accentId);
    if (!accent) return false;

    const float centred = (base->xMin + base->xMax - accent->xMin - accent->xMax) / 2;
    float dx = 0, dy = 0;
    switch (row->accent) {
        case kApostrophe:
            dx = row->base == kCapitalL ? base->xMin + kApostropheAfterL * (base->xMax - base->xMin) - accent->xMin
                                        : base->xMax - kApostropheInset - accent->xMin;
            dy = base->yMax - accent->yMax;
            break;
        case kCedilla:
            dx = centred;
            break;
        case kOgonek:
            dx = base->xMax - accent->xMax;
            break;
        default:
            // Accent glyphs are drawn for capitals; over a lower letter they
            // come down by the difference in height.
            dx = centred;
            dy = std::max(base->yMax - CapHeightRef(engine), kLowestAccentShift);
            break;
    }
    outline.components.push_back({*accentId, dx, dy});
    outline.xMin = std::min(outline.xMin, accent->xMin + dx);
    outline.yMin = std::min(outline.yMin, accent->yMin + dy);
    outline.xMax = std::max(outline.xMax, accent->xMax + dx);
    outline.yMax = std::max(outline.yMax, accent->yMax + dy);
    return true;
}

std::vector<SupportedCharacter> SupportedCharacters(IntellifontEngine& engine) {
    std::vector<SupportedCharacter> characters;
    characters.reserve(kCharacterTable.size() + kCompositionTable.size());
    SupportedCharacter c;
    for (const CharTableRow& row : kCharacterTable) {
        if (!BuildCharOutline(engine, row.code, c.outline)) continue;
        c.code = row.code;
        characters.push_back(std::move(c));
    }
    for (const CompositionRow& row : kCompositionTable) {
        if (FindCharRow(row.code) || !BuildCharOutline(engine, row.code, c.outline)) continue;
        c.code = row.code;
        characters.push_back(std::move(c));
    }
    // A code listed twice builds the same outline both times (its glyphs are
    // cached by then): the first is kept.
    std::stable_sort(characters.begin(), characters.end(),
                     [](const SupportedCharacter& a, const SupportedCharacter& b) { return a.code < b.code; });
    characters.erase(std::unique(characters.begin(), characters.end(),
                                 [](const SupportedCharacter& a, const SupportedCharacter& b) {
                                     return a.code == b.code;
                                 }),
                     characters.end());
    return characters;
}

std::vector<uint32_t> SupportedCodes(IntellifontEngine& engine) {
    std::vector<uint32_t> codes;
    for (const SupportedCharacter& c : SupportedCharacters(engine)) codes.push_back(c.code);
    return codes;
}

}  // namespace gw
