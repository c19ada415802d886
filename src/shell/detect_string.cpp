#include "shell/detect_string.h"

namespace gw {

const std::string& DetectString() {
    // Built once, thread-safely, on first use.
    static const std::string text =
        R"(EXT="TTF" | EXT="OTF" | EXT="TTC" | EXT="OTC" | EXT="WOFF" | EXT="WOFF2" | EXT="FON")";
    return text;
}

}  // namespace gw
