// The font page window (class GlyphwickWLX): its procedure, loading on
// creation and releasing everything on destruction.
#pragma once

#include "fontpage/font_page_state.h"

namespace gw {

inline constexpr wchar_t kFontPageClass[] = L"GlyphwickWLX";

// Creation parameter of the window: the window adopts the state on
// WM_NCCREATE and from then on frees it itself on WM_NCDESTROY; until then the
// creator still owns it.
struct FontPageCreateParams {
    FontPageState* state = nullptr;
    bool adopted = false;
};

LRESULT CALLBACK FontPageWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Registers the window class (plain record, CS_DBLCLKS, arrow cursor, no
// background brush) for `instance`.
bool RegisterFontPageClass(HINSTANCE instance);
// Creates the font page as a child filling the parent's client area. `shown`
// is the file to show; after a redirect `requested` is the file the host
// asked for (its name appears as "Opened via"), otherwise empty. Returns null
// when the window cannot be created (the state is then freed here). With
// `file` (a read of `shown`), its bytes are taken over instead of reading the
// file again.
HWND CreateFontPageWindow(HINSTANCE instance, HWND parent, const WideString& shown, const WideString& requested,
                          FileSnapshot* file = nullptr);

void LoadFont(FontPageState& state);
// The window's DPI, and the interface fonts for it.
void RefreshMetrics(FontPageState& state);
void ApplyDpi(FontPageState& state, UINT dpi);
void DestroyFontPage(FontPageState& state);

FontPageState* FontPageStateOf(HWND hwnd);
// Whether `window` is a font page of this module: its class has the font
// page's name and procedure. Only then does its user data hold a
// FontPageState; a host may hand over any window.
bool IsFontPageWindow(HWND window);

}  // namespace gw
