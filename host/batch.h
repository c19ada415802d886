// Many files through one plug-in in one host process: the sweep (every
// export on every file of a list, damaged files among them) and the soak
// (open, paint, close a mix of files many times). Both end with the process's
// resource counts, so that a file that leaks shows up as a difference.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "lister_plugin.h"

namespace gw::host {

// The paths of a list file: UTF-8, one path per line, empty lines skipped.
// False after a diagnostic when the file cannot be read.
bool ReadPathList(const std::wstring& listFile, std::vector<std::wstring>& paths);

// The files in the temporary folder and in the plug-in's own folder there
// ("Glyphwick") whose names match `names` (e.g. L"gwf*").
unsigned long CountTempFiles(const wchar_t* names);

// For each file: ListLoadW, paint, keys, mouse, copy, ListLoadNextW (the next
// file of the list), paint, ListCloseWindow, ListGetPreviewBitmapW. The first
// `warmUp` files run once more before the counting starts, so that what is
// made once per process is not counted. Prints "sweep-file PATH" before each
// file (a crash names it), "sweep-result ..." after it (with what the window
// shows: page, message or charset), "sweep-copied TEXT" with what a font
// page copied, and the counts.
void RunSweep(ListerPlugin& plugin, HWND lister, int showFlags, const std::vector<std::wstring>& paths,
              int warmUp);

// `cycles` rounds of open, paint (and, for a file with several faces, the
// next face), close, taking the files of the list in turn. Counts (with the
// memory figures and the temporary folder's files) are printed after
// `warmUp` cycles and at the end, and the memory figures every
// `sampleEvery`: the process's private bytes, which under Wine include what
// Wine itself keeps outside the Windows address space; the private memory
// committed in that address space; and the bytes in use in its heaps.
void RunSoak(ListerPlugin& plugin, HWND lister, int showFlags, const std::vector<std::wstring>& paths, int cycles,
             int warmUp, int sampleEvery);

}  // namespace gw::host
