// glyphwick-dump: loads a file through the retro format modules, exactly as
// the plug-in does, and prints what they make of it; optionally writes each
// character set as a PNG sheet of the cells the module renders.
//
//   glyphwick-dump FILE [--glyph SET:INDEX]... [--png PREFIX] [--mode M] [--inverse] [--no-redirect]
//
// SET counts from 1 (as the set headings do), INDEX from 0 within the set.
// Exit status: 0 loaded (or redirected), 1 no module takes the file, 2 usage.
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/text.h"
#include "retro/document_loading.h"
#include "retro/module_registry.h"
#include "retro/retro_format.h"

namespace {

using gw::RetroDocument;
using gw::WideString;

struct Options {
    std::string file;
    std::vector<std::pair<int, int>> glyphs;  // (set from 1, index from 0)
    std::string pngPrefix;
    // Negative means no mode was chosen, and main then asks the module for its default.
    int mode = -1;
    bool inverse = false;
    bool redirect = true;
};

// Returns the usage exit status so that main can print the text and leave in one statement.
int Usage() {
    std::fprintf(stderr,
                 "usage: glyphwick-dump FILE [--glyph SET:INDEX]... [--png PREFIX] [--mode M] [--inverse] "
                 "[--no-redirect]\n");
    return 2;
}

// Accepts a whole decimal number only: "12x" fails because end stops at the x, and an empty string
// fails because end never moves. An overflowing number is clamped by strtol to the limits of long,
// which the range test then rejects, so the cast to int can't lose bits. On failure out keeps its
// old value.
bool ParseInt(const char* text, int& out) {
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || v < -1000000 || v > 1000000) return false;
    out = int(v);
    return true;
}

bool ParseArgs(int argc, char** argv, Options& opt) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the following argument as the option's value and moves i past it, so the loop
        // doesn't read it again as an option or file name. It fails when the option is the last
        // argument.
        auto next = [&](const char*& value) {
            if (i + 1 >= argc) return false;
            value = argv[++i];
            return true;
        };
        const char* value = nullptr;
        if (a == "--glyph") {
            if (!next(value)) return false;
            std::string v = value;
            // Splits at the first colon, so "2:65" gives set 2, index 65. Only the syntax is
            // checked here, since the set and glyph counts are known only after the file has
            // loaded; main checks the range.
            size_t colon = v.find(':');
            int set = 0, index = 0;
            if (colon == std::string::npos || !ParseInt(v.substr(0, colon).c_str(), set) ||
                !ParseInt(v.substr(colon + 1).c_str(), index))
                return false;
            opt.glyphs.emplace_back(set, index);
        } else if (a == "--png") {
            if (!next(value)) return false;
            opt.pngPrefix = value;
        } else if (a == "--mode") {
            if (!next(value) || !ParseInt(value, opt.mode)) return false;
        } else if (a == "--inverse") {
            opt.inverse = true;
        } else if (a == "--no-redirect") {
            opt.redirect = false;
        } else if (!a.empty() && a[0] == '-') {
            return false;
        } else if (opt.file.empty()) {
            opt.file = a;
        } else {
            return false;
        }
    }
    return !opt.file.empty();
}

std::string U8(const WideString& w) { return gw::WideToUtf8(w); }

// s counts from 0 but the heading counts from 1. An unlabelled first set with first 32 and count
// 96 reads "Set 1  (chars 32–127)".
WideString SetHeading(const RetroDocument& doc, size_t s) {
    const gw::CharSet& set = doc.sets[s];
    if (!set.label.empty()) return set.label;
    return gw::FormatWide("Set %d  (chars %d\u2013%d)", int(s + 1), set.first, set.first + set.count - 1);
}

