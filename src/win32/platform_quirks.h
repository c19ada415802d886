// Which platform the plug-in runs on, asked once per process. Every
// workaround for a fault of one platform asks here before it runs, so that
// Windows takes the documented path and only the platform that shows the
// fault pays for avoiding it.
#pragma once

namespace gw {

// True under Wine (any version): ntdll exports wine_get_version there and
// nowhere on Windows.
bool RunningUnderWine();

// True where this DLL's memory font registrations are Wine's own: under Wine,
// with the RemoveFontMemResourceEx this DLL imports lying in Wine's gdi32,
// which keeps the memory of a removed registration until the process ends.
// Narrower than RunningUnderWine: a program that stands in for GDI's font
// registration (giving the plug-in Windows' semantics on Wine) decides that
// question, while the faults of Wine's text drawing stay Wine's.
bool WineKeepsRemovedMemoryFonts();

// True under Wine 10 and later. Wine 10.0 (Debian trixie) freezes a process
// that has registered and removed some hundreds of font files one after
// another (Wine 8.0 does not): 440 to 840 pages of the real-font test set,
// each registered from a temporary copy, then WenQuanYi Zen Hei's collection
// never returns. Memory registrations do not show it.
bool WineFreezesAfterManyFileRegistrations();

}  // namespace gw
