// Registration of a font from a private temporary copy of its SFNT data,
// for where memory registrations are never given back (Wine keeps a removed
// one's whole size until the process ends; one removed from a file goes).
// The copy, never the user's file: Wine maps a registered file, so a font
// saved over or truncated while its page is open would change what Wine's
// font engine reads.
#pragma once

#include "fontpage/font_page_state.h"

namespace gw {

// True when GDI took the copy: fileFontRegistered is set and registeredPath
// and tempPath name it. Otherwise the copy is deleted again and the state is
// as before.
bool RegisterTemporaryCopy(FontPageState& state, const FontBytes& data);

}  // namespace gw
