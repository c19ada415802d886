// What ListLoadW does with a file: the redirect pass, the retro load attempt
// and the font page fall-back, over one read of the file.
#pragma once

#include <windows.h>

#include "common/types.h"
#include "shell/module_state.h"

namespace gw {

// Opens `path` as a child of `parent` in the viewer that takes it; null when
// no window can be made. Registers the window classes for `module.instance`
// on first use.
HWND OpenFileInViewer(ModuleState& module, HWND parent, const WideString& path, int showFlags);

}  // namespace gw
