// Scrolling, face switching, the palette toggle and copying on the font page.
#pragma once

#include "fontpage/font_page_state.h"

namespace gw {

void UpdateLayout(FontPageState& state);
// Measures the page if the load left that for later (see LoadFont).
void EnsureLayout(FontPageState& state);
// WM_SIZE: lays the page out again (measuring it only when the width changed)
// and invalidates the window.
void OnSize(FontPageState& state);
void ScrollTo(FontPageState& state, int target);
// Draws the scroll bar at the page's position where a step that left rows
// to idle time left it at an earlier one.
void ShowScrollBox(FontPageState& state);
void StepFace(FontPageState& state, int delta);
WideString BuildCopyText(const FontPageState& state);
void CopyToClipboard(FontPageState& state);

void OnKeyDown(FontPageState& state, WPARAM key, LPARAM flags);
void OnVScroll(FontPageState& state, WPARAM request);
void OnMouseWheel(FontPageState& state, WPARAM wParam);

}  // namespace gw
