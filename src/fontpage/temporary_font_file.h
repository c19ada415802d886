// A private temporary copy of SFNT data, written where GDI is to register a
// font from a file: named by GetTempFileNameW with the prefix "gwf" in the
// temporary folder, and deleted by the code that wrote it.
#pragma once

#include "common/types.h"

namespace gw {

// Writes the data to a new temporary file; its name, or empty on failure
// (a file created before the failure is deleted again).
WideString WriteTemporaryFont(const FontBytes& data);

}  // namespace gw
