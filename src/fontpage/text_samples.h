// The text samples: Latin pangrams at a series of sizes, the raster sizes of
// a bitmap face, or runs of the face's own characters when it has no Latin.
#pragma once

#include "fontpage/page_renderer.h"

namespace gw {

// Clears hasLatin when a scalable face lacks "A" or "g" (font selected in dc).
void TestLatin(FontPageState& state, HDC dc);
void BuildSamples(FontPageState& state);
// `count` characters from the face's character list, starting at its longest
// run of consecutive code points.
WideString OwnCharacterSample(const std::vector<uint32_t>& codePoints, size_t count);
void DrawSamples(PageCanvas& canvas);

}  // namespace gw
