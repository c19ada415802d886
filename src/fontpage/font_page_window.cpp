#include "fontpage/font_page_window.h"

#include <cwchar>
#include <memory>
#include <new>
#include <utility>

#include "common/text.h"

#include "decode/container.h"
#include "decode/fon_info.h"
#include "decode/gdi_input_check.h"
#include "decode/sfnt_info.h"
#include "fontpage/font_registration.h"
#include "fontpage/interface_fonts.h"
#include "win32/gdi_holders.h"
#include "fontpage/load_steps.h"
#include "fontpage/page_completion.h"
#include "fontpage/page_input.h"
#include "fontpage/page_picture.h"
#include "fontpage/page_renderer.h"
#include "fontpage/window_dpi.h"
#include "platform/platform.h"
#include "platform/win32/wide.h"

#ifndef WM_DPICHANGED_AFTERPARENT
#define WM_DPICHANGED_AFTERPARENT 0x02E3
#endif

namespace gw {
namespace {

constexpr size_t kMaxSfntFaces = 256;

// Posted by the first paint: the page is measured once it shows.
constexpr UINT kCompleteLayoutMessage = WM_APP + 1;

// The first paint draws the page's top without its height; the scroll bar
// follows right after.
void PostLayoutCompletion(FontPageState& s) {
    if ((!s.layoutPending && s.registeredSfnt.empty()) || s.layoutCompletionPosted) return;
    s.layoutCompletionPosted = PostMessageW(s.hwnd, kCompleteLayoutMessage, 0, 0) != FALSE;
}

void DeleteInterfaceFonts(FontPageState& s) {
    for (HFONT* f : {&s.bodyFont, &s.headingFont, &s.smallFont}) {
        if (*f) DeleteObject(*f);
        *f = nullptr;
    }
}

// Reads the file and everything that needs its bytes; the file's bytes are
// released on return, the registrations stay. GDI keeps its own copy of
// registered SFNT data; ours is kept until the first paint is done, as
// releasing a large font's data costs time the first paint need not wait for.
void ReadAndRegister(FontPageState& s) {
    FontBytes sfntData;
    {
        FontBytes file;
        if (std::unique_ptr<FileSnapshot> preread = std::move(s.preread)) {
            if (!preread->ok) {
                s.message = preread->message;
                return;
            }
            file = std::move(preread->bytes);
        } else if (!ReadWholeFile(s.path, kFontPageReadLimit, file, s.message)) {
            return;
        }
        MarkLoadStep(LoadStep::Read);
        s.fileSize = file.size();
        s.containerKind = DetectContainer(ByteSpan(file.data(), file.size()));
        if (s.containerKind == ContainerKind::FontResource) {
            ReadFontResources(ByteSpan(file.data(), file.size()), s.fon);
            s.resourceDescription = ReadResourceDescription(s.path);
            // A header the system's loader cannot size a font from is refused
            // here, as GDI refuses files it cannot read.
            if (!FontResourceHeightsPlausible(ByteSpan(file.data(), file.size()))) {
                s.message = u"Windows (GDI) cannot load this font file.";
                return;
            }
        } else {
            if (!UnpackToSfnt(std::move(file), s.containerKind, sfntData, s.message)) return;
            MarkLoadStep(LoadStep::Unpack);
            s.unpackedSize = sfntData.size();
            ByteSpan data(sfntData.data(), sfntData.size());
            ReadSfntInfo(data, s.sfnt, 0);
            size_t count = std::min(size_t(std::max(s.sfnt.fontCount, 0)), kMaxSfntFaces);
            for (size_t i = 0; i < count; ++i) {
                SfntInfo info;
                if (ReadSfntInfo(data, info, uint32_t(i))) s.sfntFaces.push_back(std::move(info));
            }
        }
        MarkLoadStep(LoadStep::Metadata);
    }
    MarkLoadStep(LoadStep::Read);  // the file's bytes are gone
    RegisterFont(s, sfntData);
    s.registeredSfnt = std::move(sfntData);
}

void OnPaint(FontPageState& s) {
    {
        PaintSession paint(s.hwnd);
        HDC dc = paint.dc();
        RECT r{};
        GetClientRect(s.hwnd, &r);
        int w = r.right - r.left, h = r.bottom - r.top;
        if (dc && w > 0 && h > 0) {
            // Only what became invalid goes to the window: after a scroll
            // step, the rows that came into view. The picture is painted
            // whole when it does not fit what the window shows now.
            if (PictureFits(s, w, h) || PaintWholePicture(s, w, h)) {
                CopyPagePicture(s, dc, paint.rect());
            } else {
                RenderPage(s, dc, w, h, true);
            }
        }
    }
    PostLayoutCompletion(s);
}

// A window that has its picture hands out what it shows: the picture that
// the scroll steps since its last whole paint made, its view completed
// first (a capture never waits for idle time), and the window shown those
// rows too. Otherwise the page is painted straight into dc, which costs no
// more than a first paint.
void OnPrintClient(FontPageState& s, HDC dc) {
    RECT r{};
    GetClientRect(s.hwnd, &r);
    bool copied = false;
    if (PictureFits(s, r.right - r.left, r.bottom - r.top)) {
        const PaintedRows painted = AdvancePagePicture(s, PaintDeadline::Never());
        if (s.picture.current) {
            StopPageCompletion(s);
            ShowScrollBox(s);
            InvalidatePaintedRows(s, painted);
            CopyPagePicture(s, dc, r);
            copied = true;
        }
    }
    if (!copied) RenderPage(s, dc, r.right - r.left, r.bottom - r.top, true);
    PostLayoutCompletion(s);
}

LRESULT HandleMessage(FontPageState& s, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_CREATE: LoadFont(s); return 0;
        case WM_SIZE: OnSize(s); return 0;
        case WM_PAINT: OnPaint(s); return 0;
        case WM_PRINTCLIENT: OnPrintClient(s, reinterpret_cast<HDC>(wParam)); return 0;
        case kCompleteLayoutMessage:
            s.layoutCompletionPosted = false;
            EnsureLayout(s);
            FontBytes().swap(s.registeredSfnt);
            return 0;
        case WM_DPICHANGED_AFTERPARENT:
            RefreshMetrics(s);
            ClearFontCache(s);
            UpdateLayout(s);
            InvalidateRect(s.hwnd, nullptr, FALSE);
            return 0;
        case WM_TIMER:
            if (wParam == kPageCompletionTimer) OnPageCompletionTimer(s);
            return 0;
        case WM_KEYDOWN: OnKeyDown(s, wParam, lParam); return 0;
        case WM_VSCROLL: OnVScroll(s, wParam); return 0;
        case WM_MOUSEWHEEL: OnMouseWheel(s, wParam); return 0;
        case WM_LBUTTONDOWN: SetFocus(s.hwnd); return 0;
        default: return DefWindowProcW(s.hwnd, msg, wParam, lParam);
    }
}

}  // namespace

