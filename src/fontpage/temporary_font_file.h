// Private temporary copies of SFNT data, written where GDI is to register a
// font from a file, and deleted by the code that wrote them.
#pragma once

#include <cstdint>

#include "common/types.h"

namespace gw {

// The file fallback's copy: GetTempFileNameW(temporary folder, "gwf"). Its
// name, or empty on failure (a file created before the failure is deleted).
WideString WriteTemporaryFont(const FontBytes& data);

// The copy Wine registers in place of every page's memory font:
// "gwfNNNN.tmp" in the temporary folder's "Glyphwick" folder (made when
// missing), or in the temporary folder itself when that cannot be made.
WideString WriteFontCopyForWine(const FontBytes& data);

// The copy as WriteFontCopyForWine makes it, in `folder` (ending in a
// backslash), the names tried from `firstNumber` on (NNNN its four hex
// digits): a name that exists is never opened, whoever made it.
WideString WriteTemporaryFontIn(const wchar_t* folder, uint16_t firstNumber, const FontBytes& data);

}  // namespace gw
