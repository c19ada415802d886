// The format-module interface of the retro charset viewer. Every bitmap
// charset format is one constant RetroFormat: data fields and a table of
// plain function pointers. The viewer offers files to the modules, lets the
// one that accepts fill a RetroDocument, and afterwards asks that module,
// through its slots, for everything that depends on the format.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "common/byte_reader.h"
#include "common/types.h"

namespace gw {

struct RetroFormat;

// One character set of a document. Glyph g of the set is the document-wide
// character first + g.
struct CharSet {
    int32_t first = 0;
    int32_t count = 0;
    int32_t cellWidth = 8;  // pixels at zoom 1, at least 1
    int32_t columns = 0;    // characters per grid row; <= 0 means the module's default
    WideString label;       // empty: the viewer writes its own heading
};

// How much of a file a load must make ready. A thumbnail shows the first
// charsPerSet characters of the first set only, so a module may leave out
// what lies behind them (further sizes that cost their own rendering or file
// reads; the pixels of later characters, whose cells may stay blank); a
// window always loads every set whole.
enum class LoadScope { kEverySet, kThumbnail };

// What a module's load fills and the viewer draws. Moved, never copied, from
// the temporary that load filled into its owner.
struct RetroDocument {
    const RetroFormat* format = nullptr;
    FontBytes data;                     // module-defined bytes
    std::shared_ptr<void> privateData;  // module-private, shared ownership
    std::vector<CharSet> sets;
    std::vector<InfoRow> infoRows;
    int32_t charCount = 0;
    int32_t variant = 0;
    int32_t loadAddress = -1;
    int64_t fileSize = 0;
    LoadScope scope = LoadScope::kEverySet;  // set before the load slot runs

    RetroDocument() = default;
    RetroDocument(RetroDocument&&) = default;
    RetroDocument& operator=(RetroDocument&&) = default;
    RetroDocument(const RetroDocument&) = delete;
    RetroDocument& operator=(const RetroDocument&) = delete;
};

// Operation slots. Colours are 0x00RRGGBB. Set and glyph indices passed by the
// viewer are always valid for the document (see the contract of each slot).
using LoadSlot = bool (*)(ByteSpan bytes, const WideString& path, RetroDocument& doc);
using DefaultModeSlot = int32_t (*)(const RetroDocument& doc);
using CellHeightSlot = int32_t (*)(const RetroDocument& doc, int32_t setIndex, int32_t mode);
// Writes the whole cell: cellHeight rows of cellWidth pixels, top row first.
using RenderGlyphSlot = void (*)(const RetroDocument& doc, int32_t mode, int32_t setIndex, int32_t glyphIndex,
                                 bool inverse, std::span<uint32_t> pixels);
using BackgroundColorSlot = uint32_t (*)(const RetroDocument& doc, int32_t mode);
// Returns a glyph index in the set, negative for none; sets inverseOut when
// the glyph is to be drawn inverted (the caller clears it before each call).
using MapSampleCharSlot = int32_t (*)(const RetroDocument& doc, int32_t setIndex, char16_t ch, bool& inverseOut);
using SampleLineAppliesSlot = bool (*)(const RetroDocument& doc, int32_t setIndex, int32_t lineIndex);
using GlyphMetricSlot = int32_t (*)(const RetroDocument& doc, int32_t setIndex, int32_t glyphIndex);
using DescribeFormatSlot = WideString (*)(const RetroDocument& doc);
using DescribeGlyphSlot = WideString (*)(const RetroDocument& doc, int32_t setIndex, int32_t glyphIndex);
using RedirectSlot = bool (*)(ByteSpan bytes, const WideString& path, WideString& outPath);

struct RetroFormat {
    std::u16string_view name;
    std::string_view detectPiece;
    std::u16string_view extensions;  // upper case, ";"-separated; "*" matches every file
    int32_t defaultColumns;
    int32_t charsPerSet;
    int32_t sampleMinCells;
    int32_t sampleMinChars;
    int32_t modeCount;
    const std::u16string_view* modeNames;  // modeCount entries, or null
    int32_t stickyMode;                    // the only mode StickyMode may hold; -1 none
    const std::u16string_view* sampleLines;
    int32_t sampleLineCount;

    LoadSlot load;
    DefaultModeSlot defaultMode;
    CellHeightSlot cellHeight;
    RenderGlyphSlot renderGlyph;
    BackgroundColorSlot backgroundColor;
    MapSampleCharSlot mapSampleChar;
    SampleLineAppliesSlot sampleLineApplies;  // optional: null = every line applies
    GlyphMetricSlot glyphAdvance;             // optional: null = the set's cellWidth
    GlyphMetricSlot glyphWidth;               // optional: null = 0
    GlyphMetricSlot glyphOffset;              // optional: null = 0
    DescribeFormatSlot describeFormat;
    DescribeGlyphSlot describeGlyph;
    RedirectSlot redirect;  // optional
};

}  // namespace gw
