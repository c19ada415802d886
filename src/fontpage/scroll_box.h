// The vertical scroll bar's position, set by the scroll steps.
#pragma once

#include <windows.h>

namespace gw {

// Moves the scroll box of `hwnd`'s vertical scroll bar to `pos`, drawing it
// there or not; drawn, only what changed is drawn again where drawing the
// whole bar is slow (WineRedrawsThemedScrollBarsSlowly).
void SetVerticalScrollBox(HWND hwnd, int pos, bool draw);

}  // namespace gw
