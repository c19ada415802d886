/*
 * Chooses the sample lines for the current face, labels them, and lays them out down the page.
 * TestLatin has to run before BuildSamples for its result to count, and a scalable face without
 * Latin also needs its character list filled by then, or its sample texts come out empty.
 * DrawSamples walks the stored samples and moves the canvas's running y coordinate past each row.
 */
#include "fontpage/text_samples.h"

#include "common/text.h"

namespace gw {
namespace {

const char16_t kLongPangram[] =
    u"The quick brown fox jumps over the lazy dog. Pack my box with five dozen liquor jugs. "
    u"K\u0155de\u013E \u010Fat\u013Eov u\u010D\u00ED ko\u0148a \u017Era\u0165, "
    u"p\u0159\u00EDli\u0161 \u017Elu\u0165ou\u010Dk\u00FD k\u016F\u0148 \u00FAp\u011Bl "
    u"\u010F\u00E1belsk\u00E9 \u00F3dy. 0123456789";

struct LatinSample {
    int sizePx;
    const char16_t* text;
};

const LatinSample kLatinSamples[] = {
    {12, kLongPangram},
    {16, kLongPangram},
    {22, u"K\u0155de\u013E \u010Fat\u013Eov u\u010D\u00ED ko\u0148a \u017Era\u0165"},
    {28, u"The quick brown fox jumps over the lazy dog"},
    {36, u"ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
    {36, u"abcdefghijklmnopqrstuvwxyz"},
    {36, u"0123456789 .,:;!?@#$%&*()[]{}"},
    {56, u"Sphinx of black quartz"},
    {84, u"Aa Gg Qq 123"},
};

struct OwnSample {
    int sizePx;
    size_t count;
};

const OwnSample kOwnSamples[] = {{14, 160}, {20, 90}, {28, 48}, {40, 28}, {56, 16}, {84, 8}};

constexpr size_t kMaxRasterSamples = 14;

}  // namespace

void TestLatin(FontPageState& s, HDC dc) {
    if (s.faces[size_t(s.currentFace)].kind != FaceKind::Scalable) return;
    WORD indices[2] = {};
    // A failed query tells nothing about the glyphs, so hasLatin keeps its value.
    if (GetGlyphIndicesW(dc, L"Ag", 2, indices, GGI_MARK_NONEXISTING_GLYPHS) == GDI_ERROR) return;
    // The flag passed above makes GDI report a missing glyph as 0xFFFF.
    if (indices[0] == 0xFFFF || indices[1] == 0xFFFF) s.hasLatin = false;
}

// The run only fixes where the text starts; it may go on past the run's end. For 32, 65, 66, 67,
// 97 and a count of 4, the run from 65 to 67 wins and the text is 65, 66, 67, 97.
WideString OwnCharacterSample(const std::vector<uint32_t>& cps, size_t count) {
    if (cps.empty()) return {};
    size_t bestStart = 0, bestLength = 1, runStart = 0;
    // The extra pass with i equal to the size closes a run that reaches the end of the list.
    for (size_t i = 1; i <= cps.size(); ++i) {
        if (i < cps.size() && cps[i] == cps[i - 1] + 1) continue;
        // Strictly longer, so the first of equally long runs is kept.
        if (i - runStart > bestLength) {
            bestLength = i - runStart;
            bestStart = runStart;
        }
        runStart = i;
    }
    WideString text;
    for (size_t i = bestStart; i < cps.size() && text.size() < count; ++i) text.push_back(char16_t(cps[i]));
    return text;
}

void BuildSamples(FontPageState& s) {
    s.samples.clear();
    const FaceRecord& face = s.faces[size_t(s.currentFace)];
    if (face.kind == FaceKind::Raster) {
        for (size_t i = 0; i < face.rasterSizes.size() && i < kMaxRasterSamples; ++i)
            s.samples.push_back({face.rasterSizes[i].height, int(i),
                                 u"The quick brown fox jumps over the lazy dog 0123456789", {}});
    } else if (s.hasLatin) {
        // The -1 marks a sample without a raster size; the label and the choice of font both
        // depend on it.
        for (const auto& l : kLatinSamples) s.samples.push_back({l.sizePx, -1, l.text, {}});
    } else {
        for (const auto& o : kOwnSamples) s.samples.push_back({o.sizePx, -1, OwnCharacterSample(s.codePoints, o.count), {}});
    }
    for (auto& sample : s.samples) {
        if (sample.rasterIndex >= 0) {
            const RasterSize& r = face.rasterSizes[size_t(sample.rasterIndex)];
            sample.label = FormatWide("%d \xC3\x97 %d", r.avgWidth, r.height);
        } else {
            sample.label = FormatWide("%d px", sample.sizePx);
        }
    }
}

void DrawSamples(PageCanvas& c) {
    FontPageState& s = c.state;
    WideString previousLabel;
    for (const auto& sample : s.samples) {
        HFONT font = sample.rasterIndex >= 0 ? RasterFont(s, sample.rasterIndex) : ScalableFont(s, Scaled(s, sample.sizePx));
        int textTop = c.y;
        int rowBottom = c.y;
        // Consecutive samples with equal labels, such as the three at 36 px, show the label only
        // beside the first.
        if (sample.label != previousLabel) {
            const int labelTop = c.y + Scaled(s, 4);
            const int labelHeight = DrawTextBlock(c, s.smallFont, sample.label, c.margin, labelTop,
                                                  c.labelWidth - Scaled(s, 8), DT_SINGLELINE, PageItem::Ink::Accent);
            // The row is at least as tall as its label. A line shorter than the
            // label (the small sizes of a bitmap font) is lowered until its
            // baseline is level with the label's, so that the label stands
            // beside its own line rather than below it, beside the next.
            const BaselineLine line = BaselineLineOf(c.dc, font);
            // With the row at 100, labelTop at 104, a label ascent of 12 and a line ascent of 7,
            // the text moves down to 109. The max keeps it from rising above the row's top.
            if (line.height < labelHeight)
                textTop = std::max(textTop, labelTop + BaselineLineOf(c.dc, s.smallFont).ascent - line.ascent);
            rowBottom = labelTop + labelHeight;
        }
        previousLabel = sample.label;
        int height = DrawBaselineText(c, font, sample.text, c.margin + c.labelWidth, textTop,
                                      c.contentWidth - c.labelWidth, false, PageItem::Ink::Text);
        // Without a label rowBottom is still the row's top, so the text alone sets the height.
        c.y = std::max(textTop + height, rowBottom) + Scaled(s, 8);
        if (BelowClient(c)) return;
    }
}

}  // namespace gw
