// The typeface reader: the repertoire, the design metrics that shape every
// cell, and one rendered Amiga font size per pixel size.
#include <algorithm>
#include <cmath>
#include <exception>

#include "common/text.h"
#include "formats/intellifont/intellifont_reader.h"

namespace gw {

namespace {

// Amiga sizes promise cells of at most 1024 pixels; only composed letters
// over absurd bounding boxes come near it.
constexpr int32_t kMaxCellWidth = 1024;
constexpr int32_t kOutlineFlags = 0x60;  // 0x20: proportional
constexpr int32_t kCoverageDepth = 8;

// Extent of the repertoire around the glyph origin, in font units.
struct DesignMetrics {
    float top = 0;
    float bottom = 0;
    float left = 0;
    float right = 0;
};

// What drawing a character costs: every polygon edge walks at most all rows
// of the cell. Ordinary typefaces spend a few million of these units on all
// five sizes; a crafted one (hundreds of characters built from one huge,
// jagged record) could spend minutes. Sizes past the budget are left out,
// as sizes past the pixel store are.
constexpr double kMaxRasterWork = 128e6;

double RasterWork(IntellifontEngine& engine, const std::vector<SupportedCharacter>& characters, float scale,
                  int32_t cellHeight) {
    double vertices = 0;
    for (const SupportedCharacter& c : characters) {
        for (const Component& component : c.outline.components) {
            const DecodedGlyph* glyph = DecodeGlyphMetrics(engine, component.id);
            if (!glyph) continue;
            const int steps = CurveSteps(*glyph, scale);
            vertices += double(glyph->pointCount) + double(glyph->curveCount) * (steps - 1);
        }
    }
    return vertices * double(cellHeight);
}

DesignMetrics MeasureRepertoire(const std::vector<SupportedCharacter>& characters) {
    DesignMetrics m;
    for (const SupportedCharacter& c : characters) {
        if (c.code >= kIntellifontMetricsCodeLimit) continue;
        m.top = std::max(m.top, c.outline.yMax);
        m.bottom = std::max(m.bottom, -c.outline.yMin);
        m.left = std::max(m.left, -c.outline.xMin);
        m.right = std::max({m.right, c.outline.xMax, c.outline.advance});
    }
    m.top = std::min(m.top, kIntellifontAscentCap);
    m.bottom = std::min(m.bottom, kIntellifontDescentCap);
    return m;
}

int32_t CeilToInt(float v) { return int32_t(std::ceil(v)); }

// Renders the repertoire at one pixel size; false when the size would not fit.
bool AppendSize(IntellifontEngine& engine, const std::vector<SupportedCharacter>& characters,
                const DesignMetrics& metrics, int32_t pixelSize, size_t drawnCharacters, RasterWorkspace& workspace,
                double& work, AmigaData& data) {
    const float s = float(pixelSize) / kIntellifontUnitsPerEm;
    const int32_t left = CeilToInt(s * metrics.left);
    const int32_t ascent = CeilToInt(s * metrics.top);
    const int32_t descent = CeilToInt(s * metrics.bottom);
    const int32_t cellWidth = std::max(CeilToInt(s * metrics.right) + 2 + left, 4);
    const int32_t cellHeight = ascent + 2 + descent;
    if (cellWidth > kMaxCellWidth) return false;

    const size_t cellBytes = size_t(cellWidth) * size_t(cellHeight);
    const size_t sizeBytes = cellBytes * (characters.size() + 1);
    if (sizeBytes > kAmigaPixelLimit || data.pixels.size() > kAmigaPixelLimit - sizeBytes) return false;
    work += RasterWork(engine, characters, s, cellHeight);
    if (work > kMaxRasterWork) return false;

    AmigaFontSize size;
    size.cellWidth = cellWidth;
    size.cellHeight = cellHeight;
    size.loChar = 0;
    size.hiChar = 0;
    size.ySize = pixelSize;
    size.xSize = (pixelSize + 1) / 2;
    size.baseline = ascent + 1;
    size.style = 0;
    size.flags = kOutlineFlags;
    size.depth = kCoverageDepth;
    size.isColour = true;
    size.name = Utf8ToWide("Intellifont outline");
    size.glyphs.reserve(characters.size() + 1);
    size.codes.reserve(characters.size());

    // The glyph origin sits at the pen position: the cell is drawn at
    // pen + kern, and space + kern is the rounded advance.
    const int32_t originX = left + 1;
    const int32_t originY = ascent + 1;
    // Characters past the drawn ones share the fallback's blank cell, which
    // follows the drawn cells (the size is held to the limit above as a
    // whole all the same, so that a thumbnail takes what a window takes).
    const size_t drawn = std::min(drawnCharacters, characters.size());
    const size_t firstCell = data.pixels.size();
    const size_t blankCell = firstCell + drawn * cellBytes;
    data.pixels.resize(blankCell + cellBytes, 0);
    for (size_t i = 0; i < characters.size(); ++i) {
        const CharOutline& outline = characters[i].outline;
        const size_t offset = i < drawn ? firstCell + i * cellBytes : blankCell;
        if (i < drawn)
            RasteriseOutline(engine, outline, s, float(originX), float(originY), cellWidth, cellHeight,
                             std::span<uint8_t>(data.pixels).subspan(offset, cellBytes), workspace);
        AmigaGlyph glyph;
        glyph.pixelOffset = int32_t(offset);
        glyph.width = cellWidth;
        glyph.space = int32_t(std::lround(outline.advance * s)) + originX;
        glyph.kern = -originX;
        glyph.id = outline.components[0].id;  // a built outline has its base
        glyph.accented = outline.composed;
        size.glyphs.push_back(glyph);
        size.codes.push_back(characters[i].code);
    }
    AmigaGlyph fallback;
    fallback.pixelOffset = int32_t(blankCell);
    fallback.width = cellWidth;
    fallback.space = pixelSize / 4 + originX;
    fallback.kern = -originX;
    fallback.id = -1;
    fallback.accented = false;
    size.glyphs.push_back(fallback);

    data.sizes.push_back(std::move(size));
    return true;
}

bool ReadTypeface(ByteSpan bytes, std::span<const int32_t> pixelSizes, size_t drawnCharacters, AmigaData& data,
                  std::vector<InfoRow>& infoRows) {
    IntellifontEngine engine;
    if (!ParseTypeface(engine, bytes)) return false;

    const std::vector<SupportedCharacter> characters = SupportedCharacters(engine);
    if (characters.size() < kIntellifontMinCharacters) return false;

    const DesignMetrics metrics = MeasureRepertoire(characters);
    RasterWorkspace workspace;
    double work = 0;
    const size_t sizesBefore = data.sizes.size();
    for (int32_t pixelSize : pixelSizes) {
        if (!AppendSize(engine, characters, metrics, pixelSize, drawnCharacters, workspace, work, data)) break;
    }
    if (data.sizes.size() == sizesBefore) return false;

    infoRows.push_back({Utf8ToWide("Glyphs"), FormatWide("%d ids  (%d characters incl. composed accents)",
                                                         int(engine.directory.size()), int(characters.size()))});
    infoRows.push_back({Utf8ToWide("Rendering"),
                        Utf8ToWide("unhinted outlines, 8782 units per em; missing accented letters are composed "
                                   "from base + accent")});
    return true;
}

}  // namespace

bool ReadIntellifontFile(ByteSpan bytes, AmigaData& data, std::vector<InfoRow>& infoRows) {
    return ReadIntellifontFile(bytes, kIntellifontPixelSizes, data, infoRows);
}

bool ReadIntellifontFile(ByteSpan bytes, std::span<const int32_t> pixelSizes, AmigaData& data,
                         std::vector<InfoRow>& infoRows, size_t drawnCharacters) {
    const size_t sizesBefore = data.sizes.size();
    const size_t pixelsBefore = data.pixels.size();
    const size_t rowsBefore = infoRows.size();
    try {
        if (ReadTypeface(bytes, pixelSizes, drawnCharacters, data, infoRows)) return true;
    } catch (const std::exception&) {
        // Out of memory (or a container past its maximum size): refuse.
    }
    // A refusal leaves everything as it was, also after a partial render.
    data.sizes.resize(sizesBefore);
    data.pixels.resize(pixelsBefore);
    infoRows.resize(rowsBefore);
    return false;
}

}  // namespace gw
