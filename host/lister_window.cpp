/*
 * Creates the parent window that holds a plug-in's window, and supplies the ways to run its
 * messages. CreateListerWindow hands the caller's state to the window procedure, which keeps the
 * pointer in the window's user data and looks it up again for each message. The caller fills in
 * pluginWindow; closing clears it, so the handlers test it before use. The pumps and RunIdleWork
 * return once the queue is empty or quiet, while RunMessageLoop blocks until the window is gone.
 */
#include "lister_window.h"

#include "facts.h"
#include "key_names.h"
#include "lister_plugin.h"

namespace gw::host {
namespace {

constexpr wchar_t kClassName[] = L"GlyphwickHostLister";

// GetKeyState reads the thread's key table, so modifiers that HeldModifiers set there are reported
// like pressed ones.
bool KeyHeld(int virtualKey) { return (GetKeyState(virtualKey) & 0x8000) != 0; }

void OnForwardedKey(WPARAM virtualKey) {
    KeyChord chord;
    chord.virtualKey = static_cast<UINT>(virtualKey);
    chord.ctrl = KeyHeld(VK_CONTROL);
    chord.shift = KeyHeld(VK_SHIFT);
    chord.alt = KeyHeld(VK_MENU);
    Fact("forwarded " + FormatKeyChord(chord));
}

void OnSize(ListerWindowState* state, int width, int height) {
    // The handle may outlive the window it names, hence IsWindow as well as the null test.
    if (state && state->pluginWindow && IsWindow(state->pluginWindow))
        MoveWindow(state->pluginWindow, 0, 0, width, height, TRUE);
}

// The plug-in closes its window before the parent goes: DestroyWindow takes child windows down
// with it, and ListCloseWindow would then come too late.
void OnClose(HWND window, ListerWindowState* state) {
    if (state && state->pluginWindow) {
        if (state->plugin) state->plugin->Close(state->pluginWindow);
        state->pluginWindow = nullptr;
    }
    DestroyWindow(window);
}

LRESULT CALLBACK ListerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Still null for messages that arrive before WM_NCCREATE has stored the pointer, so the cases
    // below check it.
    auto* state = reinterpret_cast<ListerWindowState*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message) {
        case WM_NCCREATE: {
            auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
            SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
            // On to DefWindowProcW, whose answer lets creation continue; returning 0 here would
            // cancel the window.
            break;
        }
        case WM_KEYDOWN:
            OnForwardedKey(wParam);
            // Posted, not sent: the plug-in may still be inside the key handler that passed Escape
            // on, and closing destroys its window.
            if (state && state->interactive && wParam == VK_ESCAPE) PostMessageW(window, WM_CLOSE, 0, 0);
            // F5 draws the plug-in's window afresh, its scroll bar too, from
            // what the window holds now: the desktop tests compare what the
            // screen showed with that.
            if (state && state->interactive && wParam == VK_F5 && state->pluginWindow && IsWindow(state->pluginWindow))
                RedrawWindow(state->pluginWindow, nullptr, nullptr,
                             RDW_INVALIDATE | RDW_FRAME | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
            return 0;
        case WM_SIZE:
            OnSize(state, LOWORD(lParam), HIWORD(lParam));
            return 0;
        case WM_SETFOCUS:
            if (state && state->pluginWindow && IsWindow(state->pluginWindow)) SetFocus(state->pluginWindow);
            return 0;
        case WM_GETMINMAXINFO:
            reinterpret_cast<MINMAXINFO*>(lParam)->ptMinTrackSize = POINT{1, 1};
            return 0;
        case WM_CLOSE:
            OnClose(window, state);
            return 0;
        case WM_DESTROY:
            // Makes GetMessageW return 0 in RunMessageLoop.
            if (state && state->interactive) PostQuitMessage(0);
            return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

bool RegisterListerClass() {
    // A class name can be registered once per process. A failure leaves this false, so the next
    // call tries again.
    static bool registered = false;
    if (registered) return true;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = ListerWindowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kClassName;
    registered = RegisterClassExW(&wc) != 0;
    if (!registered) Diagnostic("RegisterClassExW failed (error %lu)", GetLastError());
    return registered;
}

}  // namespace

HWND CreateListerWindow(ListerWindowState& state, int width, int height, const wchar_t* title) {
    if (!RegisterListerClass()) return nullptr;
    // Hidden, the window has no frame: a framed top-level window has a
    // minimum width (its caption buttons) that small test sizes fall below.
    const DWORD style = (state.interactive ? WS_OVERLAPPEDWINDOW : WS_POPUP) | WS_CLIPCHILDREN;
    RECT frame{0, 0, width, height};
    AdjustWindowRectEx(&frame, style, FALSE, 0);
    // The state's address travels as lpCreateParams and is picked up in WM_NCCREATE, before this
    // call returns.
    HWND window = CreateWindowExW(0, kClassName, title, style, CW_USEDEFAULT, CW_USEDEFAULT,
                                  frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), &state);
    if (!window) {
        Diagnostic("CreateWindowExW failed (error %lu)", GetLastError());
        return nullptr;
    }
    // The frame may differ from what AdjustWindowRectEx assumed (menus,
    // themes); correct by the difference so that the client size is exact.
    RECT client{};
    GetClientRect(window, &client);
    if (client.right != width || client.bottom != height) {
        RECT outer{};
        GetWindowRect(window, &outer);
        // Adds the missing client size to the outer size: 300 wanted, 290 received and 316 outside
        // give 316 + 300 - 290 = 326.
        SetWindowPos(window, nullptr, 0, 0, outer.right - outer.left + width - client.right,
                     outer.bottom - outer.top + height - client.bottom, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        GetClientRect(window, &client);
        if (client.right != width || client.bottom != height)
            Diagnostic("the Lister window's client area is %ldx%ld, not %dx%d", client.right, client.bottom, width,
                       height);
    }
    return window;
}

void PumpMessages() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // Dropped, so that a quit request does not cut short the delivery of the messages behind
        // it.
        if (msg.message == WM_QUIT) continue;
        DispatchMessageW(&msg);
    }
}

