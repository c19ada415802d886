/*
 * Runs the child window that shows a retro charset, from loading the document to freeing it.
 * OpenRetroWindow fills a state and passes it to CreateWindowExW; the window procedure keeps it in
 * the window's user data from WM_NCCREATE to WM_NCDESTROY and hands it to HandleMessage with the
 * messages between. Keys, menu commands, the wheel and the scroll bars mostly end in ScrollTo,
 * which moves the page, or in ApplySettings, which stores a changed setting and lays the page out
 * again. Settings are shared by the process, so changes start from what this window last showed.
 * AdoptIntoWindow only swaps the document, and a layout has to follow it.
 */
#include "retro/win32/retro_window.h"

#include <windowsx.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <new>

#include "win32/gdi_holders.h"
#include "platform/win32/wide.h"
#include "retro/charset_layout.h"
#include "retro/document_loading.h"
#include "retro/win32/charset_image.h"
#include "retro/win32/charset_page.h"
#include "retro/win32/retro_settings_store.h"

namespace gw {
namespace {

// Tested in the show flags when a file is opened or the next one loaded, and in the parameter of
// command 2.
constexpr int kDarkModeFlag = 0x80;
constexpr UINT kNonClientMetricsSize = 504;

// Creation parameter of the window: the window adopts the state on
// WM_NCCREATE and from then on frees it itself on WM_NCDESTROY; until then the
// creator still owns it.
struct RetroCreateParams {
    RetroViewState* state = nullptr;
    bool adopted = false;
};

UINT HeaderTextMessage() {
    // Windows gives the same number to every process that registers this string, so a sender can
    // find it by name. It is asked for once.
    static const UINT message = RegisterWindowMessageW(kHeaderTextMessage);
    return message;
}

// The high bit of the key state means the key is down, which makes the 16-bit value negative.
bool KeyDown(int key) { return GetKeyState(key) < 0; }

void Invalidate(RetroViewState& s) { InvalidateRect(s.window, nullptr, FALSE); }

int32_t VerticalPage(const RetroViewState& s) {
    RECT r{};
    GetClientRect(s.window, &r);
    const int32_t page = r.bottom - s.headerHeight;
    // A window no taller than its header still gets a page of 1, so that the page keys move by
    // something.
    return page < 2 ? 1 : page;
}

// The common end of a settings change. The process-wide value must be set before the call, since
// it is written to the INI file and then taken up by the layout.
void ApplySettings(RetroViewState& s) {
    WriteRetroSettings();
    LayOutCharsetPage(s);
    Invalidate(s);
}

// Callers may pass positions outside the page: the 64-bit arguments hold their sums without
// overflow, the clamp makes them fit, and UpdateScrollBars brings them back within the page.
void ScrollTo(RetroViewState& s, int64_t x, int64_t y) {
    s.scrollX = int32_t(std::clamp<int64_t>(x, INT32_MIN, INT32_MAX));
    s.scrollY = int32_t(std::clamp<int64_t>(y, INT32_MIN, INT32_MAX));
    UpdateScrollBars(s);
    Invalidate(s);
}

void ScrollCommand(RetroViewState& s, int bar, int request) {
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    GetScrollInfo(s.window, bar, &info);
    const int64_t step = ScrollLineStep(s.layout.gap, s.layout.zoom);
    int64_t position = bar == SB_HORZ ? s.scrollX : s.scrollY;
    switch (request) {
        case SB_LINEUP: position -= step; break;
        case SB_LINEDOWN: position += step; break;
        case SB_PAGEUP: position -= int64_t(info.nPage); break;
        case SB_PAGEDOWN: position += int64_t(info.nPage); break;
        case SB_THUMBPOSITION:
        // The track position is read from the scroll info because the message itself carries only
        // 16 bits of it, too few for a page taller than 65535 pixels.
        case SB_THUMBTRACK: position = info.nTrackPos; break;
        case SB_TOP: position = 0; break;
        // The end of the range lies beyond the last position that shows a full page; ScrollTo
        // corrects it.
        case SB_BOTTOM: position = info.nMax; break;
        // Requests that move nothing, such as SB_ENDSCROLL, end here without a repaint.
        default: return;
    }
    if (bar == SB_HORZ) ScrollTo(s, position, s.scrollY);
    else ScrollTo(s, s.scrollX, position);
}

void StepZoom(RetroViewState& s, int32_t delta) {
    // From what this window shows: another window may have changed the
    // setting since.
    WritableRetroSettings().zoom = SteppedZoom(s.shown.zoom, s.layout.zoom, delta);
    ApplySettings(s);
}

void SelectMode(RetroViewState& s, int32_t mode) {
    // Glyph pixels and row heights belong to one mode, so the cache is marked as built for none
    // before the layout and the next paint use it.
    s.cachedMode = -1;
    s.mode = mode;
    WritableRetroSettings().stickyMode = StickyModeAfterSelecting(*s.document.format, mode);
    ApplySettings(s);
}

void NextMode(RetroViewState& s) {
    const int32_t count = s.document.format->modeCount;
    if (count < 2) return;
    // Wraps round: with 3 modes, mode 2 is followed by mode 0.
    SelectMode(s, (s.mode + 1) % count);
}

void Forward(RetroViewState& s, WPARAM key, LPARAM flags) {
    // Posted and not sent, so the parent acts on the key after this handler has returned. A parent
    // that closes this window in reply to a sent key would free the state while it is still in use
    // here.
    if (HWND parent = GetParent(s.window)) PostMessageW(parent, WM_KEYDOWN, key, flags);
}

void OnKeyDown(RetroViewState& s, WPARAM key, LPARAM flags) {
    // Alt is tested before Ctrl, so Ctrl+Alt+C goes to the parent and copies nothing.
    if (KeyDown(VK_MENU)) return Forward(s, key, flags);
    if (KeyDown(VK_CONTROL)) {
        if (key == 'C' || key == VK_INSERT) return CopyCharsetAsImage(s);
        return Forward(s, key, flags);
    }
    const bool shift = KeyDown(VK_SHIFT);
    SharedRetroSettings& settings = WritableRetroSettings();
    switch (key) {
        case VK_PRIOR: return ScrollTo(s, s.scrollX, int64_t(s.scrollY) - VerticalPage(s));
        case VK_NEXT: return ScrollTo(s, s.scrollX, int64_t(s.scrollY) + VerticalPage(s));
        case VK_HOME: return ScrollTo(s, 0, 0);
        // The content height is past the last valid position, and UpdateScrollBars pulls it back.
        // Home and End also return to the left edge.
        case VK_END: return ScrollTo(s, 0, s.layout.contentHeight);
        case VK_LEFT: return ScrollCommand(s, SB_HORZ, SB_LINEUP);
        case VK_RIGHT: return ScrollCommand(s, SB_HORZ, SB_LINEDOWN);
        case VK_UP: return ScrollCommand(s, SB_VERT, SB_LINEUP);
        case VK_DOWN: return ScrollCommand(s, SB_VERT, SB_LINEDOWN);
        case 'G':
            if (shift) return Forward(s, key, flags);
            // Inverts what this window shows, not the shared value: another window may have
            // changed that since, and the key would then seem to do nothing.
            settings.grid = !s.shown.grid;
            return ApplySettings(s);
        case 'I':
            if (shift) return Forward(s, key, flags);
            settings.inverse = !s.shown.inverse;
            return ApplySettings(s);
        case 'M':
            if (shift) return Forward(s, key, flags);
            return NextMode(s);
        case VK_MULTIPLY:
            // 0 stands for fitting the window, the state in which the menu ticks its fit item.
            settings.zoom = 0;
            return ApplySettings(s);
        case VK_ADD:
        case VK_OEM_PLUS: return StepZoom(s, +1);
        case VK_SUBTRACT:
        case VK_OEM_MINUS: return StepZoom(s, -1);
        default: return Forward(s, key, flags);
    }
}

// True when the id was one of the menu's.
bool OnCommand(RetroViewState& s, int id) {
    SharedRetroSettings& settings = WritableRetroSettings();
    const RetroFormat& f = *s.document.format;
    // The mode ids are a half-open range tested before the fixed ids, so no fixed command may have
    // an id inside it.
    if (id >= kCmdFirstMode && id < kCmdFirstMode + f.modeCount) {
        SelectMode(s, id - kCmdFirstMode);
        return true;
    }
    switch (id) {
        case kCmdZoomIn: StepZoom(s, +1); return true;
        case kCmdZoomOut: StepZoom(s, -1); return true;
        case kCmdFit:
            settings.zoom = 0;
            ApplySettings(s);
            return true;
        case kCmdNextMode: NextMode(s); return true;
        case kCmdInverse:
            settings.inverse = !s.shown.inverse;
            ApplySettings(s);
            return true;
        case kCmdGrid:
            settings.grid = !s.shown.grid;
            ApplySettings(s);
            return true;
        case kCmdCopyImage: CopyCharsetAsImage(s); return true;
        default: return false;
    }
}

// Owns a popup menu for the length of a scope. It cannot be copied, since two owners would destroy
// the same handle twice. Creation may fail, so get() has to be checked before items are added.
class PopupMenu {
public:
    PopupMenu() : menu_(CreatePopupMenu()) {}
    ~PopupMenu() {
        if (menu_) DestroyMenu(menu_);
    }
    PopupMenu(const PopupMenu&) = delete;
    PopupMenu& operator=(const PopupMenu&) = delete;
    HMENU get() const { return menu_; }
    void Item(UINT id, const wchar_t* text, bool checked = false) {
        AppendMenuW(menu_, MF_STRING | (checked ? MF_CHECKED : MF_UNCHECKED), id, text);
    }
    void Separator() { AppendMenuW(menu_, MF_SEPARATOR, 0, nullptr); }

private:
    HMENU menu_;
};

void OnContextMenu(RetroViewState& s, LPARAM lParam) {
    // The macros keep the sign: screen coordinates are negative on a monitor left of or above the
    // primary one.
    POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    if (at.x == -1 && at.y == -1) {  // the menu key: near the window's top-left corner
        at = POINT{20, 20};
        ClientToScreen(s.window, &at);
    }
    // The ticks follow what this window shows, which is also what the toggles invert.
    const RetroSettings& settings = s.shown;
    const RetroFormat& f = *s.document.format;
    PopupMenu menu;
    if (!menu.get()) return;
    menu.Item(kCmdZoomIn, L"Zoom in\t+");
    menu.Item(kCmdZoomOut, L"Zoom out\t\u2212");
    menu.Item(kCmdFit, L"Fit to window\t*", settings.zoom == 0);
    if (f.modeCount > 1 && f.modeNames) {
        menu.Separator();
        for (int32_t i = 0; i < f.modeCount; ++i) {
            const WideString name(f.modeNames[i]);
            menu.Item(UINT(kCmdFirstMode + i), W(name), i == s.mode);
        }
        menu.Item(kCmdNextMode, L"Next mode\tM");
    }
    menu.Separator();
    menu.Item(kCmdInverse, L"Inverse\tI", settings.inverse);
    menu.Item(kCmdGrid, L"Grid\tG", settings.grid);
    menu.Separator();
    menu.Item(kCmdCopyImage, L"Copy charset as image\tCtrl+C");
    // Without TPM_RETURNCMD the choice comes back as a WM_COMMAND message to this window, where
    // OnCommand handles it.
    TrackPopupMenu(menu.get(), TPM_RIGHTBUTTON, at.x, at.y, 0, s.window, nullptr);
}

void OnMouseMove(RetroViewState& s, LPARAM lParam) {
    const int32_t hit = HitTestGlyph(s.document, s.mode, s.layout, s.headerHeight, s.scrollX, s.scrollY,
                                     GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    // Moving within one glyph, or over places without one, repaints nothing.
    if (hit == s.hoverIndex) return;
    TRACKMOUSEEVENT track{};
    track.cbSize = sizeof track;
    track.dwFlags = TME_LEAVE;
    track.hwndTrack = s.window;
    // A leave request is used up by the WM_MOUSELEAVE it causes. That message resets the hover to
    // -1, so the next glyph the mouse enters counts as a change and asks again.
    TrackMouseEvent(&track);
    s.hoverIndex = hit;
    Invalidate(s);
}

void OnMouseWheel(RetroViewState& s, WPARAM wParam) {
    const int delta = GET_WHEEL_DELTA_WPARAM(wParam);
    // Each message is one zoom step, however large its delta.
    if (GET_KEYSTATE_WPARAM(wParam) & MK_CONTROL) return StepZoom(s, delta > 0 ? +1 : -1);
    // A positive delta means the wheel was turned away from the user, which moves the page up,
    // hence the subtraction.
    ScrollTo(s, s.scrollX, int64_t(s.scrollY) - WheelScrollPixels(delta, s.layout.gap, s.layout.zoom));
}

// The line leaves as a global atom, which the system copies between
// processes: the message names no memory, so whoever sends it cannot make
// the window write anywhere.
LRESULT OnHeaderText(const RetroViewState& s, WPARAM wParam) {
    if (s.drawnStatus.empty()) return 0;  // nothing painted yet
    const WideString& text = LOWORD(wParam) == 0 ? s.drawnStatus : s.drawnSecondLine;
    WideString atomName(1, kHeaderTextMark);
    // The system limits an atom's name to 255 characters, so the text is cut, with the mark in
    // front of it.
    atomName.append(text, 0, kHeaderTextMaxLength);
    // A global atom stays until its count drops to zero, even after this process ends, so whoever
    // asked has to delete it. A failed add gives 0, the same answer as nothing painted.
    return LRESULT(GlobalAddAtomW(W(atomName)));
}

// Windows sends WM_CREATE before the first WM_SIZE, so the font and the heights set here are ready
// for the first layout.
void OnCreate(RetroViewState& s) {
    NONCLIENTMETRICSW metrics{};
    // The system accepts only sizes it knows for this structure, and the call below has to be
    // given the same one. If it fails, uiFont stays null.
    metrics.cbSize = kNonClientMetricsSize;
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, kNonClientMetricsSize, &metrics, 0))
        s.uiFont = CreateFontIndirectW(&metrics.lfMessageFont);
    WindowDC dc(s.window);
    TEXTMETRICW tm{};
    if (dc.get()) {
        SelectedObject font(dc.get(), s.uiFont);
        GetTextMetricsW(dc.get(), &tm);
    }
    if (tm.tmHeight <= 0) tm.tmHeight = 16;  // no device context: keep the header usable
    if (tm.tmAveCharWidth <= 0) tm.tmAveCharWidth = 7;
    s.lineHeight = tm.tmHeight + 2;
    // With a text height of 16 and an average width of 7, a line is 18 pixels, the header 46 and
    // the value column starts at 112.
    s.headerHeight = 2 * tm.tmHeight + 14;
    s.valueColumn = 16 * tm.tmAveCharWidth;
}

// The state owns its font, which the destructor of a plain struct would not delete. The window
// must no longer point to the state when this is called.
void FreeState(RetroViewState* s) {
    ReleaseGlyphCache(s->cache);
    if (s->uiFont) DeleteObject(s->uiFont);
    s->uiFont = nullptr;
    delete s;
}

LRESULT HandleMessage(RetroViewState& s, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_CREATE: OnCreate(s); return 0;
        case WM_SIZE:
            LayOutCharsetPage(s);
            Invalidate(s);
            return 0;
        case WM_PAINT: {
            PaintSession paint(s.window);
            if (paint.dc()) PaintCharsetPage(s, paint.dc());
            return 0;
        }
        // The sender supplies the device context, so there is no paint session to begin or end.
        case WM_PRINTCLIENT: PaintCharsetPage(s, reinterpret_cast<HDC>(wParam)); return 0;
        case WM_CONTEXTMENU: OnContextMenu(s, lParam); return 0;
        case WM_KEYDOWN: OnKeyDown(s, wParam, lParam); return 0;
        case WM_COMMAND:
            if (OnCommand(s, LOWORD(wParam))) return 0;
            return DefWindowProcW(s.window, msg, wParam, lParam);
        case WM_HSCROLL: ScrollCommand(s, SB_HORZ, LOWORD(wParam)); return 0;
        case WM_VSCROLL: ScrollCommand(s, SB_VERT, LOWORD(wParam)); return 0;
        case WM_MOUSEMOVE: OnMouseMove(s, lParam); return 0;
        case WM_MOUSELEAVE:
            if (s.hoverIndex != -1) {
                s.hoverIndex = -1;
                Invalidate(s);
            }
            return 0;
        case WM_MOUSEWHEEL: OnMouseWheel(s, wParam); return 0;
        // Windows does not give a clicked child window the focus by itself, and without it the
        // keys would not arrive here.
        case WM_LBUTTONDOWN: SetFocus(s.window); return 0;
        default:
            // The number is known only at run time, so it cannot be a case label.
            if (msg == HeaderTextMessage()) return OnHeaderText(s, wParam);
            return DefWindowProcW(s.window, msg, wParam, lParam);
    }
}

