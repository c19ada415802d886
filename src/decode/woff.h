// WOFF 1.0 to SFNT.
#pragma once

#include "common/types.h"

namespace gw {

// Rebuilds the SFNT font wrapped in a WOFF 1.0 file. On failure returns false
// with one of the five WOFF messages in `message`.
bool UnpackWoff(const FontBytes& input, FontBytes& output, WideString& message);

}  // namespace gw
