// A font page window inside a stand-in host window, created through the same
// code the exports use and closed with the object.
#pragma once

#include <string>

#include "fontpage/font_page_window.h"
#include "fontpage/page_input.h"
#include "win_test_support.h"

namespace gwtest {

class FontPage {
public:
    // Unless `measured` is off, the page is measured as after its first
    // paint, so that its height and scroll bar are there to check.
    explicit FontPage(const std::wstring& path, int width = 1000, int height = 700, bool measured = true)
        : host_(width, height) {
        static bool registered = gw::RegisterFontPageClass(GetModuleHandleW(nullptr));
        (void)registered;
        hwnd_ = gw::CreateFontPageWindow(GetModuleHandleW(nullptr), host_.hwnd(),
                                         gw::WideString(path.begin(), path.end()), {});
        if (hwnd_ && measured) gw::EnsureLayout(state());
    }
    ~FontPage() {
        if (hwnd_) DestroyWindow(hwnd_);
    }
    FontPage(const FontPage&) = delete;
    FontPage& operator=(const FontPage&) = delete;

    HWND hwnd() const { return hwnd_; }
    gw::FontPageState& state() const { return *gw::FontPageStateOf(hwnd_); }
    HostWindow& host() { return host_; }
    std::wstring Message() const { return std::wstring(state().message.begin(), state().message.end()); }

private:
    HostWindow host_;
    HWND hwnd_ = nullptr;
};

inline std::wstring Wide(const gw::WideString& s) { return std::wstring(s.begin(), s.end()); }

}  // namespace gwtest
