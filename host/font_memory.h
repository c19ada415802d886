// Opening large fonts over and over in one process until it runs out of
// room: Wine keeps every memory font registration until the process ends, so
// a long session of the file manager grows by each font's size per open.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "lister_plugin.h"

namespace gw::host {

// Up to `maxOpens` opens, taking the files in turn: open, paint, copy (which
// gives a font page's message or its information), close. Prints one line
// per open (what showed, the time it took, the process's private bytes and
// used address space). Stops early once a whole round of the list (and at
// least three opens) in a row showed no page. False when an open gave no
// window.
bool RunFontMemory(ListerPlugin& plugin, HWND lister, int showFlags, const std::vector<std::wstring>& paths,
                   int maxOpens);

}  // namespace gw::host
