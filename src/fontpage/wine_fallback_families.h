// The families Wine 10 falls back on for the characters another font lacks:
// Tahoma and Microsoft Sans Serif behind every font that is not a symbol or
// OEM font, and the families its font links name behind those (Wine's
// win32u/font.c, create_child_font_list and its link tables). A face of
// such a family that was registered from a file stays Wine's fallback after
// the file is gone (see WineFreezesOnFallbacksOfRemovedFiles).
#pragma once

#include <vector>

#include "decode/sfnt_info.h"

namespace gw {

// True when a face of FACES carries one of those names as its family or
// full name, in any language; Wine compares the names ignoring case.
bool HasAFamilyWineFallsBackOn(const std::vector<SfntInfo>& faces);

}  // namespace gw