FontPageState* FontPageStateOf(HWND hwnd) {
    return reinterpret_cast<FontPageState*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

bool IsFontPageWindow(HWND window) {
    wchar_t name[64] = {};
    if (!window || GetClassNameW(window, name, 64) <= 0 || std::wcscmp(name, kFontPageClass) != 0) return false;
    // A class of the same name registered by another module is not ours.
    return GetClassLongPtrW(window, GCLP_WNDPROC) == reinterpret_cast<ULONG_PTR>(&FontPageWindowProc);
}

bool RegisterFontPageClass(HINSTANCE instance) {
    WNDCLASSW wc{};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = FontPageWindowProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.lpszClassName = kFontPageClass;
    return RegisterClassW(&wc) != 0;
}

HWND CreateFontPageWindow(HINSTANCE instance, HWND parent, const WideString& shown, const WideString& requested,
                          FileSnapshot* file) {
    RECT r{};
    GetClientRect(parent, &r);
    auto state = std::make_unique<FontPageState>();
    state->path = shown;
    if (file) state->preread = std::make_unique<FileSnapshot>(std::move(*file));
    if (!requested.empty()) state->openedVia = FileNamePart(requested);
    FontPageCreateParams params{state.get(), false};
    HWND hwnd = CreateWindowExW(0, kFontPageClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_VSCROLL, 0, 0,
                                r.right - r.left, r.bottom - r.top, parent, nullptr, instance, &params);
    if (params.adopted) state.release();  // the window frees it on WM_NCDESTROY
    return hwnd;
}

void RefreshMetrics(FontPageState& s) { ApplyDpi(s, WindowDpi(s.hwnd)); }

void ApplyDpi(FontPageState& s, UINT dpi) {
    s.dpi = dpi;
    ForgetLayout(s);  // it measured with the fonts deleted here
    DeleteInterfaceFonts(s);
    s.bodyFont = CreateInterfaceFont(Scaled(s, 13), FW_NORMAL);
    s.headingFont = CreateInterfaceFont(Scaled(s, 11), FW_SEMIBOLD);
    s.smallFont = CreateInterfaceFont(Scaled(s, 10), FW_NORMAL);
}

void LoadFont(FontPageState& s) {
    MarkLoadStep(LoadStep::Window);
    RefreshMetrics(s);
    MarkLoadStep(LoadStep::InterfaceFonts);
    try {
        ReadAndRegister(s);
    } catch (const std::bad_alloc&) {
        // The 32-bit host may not grant the memory a large font needs.
        if (s.message.empty()) s.message = u"File is too large or its size is unknown.";
    }
    if (s.message.empty() && !s.faces.empty()) {
        SelectFace(s, 0);
    } else if (s.message.empty()) {
        s.message = u"No font faces found.";
    }
    // Measuring the whole page waits for the first paint (which measures
    // only what it shows); until then the scroll bar has no range.
    s.layoutPending = true;
}

void DestroyFontPage(FontPageState& s) {
    StopPageCompletion(s);
    ReleasePagePicture(s);
    ClearFontCache(s);
    DeleteInterfaceFonts(s);
    ReleaseFonts(s);
}

LRESULT CALLBACK FontPageWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    try {
        if (msg == WM_NCCREATE) {
            auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
            auto* params = static_cast<FontPageCreateParams*>(create->lpCreateParams);
            FontPageState* state = params ? params->state : nullptr;
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state));
            if (state) {
                state->hwnd = hwnd;
                params->adopted = true;
            }
            return DefWindowProcW(hwnd, msg, wParam, lParam);
        }
        if (msg == WM_ERASEBKGND) return 1;  // the page paints every pixel
        FontPageState* state = FontPageStateOf(hwnd);
        if (msg == WM_NCDESTROY) {
            // The last message of every window that got WM_NCCREATE, also
            // when creation fails later (WM_DESTROY is not always sent then),
            // so the state the window adopted is freed here and only here.
            if (state) {
                DestroyFontPage(*state);
                SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
                delete state;
            }
            return DefWindowProcW(hwnd, msg, wParam, lParam);
        }
        if (!state) return DefWindowProcW(hwnd, msg, wParam, lParam);
        return HandleMessage(*state, msg, wParam, lParam);
    } catch (...) {
        // Nothing may unwind into the host's message loop.
        return 0;
    }
}

}  // namespace gw
