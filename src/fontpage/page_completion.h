// Painting the rest of the view in idle time, after a scroll step that
// painted only what fitted in its time. A window timer does it: timer
// messages come after input and paints, so the next key and the step's own
// paint always go first (a posted message would come before the input).
#pragma once

#include "fontpage/font_page_state.h"

namespace gw {

inline constexpr UINT_PTR kPageCompletionTimer = 1;

// Starts the timer unless it runs; false if it cannot be started.
bool StartPageCompletion(FontPageState& state);
void StopPageCompletion(FontPageState& state);
// WM_TIMER kPageCompletionTimer: paints bands until the view is complete,
// input waits or the tick's time is used, and shows what it painted; ends
// the timer once the view is complete.
void OnPageCompletionTimer(FontPageState& state);

}  // namespace gw
