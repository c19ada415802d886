// The font page window's state and the face records GDI's enumeration is
// grouped into.
#pragma once

#include <windows.h>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "common/types.h"
#include "decode/container.h"
#include "decode/fon_info.h"
#include "decode/sfnt_info.h"
#include "platform/platform.h"

namespace gw {

// One call of the EnumFontFamiliesExW callback.
struct EnumeratedFace {
    LOGFONTW logFont{};
    WideString fullName;
    WideString style;
    int32_t fontType = 0;
    uint8_t pitchAndFamily = 0;
    int32_t height = 0;
    int32_t avgWidth = 0;
};

enum class FaceKind : int32_t { Scalable = 0, Vector = 1, Raster = 2 };

struct RasterSize {
    LOGFONTW logFont{};
    int32_t height = 0;
    int32_t avgWidth = 0;
};

struct FaceRecord {
    FaceKind kind = FaceKind::Scalable;
    WideString name;    // the face's title on the page
    WideString family;  // LOGFONTW face name of the first entry
    WideString style;
    LOGFONTW logFont{};
    std::vector<RasterSize> rasterSizes;  // raster faces: ascending by height
    std::set<int32_t> charsets;
};

struct TextSample {
    int sizePx = 0;
    int rasterIndex = -1;
    WideString text;
    WideString label;
};

// One thing the page draws, placed by the layout pass in page coordinates.
struct PageItem {
    enum class Kind : uint8_t { Block, Line, Rule, Grid };
    enum class Ink : uint8_t { Text, Accent };
    Kind kind = Kind::Block;
    Ink ink = Ink::Text;
    int32_t top = 0;     // the page rows the item may paint: [top, bottom)
    int32_t bottom = 0;
    HFONT font = nullptr;
    RECT rect{};         // Block: the text's rectangle; Rule: from (left, top) to (right, top)
    UINT format = 0;     // Block: DrawTextW's format
    int32_t x = 0;       // Line: start of the baseline
    int32_t baseline = 0;
    size_t text = 0;     // Block, Line: index into FontPageLayout::texts
    int32_t start = 0;   // Line: its characters of that text
    int32_t count = 0;
};

// The page laid out for one face, DPI and client width: what every paint
// needs, so that a paint measures nothing. A layout made for the first paint
// stops below the part that paint shows (`complete` false).
struct FontPageLayout {
    bool valid = false;
    bool complete = false;
    int32_t width = -1;
    int32_t height = 0;  // the page's height, or where an incomplete layout stopped
    int32_t margin = 0;
    int32_t contentWidth = 0;
    std::vector<WideString> texts;
    std::vector<PageItem> items;
};

// The client area's picture, kept between paints: a scroll step moves it and
// draws only the rows that come into view. It keeps more rows than the client
// shows, a run of the page [keptTop, keptBottom) round the view, so that a
// step back to rows shown a moment ago draws nothing. Its rows form a ring:
// page row y is the bitmap's row y mod height, so a step draws the new rows
// in place of the farthest ones and moves no pixels. A step paints its new
// rows as far as its time allows and idle time paints the rest: until then
// the kept run covers only part of the view.
struct PagePicture {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ previous = nullptr;
    int32_t width = 0;
    int32_t clientHeight = 0;  // of the client the picture was made for
    int32_t height = 0;        // rows the bitmap holds, at least clientHeight
    bool current = false;      // holds the page's rows [keptTop, keptBottom) in the current palette
    int32_t keptTop = 0;
    int32_t keptBottom = 0;
    bool upward = false;       // the last step moved up: rows above the kept ones are painted first
};

// A file registration (empty path: none) and temporary file (empty: none)
// that a closed page handed over (registration_handover.h).
struct HeldRegistration {
    WideString registeredPath;
    WideString tempPath;
};

struct FontPageState {
    HWND hwnd = nullptr;
    WideString path;
    WideString openedVia;
    WideString message;
    std::unique_ptr<FileSnapshot> preread;  // the file as the shell already read it, taken by the load
    ContainerKind containerKind = ContainerKind::Sfnt;
    uint64_t fileSize = 0;
    uint64_t unpackedSize = 0;
    SfntInfo sfnt;
    std::vector<SfntInfo> sfntFaces;
    FonInfo fon;
    WideString resourceDescription;
    FontBytes registeredSfnt;  // released once the first paint is done
    HANDLE memFontHandle = nullptr;
    bool fileFontRegistered = false;
    WideString registeredPath;
    WideString tempPath;
    std::vector<HeldRegistration> heldRegistrations;  // Wine only: other pages' registrations
    std::vector<FaceRecord> faces;
    int32_t currentFace = 0;
    std::vector<uint32_t> codePoints;
    bool codePointsListed = false;  // codePoints holds the current face's list
    bool byteCharMap = false;
    // Per codePoints entry, whether the character map may draw its glyph (see
    // undrawable_glyphs.h): 0 not asked yet, 1 yes, 2 no. Emptied with the
    // font cache and whenever the list is made again.
    std::vector<uint8_t> charMapDrawable;
    bool hasLatin = true;
    int32_t charMapRasterIndex = -1;
    std::vector<TextSample> samples;
    std::vector<InfoRow> infoRows;
    std::map<int32_t, HFONT> fontCache;
    HFONT bodyFont = nullptr;
    HFONT headingFont = nullptr;
    HFONT smallFont = nullptr;
    UINT dpi = 96;
    int32_t scrollPos = 0;
    int32_t pageHeight = 0;
    int32_t layoutWidth = -1;  // client width pageHeight was measured for
    bool layoutPending = false;      // pageHeight not measured since the load
    bool layoutCompletionPosted = false;
    bool darkPalette = false;
    FontPageLayout layout;
    PagePicture picture;
    bool completionTimer = false;  // the timer that paints the rest of the view in idle time runs
    int32_t scrollBoxShown = 0;    // the position the scroll bar was last drawn at
};

// S(n): n pixels at 96 DPI scaled to the window's DPI.
inline int Scaled(const FontPageState& s, int n) { return MulDiv(n, int(s.dpi), 96); }

}  // namespace gw
