// The information rows under the title: facts about the file and the face.
#pragma once

#include "fontpage/page_renderer.h"

namespace gw {

WideString FormatByteSize(uint64_t n);
WideString CharsetName(int charset);
void BuildInfoRows(FontPageState& state);
void DrawInfoRows(PageCanvas& canvas);

}  // namespace gw
