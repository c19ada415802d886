/*
 * Builds the label and value rows shown under the page's title and draws them. BuildInfoRows
 * gathers facts about the file and the current face into state.infoRows, passing each one through
 * AddRow, which drops empty values, so a missing fact simply leaves no row. DrawInfoRows later
 * lays those stored rows out from top to bottom, moving the canvas's y position down as it goes.
 * The rows also supply the text copied to the clipboard, so their order and wording matter there
 * too.
 */
#include "fontpage/info_panel.h"

#include <set>

#include "common/text.h"
#include "fontpage/face_identity.h"

namespace gw {
namespace {

void AddRow(FontPageState& s, const char16_t* label, const WideString& value) {
    if (!value.empty()) s.infoRows.push_back({label, value});
}

WideString Decimal(long long v) { return FormatWide("%lld", v); }
// Zero stands for an unknown number: the empty string it gives makes AddRow leave the row out,
// where Decimal would show "0".
WideString DecimalUnlessZero(int v) { return v ? Decimal(v) : WideString{}; }

WideString JoinComma(const std::vector<WideString>& parts) {
    WideString out;
    for (const auto& p : parts) {
        if (!out.empty()) out += u", ";
        out += p;
    }
    return out;
}

// A kind without a case falls through to the empty string, and so to no "Container" row.
WideString ContainerText(const FontPageState& s) {
    switch (s.containerKind) {
        case ContainerKind::Sfnt:
            return s.sfnt.isCollection ? u"TrueType/OpenType Collection" : u"SFNT (TrueType / OpenType)";
        case ContainerKind::Woff: return u"WOFF (Web Open Font Format 1.0, zlib)";
        case ContainerKind::Woff2: return u"WOFF2 (Web Open Font Format 2.0, Brotli)";
        case ContainerKind::FontResource: return u"Windows font resource (.FON / .FNT)";
    }
    return {};
}

// The outline format comes from s.sfnt, the file's main record, not from the tables of the face f
// itself.
WideString TypeText(const FontPageState& s, const FaceRecord& f) {
    switch (f.kind) {
        case FaceKind::Scalable:
            return s.sfnt.isCff ? u"Scalable \u2013 OpenType, PostScript (CFF) outlines"
                                : u"Scalable \u2013 TrueType outlines";
        case FaceKind::Vector: return u"Scalable \u2013 vector (stroke) font, legacy .FON";
        case FaceKind::Raster:
            // Bitmap strikes also come in SFNT files (.otb, bitmap-only TrueType).
            return s.containerKind == ContainerKind::FontResource ? u"Bitmap (raster) font, fixed sizes, legacy .FON"
                                                                  : u"Bitmap (raster) font, fixed sizes";
    }
    return {};
}

void AddSfntRows(FontPageState& s, const FaceRecord& f) {
    // The face's own tables, found by names that do not depend on the
    // user's language; face 0's when no face of the file carries its names.
    const SfntInfo* p = FileFaceOf(f, s.sfntFaces);
    if (!p) p = &s.sfnt;
    AddRow(s, u"Style", p->subfamily);
    AddRow(s, u"Full name", p->fullName);
    AddRow(s, u"PostScript name", p->postScriptName);
    AddRow(s, u"Version", p->version);
    AddRow(s, u"Glyphs", DecimalUnlessZero(p->glyphCount));
    AddRow(s, u"Units per em", DecimalUnlessZero(p->unitsPerEm));
    AddRow(s, u"Weight class", DecimalUnlessZero(p->weightClass));
    if (p->hasVariations) AddRow(s, u"Variable axes", p->axes);
    if (p->hasColor) AddRow(s, u"Color glyphs", u"yes (COLR / CBDT / sbix / SVG) \u2013 GDI shows monochrome outlines");
    AddRow(s, u"Designer", p->designer);
    AddRow(s, u"Manufacturer", p->manufacturer);
    AddRow(s, u"Copyright", p->copyright);
    AddRow(s, u"Trademark", p->trademark);
    AddRow(s, u"License", p->license);
    AddRow(s, u"Description", p->description);
}

void AddResourceRows(FontPageState& s) {
    AddRow(s, u"Description", s.resourceDescription);
    // The description does not depend on the parsed resources, so it is shown even when they are
    // not valid; everything below reads them.
    if (!s.fon.valid) return;
    // Sets, because the resources of one file often repeat the same version and resolution.
    // Versions sort as numbers, but resolutions sort as text: "120 dpi" comes before "96 dpi".
    std::set<int> versions;
    std::set<WideString> resolutions;
    for (const auto& r : s.fon.resources) {
        versions.insert(r.version);
        if (!r.isVector) resolutions.insert(FormatWide("%d dpi", r.horizRes));
    }
    WideString versionText;
    // The high byte is the major and the low byte the minor number: 0x0300 gives "3.0".
    for (int v : versions)
        versionText += FormatWide("%s%d.%d", versionText.empty() ? "" : ", ", (v >> 8) & 0xFF, v & 0xFF);
    AddRow(s, u"FNT version", versionText);
    AddRow(s, u"Resolution", JoinComma({resolutions.begin(), resolutions.end()}));
    AddRow(s, u"Font resources", FormatWide("%d", int(s.fon.resources.size())));
    for (const auto& r : s.fon.resources) {
        if (!r.copyright.empty()) {
            AddRow(s, u"Copyright", r.copyright);
            break;
        }
    }
}

}  // namespace

WideString FormatByteSize(uint64_t n) {
    // The variable arguments must match %llu exactly, and uint64_t is not unsigned long long on
    // every platform.
    unsigned long long v = n;
    // The units are binary: 1023 stays "1023 B", while 1536 is 1.5 KB with the exact count in
    // brackets.
    if (n < 1024) return FormatWide("%llu B", v);
    // Not %f: its decimal point follows the C locale the host has set.
    if (n < 1048576) return FormatWide("%s KB (%llu B)", FormatDecimal(double(n) / 1024.0, 1).c_str(), v);
    return FormatWide("%s MB (%llu B)", FormatDecimal(double(n) / 1048576.0, 2).c_str(), v);
}

WideString CharsetName(int charset) {
    switch (charset) {
        case 0: return u"ANSI (Western)";
        case 1: return u"Default";
        case 2: return u"Symbol";
        case 77: return u"Mac";
        case 128: return u"Shift-JIS";
        case 129: return u"Hangul";
        case 130: return u"Johab";
        case 134: return u"GB2312";
        case 136: return u"Big5";
        case 161: return u"Greek";
        case 162: return u"Turkish";
        case 163: return u"Vietnamese";
        case 177: return u"Hebrew";
        case 178: return u"Arabic";
        case 186: return u"Baltic";
        case 204: return u"Cyrillic";
        case 222: return u"Thai";
        case 238: return u"Central European";
        case 255: return u"OEM";
        default: return u"Other";
    }
}

// Needs at least one face and a currentFace within s.faces, since the index is not checked. The
// rows are rebuilt from nothing, so it can be called again after the face changes.
void BuildInfoRows(FontPageState& s) {
    s.infoRows.clear();
    const FaceRecord& f = s.faces[size_t(s.currentFace)];
    AddRow(s, u"File", FileNamePart(s.path));
    AddRow(s, u"Opened via", s.openedVia);
    AddRow(s, u"Container", ContainerText(s));
    WideString size = FormatByteSize(s.fileSize);
    // A size of zero means nothing was unpacked, and the row then shows the file's size alone.
    if (s.unpackedSize != 0) size += u"  \u2192  unpacked " + FormatByteSize(s.unpackedSize);
    AddRow(s, u"Size", size);
    // The index counts from 0 but is shown from 1. The arrows are written as UTF-8 bytes because
    // the format string is narrow.
    if (s.faces.size() >= 2)
        AddRow(s, u"Face",
               FormatWide("%d of %d   (\xE2\x86\x90 / \xE2\x86\x92 to switch)", s.currentFace + 1, int(s.faces.size())));
    AddRow(s, u"Name", f.name);
    if (f.family != f.name) AddRow(s, u"Family", f.family);
    AddRow(s, u"Type", TypeText(s, f));
    if (f.kind == FaceKind::Raster) {
        std::vector<WideString> heights;
        // The set only filters repeats, while the vector keeps the order of rasterSizes: heights
        // 16, 13, 16 give "16, 13".
        std::set<int> seen;
        for (const auto& r : f.rasterSizes)
            if (seen.insert(r.height).second) heights.push_back(Decimal(r.height));
        AddRow(s, u"Sizes (px)", JoinComma(heights));
    }
    // Raster and vector faces get their character sets and weight from GDI's data; scalable ones
    // skip these rows.
    if (f.kind != FaceKind::Scalable) {
        std::vector<WideString> names;
        for (int cs : f.charsets) names.push_back(CharsetName(cs));
        AddRow(s, u"Character set", JoinComma(names));
        WideString weight = Decimal(f.logFont.lfWeight);
        if (f.logFont.lfItalic) weight += u" / italic";
        AddRow(s, u"Weight / italic", weight);
    }
    if (s.sfnt.parsed) AddSfntRows(s, f);
    if (s.containerKind == ContainerKind::FontResource) AddResourceRows(s);
}

void DrawInfoRows(PageCanvas& c) {
    FontPageState& s = c.state;
    for (const auto& row : s.infoRows) {
        // A label stays on one line and is cut with an ellipsis, 8 scaled pixels short of the
        // value column; a value wraps over as many lines as it needs.
        int labelHeight = DrawTextBlock(c, s.bodyFont, row.label, c.margin, c.y, c.labelWidth - Scaled(s, 8),
                                        DT_SINGLELINE | DT_END_ELLIPSIS, PageItem::Ink::Accent);
        int valueHeight = DrawTextBlock(c, s.bodyFont, row.value, c.margin + c.labelWidth, c.y,
                                        c.contentWidth - c.labelWidth, DT_WORDBREAK, PageItem::Ink::Text);
        // The taller of the two cells sets the row's height, so a wrapped value never runs into
        // the next row.
        c.y += std::max(labelHeight, valueHeight) + Scaled(s, 3);
        // Rows below the visible area are skipped, and c.y then stands after the last row handled,
        // not at the end of the list.
        if (BelowClient(c)) return;
    }
}

}  // namespace gw
