/*
 * Builds the header lines and set headings as strings from a loaded document, asking its module
 * for the format and glyph descriptions. StatusLine joins the ModeText and ZoomText results with
 * the file facts, while SecondHeaderLine uses SetOfCharacter to find the set under the mouse.
 * doc.format must be set, except for SetHeading and the help text.
 */
#include "retro/header_text.h"

#include "common/text.h"
#include "retro/charset_layout.h"

namespace gw {

const char16_t kRetroHelpText[] =
    u"+/\u2212 zoom   * fit   M mode   I inverse   G grid   Ctrl+C copy   right click = menu";

namespace {

constexpr char16_t kSeparator[] = u"  \u2022  ";

}  // namespace

WideString ModeText(const RetroDocument& doc, int32_t mode) {
    const RetroFormat& f = *doc.format;
    if (f.modeCount >= 2 && f.modeNames && mode >= 0 && mode < f.modeCount) return WideString(f.modeNames[mode]);
    return WideString(f.name);
}

WideString ZoomText(int32_t zoomSetting, int32_t zoom) {
    return zoomSetting != 0 ? FormatWide("%dx", zoom) : FormatWide("%dx fit", zoom);
}

WideString StatusLine(const RetroDocument& doc, const WideString& displayName, int32_t mode, int32_t zoomSetting,
                      int32_t zoom) {
    // Everything after the name is built first, because its length decides how much of the name
    // fits.
    WideString rest = FormatWide("   \u2022  %llu bytes", static_cast<unsigned long long>(doc.fileSize));
    rest += kSeparator;
    rest += doc.format->describeFormat(doc);
    if (doc.charCount >= 1) {
        rest += kSeparator;
        rest += FormatWide("%d chars", doc.charCount);
        rest += kSeparator;
        rest += ModeText(doc, mode);
        rest += kSeparator;
        rest += u"zoom " + ZoomText(zoomSetting, zoom);
    }
    WideString name = displayName;
    if (name.size() + rest.size() > kStatusLineMax) {
        // If rest takes 100 characters, 411 remain: 410 of the name and the ellipsis. With room
        // for one or none, the name is dropped.
        const size_t room = rest.size() < kStatusLineMax ? kStatusLineMax - rest.size() : 0;
        name = room > 1 ? name.substr(0, room - 1) + u"\u2026" : WideString();
    }
    WideString line = name + rest;
    // Still needed when rest alone exceeds the limit.
    if (line.size() > kStatusLineMax) line.resize(kStatusLineMax);
    return line;
}

WideString SecondHeaderLine(const RetroDocument& doc, int32_t hoverIndex) {
    if (hoverIndex < 0) return kRetroHelpText;
    const int32_t s = SetOfCharacter(doc, hoverIndex);
    // Only hits of the current document are stored; anything else has no
    // glyph to describe.
    if (s < 0) return kRetroHelpText;
    // The module expects an index within the set: hover index 300 in a set starting at 256 is
    // passed as 44.
    return doc.format->describeGlyph(doc, s, hoverIndex - doc.sets[size_t(s)].first);
}

WideString SetHeading(const RetroDocument& doc, size_t setIndex) {
    const CharSet& set = doc.sets[setIndex];
    if (!set.label.empty()) return set.label.substr(0, kHeadingMax);
    // Sets are numbered from 1 and the range is inclusive: the second set, with first 256 and
    // count 256, shows 256 to 511.
    return FormatWide("Set %d  (chars %d\u2013%d)", int(setIndex + 1), set.first, set.first + set.count - 1);
}

}  // namespace gw
