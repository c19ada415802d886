// Thumbnails on a second thread while the UI thread works windows, as the
// file manager does when it fills its thumbnail view with a Lister open.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "lister_plugin.h"

namespace gw::host {

// Makes each file's thumbnail alone first (the reference), then runs two
// threads, each for at least `rounds` rounds and on until the other has made
// its own: a worker makes every thumbnail again and compares its pixels with
// the reference, while this thread opens every file, pages, zooms, copies and
// closes. A watchdog ends the process with a "concurrent-hung" fact when the two have
// not finished after `watchdogSeconds`. Prints the resource counts before and
// after; false when a thumbnail differed or a window did not open.
bool RunConcurrentThumbnails(ListerPlugin& plugin, HWND lister, int showFlags, const std::vector<std::wstring>& paths,
                             int rounds, int watchdogSeconds);

}  // namespace gw::host
