/*
 * Makes a window paint itself into an off-screen bitmap and copies the result out. CaptureClient
 * sizes a DibCanvas to the client area, sends the paint message to its DC and copies the bits
 * before the canvas is destroyed. The output is written only once painting is done, so a failed
 * capture leaves it as it was.
 */
#include "window_capture.h"

#include <cstring>

#include "facts.h"

namespace gw::host {
namespace {

// Owns the memory DC, the DIB section and its selection, released in the
// right order on every path.
class DibCanvas {
public:
    DibCanvas(int width, int height) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;  // top-down
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        dc_ = CreateCompatibleDC(nullptr);
        if (!dc_) return;
        bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits_, nullptr, 0);
        if (bitmap_) old_ = SelectObject(dc_, bitmap_);
    }
    DibCanvas(const DibCanvas&) = delete;
    DibCanvas& operator=(const DibCanvas&) = delete;
    ~DibCanvas() {
        // A bitmap still selected into a DC cannot be deleted, so the old one goes back first.
        if (old_) SelectObject(dc_, old_);
        if (bitmap_) DeleteObject(bitmap_);
        if (dc_) DeleteDC(dc_);
    }
    bool ok() const { return dc_ && bitmap_ && bits_ && old_; }
    HDC dc() const { return dc_; }
    const void* bits() const { return bits_; }

private:
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_ = nullptr;
    void* bits_ = nullptr;
};

}  // namespace

bool CaptureClient(HWND window, Pixels& out) {
    RECT client{};
    if (!window || !GetClientRect(window, &client) || client.right <= 0 || client.bottom <= 0) {
        Diagnostic("the plug-in window has no client area to capture");
        return false;
    }
    const int width = client.right;
    const int height = client.bottom;
    DibCanvas canvas(width, height);
    if (!canvas.ok()) {
        Diagnostic("cannot make a %dx%d DIB section", width, height);
        return false;
    }
    // SendMessageW returns only after the window has handled the message, so the canvas outlives
    // the painting.
    SendMessageW(window, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(canvas.dc()), PRF_CLIENT);
    // GDI may batch drawing calls; the bits are complete only after the flush.
    GdiFlush();
    out.width = width;
    out.height = height;
    out.bgrx.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    // One copy suffices because 32-bit rows carry no padding: 3 pixels take exactly 12 bytes.
    std::memcpy(out.bgrx.data(), canvas.bits(), out.bgrx.size() * sizeof(uint32_t));
    return true;
}

}  // namespace gw::host
