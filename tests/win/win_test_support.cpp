/*
 * Gives the Wine-run tests a host window, key presses, clipboard text and captured pixels. Keys
 * that reach the host's window procedure collect in one string shared by every HostWindow.
 * TakeForwardedKeys returns and empties it, and constructing another host empties it too, so take
 * the keys before that.
 */
#include "win_test_support.h"

namespace gwtest {
namespace {

std::wstring g_forwarded;

LRESULT CALLBACK HostProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_KEYDOWN) {
        // Codes are decimal and comma-separated: VK_DOWN then VK_UP gives "40,38".
        if (!g_forwarded.empty()) g_forwarded += L",";
        g_forwarded += std::to_wstring(wParam);
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

HostWindow::HostWindow(int width, int height) {
    static bool registered = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = HostProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"GlyphwickTestHost";
        return RegisterClassW(&wc) != 0;
    }();
    (void)registered;
    // width and height are the client area's. The frame moves left and top below zero, so the
    // window's size is the difference of the edges.
    RECT r{0, 0, width, height};
    AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
    hwnd_ = CreateWindowExW(0, L"GlyphwickTestHost", L"host", WS_OVERLAPPEDWINDOW, 0, 0, r.right - r.left,
                            r.bottom - r.top, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    g_forwarded.clear();
}

HostWindow::~HostWindow() {
    if (hwnd_) DestroyWindow(hwnd_);
}

std::wstring HostWindow::TakeForwardedKeys() {
    MSG msg;
    // A posted key is recorded only when dispatched, so the queue is drained before the string is
    // read.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    std::wstring out = g_forwarded;
    g_forwarded.clear();
    return out;
}

std::wstring ClipboardText() {
    if (!OpenClipboard(nullptr)) return L"<no clipboard>";
    std::wstring text = L"<none>";
    if (HANDLE h = GetClipboardData(CF_UNICODETEXT)) {
        if (auto* p = static_cast<const wchar_t*>(GlobalLock(h))) {
            text = p;
            GlobalUnlock(h);
        }
    }
    CloseClipboard();
    return text;
}

void SendKey(HWND hwnd, WPARAM key, bool ctrl) {
    BYTE keys[256];
    GetKeyboardState(keys);
    BYTE saved = keys[VK_CONTROL];
    // The high bit marks a key as down. SendMessageW returns after the handler has run, so Ctrl
    // can be restored straight afterwards.
    keys[VK_CONTROL] = ctrl ? 0x80 : 0;
    SetKeyboardState(keys);
    SendMessageW(hwnd, WM_KEYDOWN, key, 1);
    keys[VK_CONTROL] = saved;
    SetKeyboardState(keys);
}

std::vector<uint32_t> PrintedPixels(HWND hwnd) {
    RECT client{};
    GetClientRect(hwnd, &client);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = client.right;
    // A negative height puts the top row first; 32-bit rows have no padding, so the pixels copy
    // out as one run.
    info.bmiHeader.biHeight = -client.bottom;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    std::vector<uint32_t> pixels;
    if (!bitmap || !bits) return pixels;
    HDC memory = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(memory, bitmap);
    SendMessageW(hwnd, WM_PRINTCLIENT, WPARAM(memory), PRF_CLIENT);
    // GDI may batch drawing, so it is flushed before the bits are read directly.
    GdiFlush();
    const auto* first = static_cast<const uint32_t*>(bits);
    pixels.assign(first, first + size_t(client.right) * size_t(client.bottom));
    SelectObject(memory, old);
    DeleteDC(memory);
    DeleteObject(bitmap);
    return pixels;
}

}  // namespace gwtest