// The set's cells as the glyph cache holds them, laid out in rows of the
// set's columns without gaps; cells after the last glyph in the background.
bool WriteSetPng(const RetroDocument& doc, size_t s, int mode, bool inverse, const std::string& path) {
    const gw::RetroFormat& f = *doc.format;
    const gw::CharSet& set = doc.sets[s];
    // The lower limit of 1 keeps the division by columns valid and the cell buffer from being
    // empty.
    const int cellW = std::max(set.cellWidth, 1);
    const int cellH = std::max(f.cellHeight(doc, int32_t(s), mode), 1);
    const int columns = std::max(set.columns, 1);
    // Rounds up so that a partly filled last row is kept: with 32 columns, 96 glyphs take 3 rows
    // and 97 take 4. An empty set gives 0 rows and returns false without writing a file or
    // printing a message.
    const int rows = (set.count + columns - 1) / columns;
    if (rows == 0) return false;
    const int width = columns * cellW;
    const int height = rows * cellH;
    const uint32_t background = f.backgroundColor(doc, mode);

    std::vector<uint8_t> rgb(size_t(width) * size_t(height) * 3);
    // Unpacks a 0xRRGGBB colour into the red, green, blue byte order that PNG_FORMAT_RGB expects.
    auto put = [&](int x, int y, uint32_t c) {
        uint8_t* p = rgb.data() + (size_t(y) * size_t(width) + size_t(x)) * 3;
        p[0] = uint8_t(c >> 16);
        p[1] = uint8_t(c >> 8);
        p[2] = uint8_t(c);
    };
    std::vector<uint32_t> cell(size_t(cellW) * size_t(cellH), 0);  // cleared once per set, like the cache
    for (int j = 0; j < columns * rows; ++j) {
        const int ox = (j % columns) * cellW;
        const int oy = (j / columns) * cellH;
        // The same buffer goes to each glyph in turn without being cleared, so any pixel the
        // module leaves untouched keeps its value from an earlier glyph. Rendering in index order
        // is therefore part of the result.
        if (j < set.count) f.renderGlyph(doc, mode, int32_t(s), j, inverse, cell);
        for (int y = 0; y < cellH; ++y)
            for (int x = 0; x < cellW; ++x)
                put(ox + x, oy + y, j < set.count ? cell[size_t(y) * size_t(cellW) + size_t(x)] : background);
    }

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = PNG_FORMAT_RGB;
    // The row stride is width * 3 because the rows are packed without padding. There is no colour
    // map to pass for plain RGB. On failure libpng leaves its reason in image.message.
    if (!png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), width * 3, nullptr)) {
        std::fprintf(stderr, "glyphwick-dump: cannot write %s: %s\n", path.c_str(), image.message);
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Options opt;
    if (!ParseArgs(argc, argv, opt)) return Usage();
    const WideString path = gw::Utf8ToWide(opt.file);

    // The redirect pass comes before loading. When it finds a target, that path is printed and the
    // run ends successfully without loading the file or handling the glyph and PNG options.
    if (opt.redirect) {
        WideString target;
        if (gw::RunRedirectPass(path, target)) {
            std::printf("Redirect: %s\n", U8(target).c_str());
            return 0;
        }
    }
    RetroDocument doc;
    if (!gw::LoadRetroDocument(path, doc)) {
        std::printf("Not loaded: no retro module takes this file\n");
        return 1;
    }
    const gw::RetroFormat& f = *doc.format;
    int mode = opt.mode >= 0 ? opt.mode : f.defaultMode(doc);
    // Valid modes run from 0 to modeCount - 1. The check has to precede the first use of mode,
    // which indexes modeNames below.
    if (mode >= f.modeCount) {
        std::fprintf(stderr, "glyphwick-dump: mode %d out of range (the module has %d)\n", mode, f.modeCount);
        return 2;
    }

    std::printf("Module: %s\n", U8(WideString(f.name)).c_str());
    std::printf("Format: %s\n", U8(f.describeFormat(doc)).c_str());
    std::printf("Display name: %s\n", U8(gw::RetroDisplayName(path)).c_str());
    // A mode name is looked up only if the module has at least two modes and supplies a name
    // table; otherwise its own name stands in.
    std::printf("Mode: %d %s\n", mode,
                U8(WideString(f.modeCount >= 2 && f.modeNames ? f.modeNames[mode] : f.name)).c_str());
    std::printf("Chars: %d\n", doc.charCount);
    for (const gw::InfoRow& row : doc.infoRows)
        std::printf("%s: %s\n", U8(row.label).c_str(), U8(row.value).c_str());
    for (size_t s = 0; s < doc.sets.size(); ++s) {
        const gw::CharSet& set = doc.sets[s];
        std::printf("%s   [%d chars, cell %dx%d, %d columns]\n", U8(SetHeading(doc, s)).c_str(), set.count,
                    set.cellWidth, f.cellHeight(doc, int32_t(s), mode), set.columns);
    }
    int status = 0;
    for (auto [set, index] : opt.glyphs) {
        // The set number is tested before it is used as an index, since set 0 would otherwise read
        // before the first element. A bad request sets the status but the remaining glyphs are
        // still printed.
        if (set < 1 || size_t(set) > doc.sets.size() || index < 0 || index >= doc.sets[size_t(set) - 1].count) {
            std::fprintf(stderr, "glyphwick-dump: no glyph %d:%d\n", set, index);
            status = 2;
            continue;
        }
        std::printf("Glyph %d:%d: %s\n", set, index, U8(f.describeGlyph(doc, set - 1, index)).c_str());
    }
    if (!opt.pngPrefix.empty()) {
        for (size_t s = 0; s < doc.sets.size(); ++s) {
            // The suffix counts from 1 like the headings, so the prefix "out" gives out-1.png for
            // the first set.
            const std::string out = opt.pngPrefix + "-" + std::to_string(s + 1) + ".png";
            if (WriteSetPng(doc, s, mode, opt.inverse, out))
                std::printf("Wrote %s\n", out.c_str());
            else if (doc.sets[s].count > 0)
                status = 1;
        }
    }
    return status;
}
