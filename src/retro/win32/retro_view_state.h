// The state of one retro charset window: its document, glyph cache, layout,
// scroll positions and hover. Created before the window and adopted by it
// while it is created; the window frees it when it goes away.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "common/types.h"
#include "retro/charset_layout.h"
#include "retro/retro_format.h"
#include "retro/retro_settings.h"
#include "retro/win32/glyph_cache.h"

namespace gw {

struct RetroViewState {
    HWND window = nullptr;
    RetroDocument document;
    WideString displayName;
    GlyphCache cache;
    // The pixels of one band of the body, kept from paint to paint: the
    // heap gives the same memory again without the cost of fresh pages.
    std::vector<uint32_t> bandPixels;
    int32_t cachedMode = -1;  // mode the cache was built for; -1 = none
    int32_t mode = 0;
    PageLayout layout;  // zoom, gap, top margin, content size and set layouts of the last layout
    // The process-wide settings as the last layout took them: another window
    // may change those at any time, and this one shows them only when it lays
    // out again (its own input, a new size, a next file).
    RetroSettings shown;
    int32_t scrollX = 0, scrollY = 0;
    int32_t headerHeight = 0;
    int32_t lineHeight = 0;
    int32_t valueColumn = 0;
    int32_t hoverIndex = -1;  // document-wide index of the glyph under the mouse
    bool darkMode = false;
    bool inLayout = false;
    bool laidOut = false;  // a layout of the current document has completed
    HFONT uiFont = nullptr;
    // Something of the body was drawn right of where the layout said it
    // ends: it is painted across the window until the next layout.
    bool inkSpills = false;
    // The two header lines as the last paint drew them (read by tests
    // through the header-text message).
    WideString drawnStatus;
    WideString drawnSecondLine;
};

}  // namespace gw
