// Several Lister windows open at once in one host, as the file manager keeps
// one per quick-view: each with its own plug-in window, worked one at a time.
#pragma once

#include <string>
#include <vector>

#include "lister_plugin.h"

namespace gw::host {

struct SeveralWindowsRun {
    std::vector<std::wstring> files;  // one Lister window each; the last one is also loaded next into window 1
    std::vector<int> closeOrder;      // indexes into the windows, every one once
    std::wstring ini;                 // the INI file the settings go to (read back after each step)
    int width = 0, height = 0, showFlags = 0;
};

// Opens every file but the last in a Lister window of its own, then steps:
// input to window 0 (keys, mouse), inverse and a zoom in window 0, the
// remembered mode in window 1, ListLoadNextW (the last file) on window 1, a
// window opened afterwards; after each step it prints, for every open window,
// a digest of its pixels and its status line, and the settings in the INI.
// Closes the windows in the given order. The whole scenario runs once
// unreported first; the resource counts are printed before and after the
// reported one. False when a window did not open.
bool RunSeveralWindows(ListerPlugin& plugin, const SeveralWindowsRun& run);

}  // namespace gw::host
