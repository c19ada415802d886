// Copy charset as image: every set rendered without grid or samples at the
// window's zoom, stacked with 8 pixels between sets, as one CF_BITMAP.
#pragma once

#include <windows.h>

#include "retro/win32/retro_view_state.h"

namespace gw {

// The stacked image of all sets, or null (no cache, no set bitmap, no memory).
HBITMAP BuildCharsetImage(RetroViewState& state);

// Puts the image on the clipboard; the clipboard is left as it was when it
// cannot be opened or refuses the bitmap.
void CopyCharsetAsImage(RetroViewState& state);

}  // namespace gw