void PumpMessagesExceptTimers() {
    MSG msg;
    // Two filters leave out just WM_TIMER. The upper range is tried when the lower one is empty,
    // so a posted WM_USER message can be overtaken by a lower-numbered one posted later.
    while (PeekMessageW(&msg, nullptr, 0, WM_TIMER - 1, PM_REMOVE) ||
           PeekMessageW(&msg, nullptr, WM_TIMER + 1, UINT(-1), PM_REMOVE)) {
        if (msg.message == WM_QUIT) continue;
        DispatchMessageW(&msg);
    }
}

double RunIdleWork(DWORD quietMs) {
    LARGE_INTEGER frequency{}, start{}, now{};
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    auto since = [&](const LARGE_INTEGER& from) {
        QueryPerformanceCounter(&now);
        return double(now.QuadPart - from.QuadPart) * 1000.0 / double(frequency.QuadPart);
    };
    double last = 0;  // when the last message was handled, from the start
    for (;;) {
        MSG msg;
        bool handled = false;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message != WM_QUIT) DispatchMessageW(&msg);
            handled = true;
        }
        const double elapsed = since(start);
        // Taken after the whole batch, so the time its handlers needed counts as work and not as
        // quiet.
        if (handled) last = elapsed;
        const double quiet = elapsed - last;
        // With quietMs 50 and the last message done at 120 ms, this returns 120 at about 170 ms. A
        // timer that fires more often than quietMs keeps the loop going.
        if (quiet >= double(quietMs)) return last;
        // Sleeps for the rest of the quiet period or until new input. The cast drops the fraction
        // and the 1 makes up for it: 29.6 ms left waits 30, where 29 would wake too early.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, DWORD(double(quietMs) - quiet) + 1, QS_ALLINPUT);
    }
}

void ShowListerWindow(HWND lister, ListerWindowState& state) {
    ShowWindow(lister, SW_SHOW);
    UpdateWindow(lister);
    // Without a plug-in window there is nothing to focus or measure, and no "shown" line is
    // printed.
    if (!state.pluginWindow) return;
    SetFocus(state.pluginWindow);
    // Where the plug-in's pixels are on the screen, for whoever drives the
    // window from outside: its client area's origin and size, and its
    // window's size (the difference is the scroll bars).
    POINT origin{0, 0};
    ClientToScreen(state.pluginWindow, &origin);
    RECT client{}, outer{};
    GetClientRect(state.pluginWindow, &client);
    GetWindowRect(state.pluginWindow, &outer);
    Fact("shown client %ld,%ld %ldx%ld window %ldx%ld", origin.x, origin.y, client.right, client.bottom,
         outer.right - outer.left, outer.bottom - outer.top);
}

void RunMessageLoop(HWND lister) {
    MSG msg;
    // IsWindow comes first because GetMessageW could block for good once the window is gone. The
    // test for more than 0 ends the loop on WM_QUIT (0) and on an error (-1).
    while (IsWindow(lister) && GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

}  // namespace gw::host
