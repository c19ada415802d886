#include "fontpage/interface_fonts.h"

#include <array>

#include "win32/gdi_holders.h"
#include "win32/platform_quirks.h"

namespace gw {
namespace {

constexpr wchar_t kInterfaceFace[] = L"Segoe UI";

HFONT CreateNamedFont(const wchar_t* face, int height, int weight) {
    return CreateFontW(-height, 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, FF_SWISS | DEFAULT_PITCH, face);
}

using FaceName = std::array<wchar_t, LF_FACESIZE>;

// Wine (8 and 10) has no "Segoe UI" and maps the name, each time a font is realised, to
// the closest face it knows: DejaVu Sans on a plain Debian system, but a font
// the page has registered privately as "Arial" or "Bitstream Vera Sans" wins
// from then on (and Wine keeps memory registrations for the life of the
// process), so the page's own text would be drawn in the shown font, with
// boxes for what it lacks. The name is
// therefore resolved once, when the first page creates its interface fonts
// and before it registers anything, to the face Wine picks then, and that
// face is asked for by name ever after. Windows has "Segoe UI" itself and
// asks for it by that name.
const FaceName& ResolvedInterfaceFace() {
    static const FaceName face = [] {
        FaceName name{};
        for (size_t i = 0; kInterfaceFace[i] != 0; ++i) name[i] = kInterfaceFace[i];
        if (!RunningUnderWine()) return name;
        WindowDC screen(nullptr);
        GdiObject<HFONT> probe(CreateNamedFont(kInterfaceFace, 13, FW_NORMAL));
        if (!screen.get() || !probe) return name;
        SelectedObject selected(screen.get(), probe.get());
        FaceName resolved{};
        if (GetTextFaceW(screen.get(), int(resolved.size()), resolved.data()) > 0 && resolved[0] != 0) {
            resolved.back() = 0;
            return resolved;
        }
        return name;
    }();
    return face;
}

}  // namespace

HFONT CreateInterfaceFont(int height, int weight) {
    return CreateNamedFont(ResolvedInterfaceFace().data(), height, weight);
}

}  // namespace gw
