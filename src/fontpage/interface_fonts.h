// The fonts the page writes its own text in (information rows, headings,
// labels): "Segoe UI", never the font being shown.
#pragma once

#include <windows.h>

namespace gw {

// A "Segoe UI" font of `height` pixels (character height) and `weight`.
HFONT CreateInterfaceFont(int height, int weight);

}  // namespace gw
