/*
 * Renders each set into its own bitmap, then copies them one below the other into a single bitmap
 * for the clipboard. Rendering comes first because the target's size, the widest set by the sum of
 * the heights and gaps, is known only afterwards.
 */
#include "retro/win32/charset_image.h"

#include <algorithm>
#include <vector>

#include "win32/gdi_holders.h"
#include "retro/win32/charset_page.h"

namespace gw {

HBITMAP BuildCharsetImage(RetroViewState& s) {
    if (!EnsureGlyphCache(s)) return nullptr;
    const RetroDocument& doc = s.document;
    const int32_t zoom = std::max(s.layout.zoom, 1);
    const bool inverse = s.shown.inverse;

    struct Part {
        GdiObject<HBITMAP> bitmap;
        int width, height;
    };
    std::vector<Part> parts;
    int64_t width = 1, height = 0;
    for (size_t i = 0; i < doc.sets.size(); ++i) {
        const CharSet& set = doc.sets[i];
        GdiObject<HBITMAP> bitmap(
            RenderSet(s.cache, doc, int32_t(i), set.count, set.columns, zoom, inverse));
        // A set without a bitmap is left out along with its gap.
        if (!bitmap) continue;
        BITMAP info{};
        GetObjectW(bitmap.get(), sizeof info, &info);
        // The gap precedes each part but the first: parts 64 and 32 rows high give 64 + 8 + 32 =
        // 104.
        if (!parts.empty()) height += 8;
        width = std::max<int64_t>(width, info.bmWidth);
        height += info.bmHeight;
        parts.push_back(Part{std::move(bitmap), int(info.bmWidth), int(info.bmHeight)});
    }
    if (parts.empty() || height > INT32_MAX || width > INT32_MAX) return nullptr;

    WindowDC screen(nullptr);
    if (!screen.get()) return nullptr;
    GdiObject<HBITMAP> image(CreateCompatibleBitmap(screen.get(), int(width), int(height)));
    MemoryDC target(screen.get());
    MemoryDC source(screen.get());
    if (!image || !target.get() || !source.get()) return nullptr;
    {
        // The selection is confined to this block, so that the image is out of the DC before the
        // caller receives it.
        SelectedObject selected(target.get(), image.get());
        RECT all{0, 0, int(width), int(height)};
        SetBkColor(target.get(), ModuleColour(doc.format->backgroundColor(doc, s.mode)));
        // Without text this call only fills the rectangle, which colours the gaps and the area
        // right of narrower sets.
        ExtTextOutW(target.get(), 0, 0, ETO_OPAQUE, &all, nullptr, 0, nullptr);
        int y = 0;
        for (const Part& part : parts) {
            SelectedObject from(source.get(), part.bitmap.get());
            BitBlt(target.get(), 0, y, part.width, part.height, source.get(), 0, 0, SRCCOPY);
            y += part.height + 8;
        }
    }
    return image.Release();
}

void CopyCharsetAsImage(RetroViewState& s) {
    // Built before the clipboard is opened, so a failed build leaves the old contents in place.
    GdiObject<HBITMAP> image(BuildCharsetImage(s));
    if (!image) return;
    ClipboardSession clipboard(s.window);
    if (!clipboard.open() || !EmptyClipboard()) return;
    if (SetClipboardData(CF_BITMAP, image.get())) image.Release();  // the clipboard owns it now
}

}  // namespace gw