// Before the state is adopted (and after it is gone) input is ignored.
LRESULT HandleStateless(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_KEYDOWN:
            // Keys still reach the parent, so its shortcuts go on working while this window has no
            // state.
            if (HWND parent = GetParent(hwnd)) PostMessageW(parent, WM_KEYDOWN, wParam, lParam);
            return 0;
        // An area that is never validated would make Windows send WM_PAINT again and again.
        case WM_PAINT: ValidateRect(hwnd, nullptr); return 0;
        case WM_CONTEXTMENU:
        case WM_HSCROLL:
        case WM_VSCROLL:
        case WM_MOUSEMOVE:
        case WM_MOUSELEAVE:
        case WM_SIZE:
        case WM_PRINTCLIENT: return 0;
        default: return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

}  // namespace

bool RegisterRetroClass(HINSTANCE instance) {
    WNDCLASSW wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = RetroWindowProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.lpszClassName = kRetroClass;
    // Registering a class name that this module has already registered fails too, and gives false.
    return RegisterClassW(&wc) != 0;
}

bool IsRetroWindow(HWND window) {
    wchar_t name[64] = {};
    if (!window || GetClassNameW(window, name, 64) <= 0) return false;
    // User data means something else in a window of another class, so a handle of unknown origin
    // should pass this test before RetroStateOf is used on it.
    return std::wcscmp(name, kRetroClass) == 0;
}

