// The detect string the host evaluates to decide whether to offer a file.
#pragma once

#include <string>

namespace gw {

// The fixed font-file part, " | ", then the format modules' pieces.
const std::string& DetectString();

}  // namespace gw
