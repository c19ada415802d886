#include "shell/detect_string.h"

#include "retro/module_registry.h"

namespace gw {

const std::string& DetectString() {
    // Built once, thread-safely, on first use.
    static const std::string text =
        std::string(R"(EXT="TTF" | EXT="OTF" | EXT="TTC" | EXT="OTC" | EXT="WOFF" | EXT="WOFF2" | EXT="FON")") +
        " | " + BuildModuleDetectPart();
    return text;
}

}  // namespace gw