RetroViewState* RetroStateOf(HWND window) {
    // Null before WM_NCCREATE has stored the state and again once WM_NCDESTROY has cleared it.
    return reinterpret_cast<RetroViewState*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

bool AdoptIntoWindow(RetroViewState& s, const WideString& path, const FileSnapshot* file) {
    // Loaded into a local document first, so that a failed load leaves the window with the
    // document, mode and position it had.
    RetroDocument doc;
    try {
        if (!LoadRetroDocument(path, doc, file)) return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
    ReleaseGlyphCache(s.cache);
    s.document = std::move(doc);
    // These values describe the old document. Nothing is laid out here, so the caller has to do
    // that before the new page is shown.
    s.laidOut = false;
    s.inkSpills = false;
    s.cachedMode = -1;
    s.mode = ChooseInitialMode(s.document, CurrentRetroSettings().stickyMode);
    s.scrollX = s.scrollY = 0;
    s.hoverIndex = -1;
    s.displayName = RetroDisplayName(path);
    return true;
}

HWND OpenRetroWindow(HINSTANCE instance, HWND parent, const WideString& path, int showFlags,
                     const FileSnapshot* file) {
    // Comes before AdoptIntoWindow, which chooses the first mode from the sticky mode.
    ReadRetroSettings();
    auto state = std::make_unique<RetroViewState>();
    state->darkMode = (showFlags & kDarkModeFlag) != 0;
    if (!AdoptIntoWindow(*state, path, file)) return nullptr;
    RECT r{};
    GetClientRect(parent, &r);
    // May live on the stack: WM_NCCREATE, the only message that reads it, is handled before
    // CreateWindowExW returns.
    RetroCreateParams params{state.get(), false};
    // No horizontal bar yet: the layout shows it when the page is wider than
    // the window, and most pages are not, so the window's frame need not
    // change while it is being made.
    HWND hwnd = CreateWindowExW(0, kRetroClass, L"", WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP,
                                0, 0, r.right - r.left, r.bottom - r.top, parent, nullptr, instance, &params);
    // Once adopted the window frees the state, also when its creation fails
    // after WM_NCCREATE.
    RetroViewState* adopted = params.adopted ? state.release() : nullptr;
    // Nothing is left to free here: an adopted state went with the window, and one that was not
    // adopted still belongs to the unique_ptr.
    if (!hwnd) return nullptr;
    try {
        // Creating the window lays the page out for its first size; only a
        // layout that did not complete there (it threw) is made again, so
        // that its failure reaches the caller.
        if (!adopted->laidOut) LayOutCharsetPage(*adopted);
    } catch (...) {
        // The caller gets no window to close, so none may stay behind.
        DestroyWindow(hwnd);
        throw;
    }
    SetFocus(hwnd);
    return hwnd;
}

int LoadNextIntoRetroWindow(HWND window, const WideString& path, int showFlags) {
    RetroViewState* s = RetroStateOf(window);
    // On failure the result is 1 and the window goes on showing its old file, with its dark mode
    // unchanged.
    if (!s || !AdoptIntoWindow(*s, path)) return 1;
    s->darkMode = (showFlags & kDarkModeFlag) != 0;
    LayOutCharsetPage(*s);
    Invalidate(*s);
    return 0;
}

// Gives 0 for a known command and 1 for an unknown one or a window without a state; whether a copy
// succeeded is not reported.
int RetroSendCommand(HWND window, int command, int parameter) {
    RetroViewState* s = RetroStateOf(window);
    if (!s) return 1;
    switch (command) {
        case 1: CopyCharsetAsImage(*s); return 0;
        case 2:
            s->darkMode = (parameter & kDarkModeFlag) != 0;
            Invalidate(*s);
            return 0;
        default: return 1;
    }
}

LRESULT CALLBACK RetroWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    try {
        if (msg == WM_NCCREATE) {
            auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
            auto* params = static_cast<RetroCreateParams*>(create->lpCreateParams);
            RetroViewState* state = params ? params->state : nullptr;
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state));
            if (state) {
                // Set before any other handler runs, since they reach the window only through the
                // state.
                state->window = hwnd;
                // Tells OpenRetroWindow to give up its ownership, now that WM_NCDESTROY will free
                // the state.
                params->adopted = true;
            }
            return DefWindowProcW(hwnd, msg, wParam, lParam);
        }
        if (msg == WM_ERASEBKGND) return 1;  // the page paints every pixel
        RetroViewState* state = RetroStateOf(hwnd);
        if (msg == WM_NCDESTROY) {
            // Cleared before the state is freed, so that a message arriving during or after that
            // finds no state and goes to HandleStateless.
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
            if (state) FreeState(state);
            return DefWindowProcW(hwnd, msg, wParam, lParam);
        }
        if (!state) return HandleStateless(hwnd, msg, wParam, lParam);
        return HandleMessage(*state, msg, wParam, lParam);
    } catch (...) {
        // Nothing may unwind into the host's message loop.
        return 0;
    }
}

}  // namespace gw
