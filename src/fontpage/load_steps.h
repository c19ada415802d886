// Where the time of opening a font page goes, step by step, for the load
// benchmark. Nothing is measured unless a recorder is installed; the plug-in
// never installs one, so a mark costs one test of a null pointer.
#pragma once

#include <array>
#include <cstddef>
#include <iterator>

namespace gw {

enum class LoadStep {
    Read,            // reading the file (and releasing its bytes)
    RedirectPass,    // the retro modules' redirect slots
    RetroAttempt,    // the retro modules' loads, and the charset window when one accepts
    Window,          // creating the font page window, up to its WM_CREATE
    InterfaceFonts,  // DPI and the three interface fonts
    Unpack,          // WOFF/WOFF2 to SFNT
    Metadata,        // SFNT tables of every face, or the FNT resources and GDI's description
    Registration,    // AddFontMemResourceEx / AddFontResourceExW, and the file fallback
    Enumeration,     // the faces of the system before and after registration
    Grouping,        // enumeration entries into faces
    LatinTest,       // whether the first face has Latin letters (and, for one without, its character list;
                     // otherwise the list waits for the first paint that reaches the character map)
    SamplesAndRows,  // text samples and information rows
    Count
};
// The page's layout is no step of the load: it waits for the first paint.

inline constexpr const char* kLoadStepNames[] = {
    "read", "redirect pass", "retro load attempt", "window creation", "interface fonts", "unpack", "metadata", "registration", "enumeration",
    "face grouping", "Latin test", "samples, info rows",
};
static_assert(std::size(kLoadStepNames) == std::size_t(LoadStep::Count));

// Milliseconds spent in each step.
using LoadStepTimes = std::array<double, std::size_t(LoadStep::Count)>;

// Installs (or, with null, removes) the times that the following loads add to.
void RecordLoadSteps(LoadStepTimes* times);
// Starts the clock of a load (ListLoadW; a font page created on its own
// starts it at WM_CREATE).
void BeginLoadSteps();
// Adds the time since the previous mark (or the beginning) to `finished`:
// each mark names the step that has just ended.
void MarkLoadStep(LoadStep finished);

}  // namespace gw
