// The texts of the charset page: the status line, the help or hover line
// under it, and the set headings. Portable, so that their rules are tested
// without a window.
#pragma once

#include <cstdint>

#include "common/types.h"
#include "retro/retro_format.h"

namespace gw {

// The longest status line drawn (the window formats it into 512 characters).
inline constexpr size_t kStatusLineMax = 511;
// The longest set heading drawn.
inline constexpr size_t kHeadingMax = 511;

// Shown in the second header line while no glyph is under the mouse.
extern const char16_t kRetroHelpText[];

// The mode's name when the module has two or more modes, else the module's.
WideString ModeText(const RetroDocument& doc, int32_t mode);

// "Nx" for a fixed zoom, "Nx fit" when the Zoom setting is 0.
WideString ZoomText(int32_t zoomSetting, int32_t zoom);

// File name, size, format and, for a document with characters, the count,
// mode and zoom. A display name too long for the line is shortened with an
// ellipsis so that the rest stays readable.
WideString StatusLine(const RetroDocument& doc, const WideString& displayName, int32_t mode, int32_t zoomSetting,
                      int32_t zoom);

// The module's description of the hovered glyph, or the help text when no
// glyph is hovered.
WideString SecondHeaderLine(const RetroDocument& doc, int32_t hoverIndex);

// The set's label, or "Set N  (chars A–B)" when the module gave none.
WideString SetHeading(const RetroDocument& doc, size_t setIndex);

}  // namespace gw
