/*
 * Runs the plug-in's child window and turns what it receives into something a test can read back.
 * CreateFakeWindow allocates a FakeState and passes it through CreateWindowExW; WM_NCCREATE ties
 * it to the window, and WM_NCDESTROY frees it. In between, the window procedure logs keys, wheel
 * and mouse moves in that state, while commands and reloads change it and request a repaint.
 * StatusText and PaintPattern read it, the latter serving the screen, WM_PRINTCLIENT and the
 * clipboard bitmap alike.
 */
#include <cstdio>

#include "fake_plugin.h"

namespace fake {
namespace {

struct FakeState {
    std::wstring file;
    int showFlags = 0;
    bool inverted = false;
    std::wstring keys;    // "Ctrl+67,38,..." as the window saw them
    std::wstring wheel;   // "120/mk0/key0,..."
    std::wstring mouse;   // "x,y" of the last move
    int percent = -1;     // command 4
};

bool g_registered = false;

// Null before WM_NCCREATE has stored the pointer and after WM_NCDESTROY has cleared it. Windows
// sends some messages outside that span, so callers check the result.
FakeState* StateOf(HWND window) { return reinterpret_cast<FakeState*>(GetWindowLongPtrW(window, GWLP_USERDATA)); }

// The high bit means "down". GetKeyState follows the messages this thread has taken from its
// queue, not the keyboard at this instant.
bool Held(int key) { return (GetKeyState(key) & 0x8000) != 0; }

std::wstring Number(long long n) { return std::to_wstring(n); }

void Append(std::wstring& list, const std::wstring& item) {
    if (!list.empty()) list += L",";
    list += item;
}

// The toggle reverses whatever the flag says: flags 128 gives dark, flags 128 with inverted set
// gives light, and flags 0 with inverted set gives dark.
COLORREF BottomRight(const FakeState& state) {
    bool dark = ((state.showFlags & kDarkFlag) != 0) != state.inverted;
    return dark ? kDark : kLight;
}

// FillRect leaves out the right and bottom edges, so neighbouring quadrants can share a coordinate
// without overlapping. At width 5, midX is 2: the left half covers columns 0 to 1, the right half
// 2 to 4.
void Fill(HDC dc, int left, int top, int right, int bottom, COLORREF colour) {
    HBRUSH brush = CreateSolidBrush(colour);
    RECT rect{left, top, right, bottom};
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
}

void PaintPattern(HWND window, HDC dc) {
    FakeState* state = StateOf(window);
    if (!state) return;
    // Blocks the window's own thread, and does so for WM_PRINTCLIENT and CopyPattern as well as
    // for WM_PAINT.
    if (state->file.find(L"slow") != std::wstring::npos) Sleep(kSlowPaintMs);
    RECT client{};
    GetClientRect(window, &client);
    const int w = client.right, h = client.bottom, midX = w / 2, midY = h / 2;
    Fill(dc, 0, 0, midX, midY, kTopLeft);
    Fill(dc, midX, 0, w, midY, kTopRight);
    Fill(dc, 0, midY, midX, h, kBottomLeft);
    Fill(dc, midX, midY, w, h, BottomRight(*state));
}

std::wstring StatusText(HWND window, const FakeState& state) {
    RECT client{};
    GetClientRect(window, &client);
    std::wstring ini(g_params.iniName.begin(), g_params.iniName.end());
    std::wstring text;
    text += L"file=" + state.file + L"\r\n";
    text += L"flags=" + Number(state.showFlags) + L"\r\n";
    text += L"params=" + (g_params.received ? Number(g_params.size) + L" " + Number(g_params.versionHigh) + L"." +
                                                  Number(g_params.versionLow)
                                            : std::wstring(L"none")) + L"\r\n";
    text += L"ini=" + ini + L"\r\n";
    text += L"keys=" + state.keys + L"\r\n";
    text += L"wheel=" + state.wheel + L"\r\n";
    text += L"mouse=" + state.mouse + L"\r\n";
    text += L"size=" + Number(client.right) + L"x" + Number(client.bottom) + L"\r\n";
    text += L"percent=" + Number(state.percent) + L"\r\n";
    return text;
}

bool CopyText(HWND window, const std::wstring& text) {
    // The clipboard needs a movable block; the extra character holds the terminator.
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
    if (!memory) return false;
    auto* target = static_cast<wchar_t*>(GlobalLock(memory));
    text.copy(target, text.size());
    target[text.size()] = L'\0';
    GlobalUnlock(memory);
    if (!OpenClipboard(window)) {
        GlobalFree(memory);
        return false;
    }
    EmptyClipboard();
    // On success the system owns the block, and freeing it here would corrupt the clipboard. On
    // failure it is still ours to free.
    bool ok = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
    CloseClipboard();
    if (!ok) GlobalFree(memory);
    return ok;
}

bool CopyPattern(HWND window) {
    RECT client{};
    GetClientRect(window, &client);
    HDC windowDc = GetDC(window);
    // Made from the window's DC because a new memory DC holds a monochrome bitmap, and a bitmap
    // compatible with that would lose the colours.
    HBITMAP bitmap = CreateCompatibleBitmap(windowDc, client.right, client.bottom);
    HDC memoryDc = CreateCompatibleDC(windowDc);
    ReleaseDC(window, windowDc);
    if (!bitmap || !memoryDc) {
        if (bitmap) DeleteObject(bitmap);
        if (memoryDc) DeleteDC(memoryDc);
        return false;
    }
    HGDIOBJ old = SelectObject(memoryDc, bitmap);
    PaintPattern(window, memoryDc);
    // The bitmap must be out of the DC before it is given to the clipboard or deleted.
    SelectObject(memoryDc, old);
    DeleteDC(memoryDc);
    if (!OpenClipboard(window)) {
        DeleteObject(bitmap);
        return false;
    }
    EmptyClipboard();
    bool ok = SetClipboardData(CF_BITMAP, bitmap) != nullptr;
    CloseClipboard();
    if (!ok) DeleteObject(bitmap);
    return ok;
}

void OnKeyDown(HWND window, FakeState& state, WPARAM key, LPARAM lParam) {
    std::wstring chord;
    if (Held(VK_CONTROL)) chord += L"Ctrl+";
    if (Held(VK_SHIFT)) chord += L"Shift+";
    if (Held(VK_MENU)) chord += L"Alt+";
    // Logged before the key is acted on, so the status text copied by Ctrl+C already ends its key
    // list with "Ctrl+67".
    Append(state.keys, chord + Number(static_cast<long long>(key)));
    const bool ctrl = Held(VK_CONTROL);
    switch (key) {
        case VK_UP: case VK_DOWN: case VK_LEFT: case VK_RIGHT:
            return;
        case 'I':
            if (!ctrl) {
                state.inverted = !state.inverted;
                InvalidateRect(window, nullptr, FALSE);
                return;
            }
            break;
        case 'C':
            if (ctrl) {
                CopyText(window, StatusText(window, state));
                return;
            }
            break;
        case VK_INSERT:
            CopyPattern(window);
            return;
    }
    PostMessageW(GetParent(window), WM_KEYDOWN, key, lParam);
}

LRESULT CALLBACK FakeWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    FakeState* state = StateOf(window);
    switch (message) {
        case WM_NCCREATE:
            SetWindowLongPtrW(window, GWLP_USERDATA,
                              reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
            // DefWindowProcW must still see this message: its nonzero result lets creation
            // continue.
            break;
        case WM_NCDESTROY:
            // This is the last message a window gets, so nothing handled earlier can find the
            // state gone.
            delete state;
            SetWindowLongPtrW(window, GWLP_USERDATA, 0);
            break;
        case WM_ERASEBKGND:
            // Claims the background is erased. The four quadrants cover the whole client area, so
            // erasing first would only add flicker.
            return 1;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(window, &ps);
            PaintPattern(window, dc);
            EndPaint(window, &ps);
            return 0;
        }
        case WM_PRINTCLIENT:
            PaintPattern(window, reinterpret_cast<HDC>(wParam));
            return 0;
        case WM_KEYDOWN:
            if (state) OnKeyDown(window, *state, wParam, lParam);
            return 0;
        case WM_MOUSEWHEEL:
            if (state) {
                // The delta is signed: a high word of 0xFF88 is -120. Ctrl is logged twice, from
                // the message's own flag and from the key state, so a test can tell when the two
                // disagree.
                int delta = static_cast<short>(HIWORD(wParam));
                Append(state->wheel, Number(delta) + L"/mk" + Number((LOWORD(wParam) & MK_CONTROL) ? 1 : 0) +
                                         L"/key" + Number(Held(VK_CONTROL) ? 1 : 0));
            }
            return 0;
        case WM_MOUSEMOVE:
            // The casts keep negative coordinates, which occur when the mouse is captured outside
            // the client area.
            if (state)
                state->mouse = Number(static_cast<short>(LOWORD(lParam))) + L"," +
                               Number(static_cast<short>(HIWORD(lParam)));
            return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

bool RegisterFakeClass() {
    // Registration happens once per load of the DLL; a failed attempt leaves the flag false, so
    // the next window tries again.
    if (g_registered) return true;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = FakeWindowProc;
    wc.hInstance = g_instance;
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.lpszClassName = kClassName;
    g_registered = RegisterClassExW(&wc) != 0;
    return g_registered;
}

}  // namespace

HWND CreateFakeWindow(HWND parent, const std::wstring& file, int showFlags) {
    if (!RegisterFakeClass()) return nullptr;
    auto* state = new FakeState;
    state->file = file;
    state->showFlags = showFlags;
    RECT client{};
    GetClientRect(parent, &client);
    HWND window = CreateWindowExW(0, kClassName, L"", WS_CHILD | WS_VISIBLE, 0, 0, client.right, client.bottom,
                                  parent, nullptr, g_instance, state);
    if (!window) delete state;
    return window;
}

// Guards the cast in StateOf: another class's user data would be misread as a FakeState.
bool IsFakeWindow(HWND window) {
    wchar_t name[64] = {};
    return window && GetClassNameW(window, name, 64) > 0 && std::wstring(name) == kClassName;
}

// Replaces the file and flags but keeps the logged input, the percent and the inversion.
void ReloadFakeWindow(HWND window, const std::wstring& file, int showFlags) {
    FakeState* state = StateOf(window);
    if (!state) return;
    state->file = file;
    state->showFlags = showFlags;
    InvalidateRect(window, nullptr, FALSE);
}

// Returns 0 when the command took effect and 1 otherwise, including when the clipboard could not
// be filled.
int FakeCommand(HWND window, int command, int parameter) {
    FakeState* state = IsFakeWindow(window) ? StateOf(window) : nullptr;
    if (!state) return 1;
    switch (command) {
        case 1:
            return CopyText(window, StatusText(window, *state)) ? 0 : 1;
        case 2:
            state->showFlags = parameter;
            InvalidateRect(window, nullptr, FALSE);
            return 0;
        case 4:
            // Both ends are allowed. A refused value leaves the old percent, so -1 in the status
            // text means that none was accepted.
            if (parameter < 0 || parameter > 100) return 1;
            state->percent = parameter;
            return 0;
        default:  // 3 (select all) means nothing here
            return 1;
    }
}

// Windows does not remove a DLL's classes on unload. A class left behind would keep a window
// procedure pointer into unmapped code.
void UnregisterFakeClass() {
    if (g_registered) UnregisterClassW(kClassName, g_instance);
    g_registered = false;
}

}  // namespace fake
