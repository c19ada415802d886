// Process-wide state of the plug-in module, set by the host's calls.
#pragma once

#include <windows.h>

namespace gw {

struct ModuleState {
    HINSTANCE instance = nullptr;
    bool fontPageClassRegistered = false;
    bool retroClassRegistered = false;
};

ModuleState& Module();

}  // namespace gw
