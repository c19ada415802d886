// WOFF2 to SFNT, through the woff2 library's decoder.
#pragma once

#include "common/types.h"

namespace gw {

bool UnpackWoff2(const FontBytes& input, FontBytes& output, WideString& message);

}  // namespace gw
