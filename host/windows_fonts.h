// The Windows font mode: the plug-in's font registration and enumeration
// calls behave as Windows documents them, not as Wine 8 does.
//
// - A face registered from memory (AddFontMemResourceEx) is usable for
//   drawing but never enumerated. Wine lists it.
// - A face registered from a file (AddFontResourceExW) is enumerated while at
//   least one registration of it is in force, however often it was
//   registered before. Wine drops a second registration of a face it already
//   has (from memory or from a file), and removes the face with the first
//   removal.
// - Removal takes effect: a removed face disappears from the enumeration.
//   Wine 8's RemoveFontMemResourceEx does nothing.
//
// It works by patching a module's import address table: the calls of that
// module go through this file, which makes the real calls and keeps the
// books. Faces are told apart by what the enumeration reports of them (face
// name, full name, style, weight, italic); which faces a registration brought
// is seen by enumerating around the real call (the whole list and, by name,
// the families the data's name tables give), and the faces a registration
// holds are those it brought plus those of its data's full names that
// registrations made here brought before.
#pragma once

#include <windows.h>

namespace gw::host {

struct WindowsFontCounts {
    long memoryAdds = 0;     // AddFontMemResourceEx calls
    long memoryRemoves = 0;  // RemoveFontMemResourceEx calls
    long fileAdds = 0;       // AddFontResourceExW calls (for SFNT data: the file fallback)
    long fileRemoves = 0;    // RemoveFontResourceExW calls
    long hiddenEntries = 0;  // enumeration entries left out
    double ownMs = 0;        // time spent in this file's own bookkeeping (enumerations around registrations among it)
};

// Patches `module`'s imports of AddFontMemResourceEx, RemoveFontMemResourceEx,
// AddFontResourceExW, RemoveFontResourceExW and EnumFontFamiliesExW. Several
// modules may be patched; they share one set of books. False when the module
// imports none of them.
bool InstallWindowsFonts(HMODULE module);

WindowsFontCounts WindowsFontCountsNow();
// True once a module was patched.
bool WindowsFontsInstalled();

}  // namespace gw::host
