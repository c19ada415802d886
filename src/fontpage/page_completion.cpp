#include "fontpage/page_completion.h"

#include "fontpage/page_input.h"
#include "fontpage/page_picture.h"

namespace gw {
namespace {

// A tick paints at most this long (and no further band once input waits),
// leaving the thread free between ticks.
constexpr double kTickPaintMs = 8.0;

}  // namespace

bool StartPageCompletion(FontPageState& s) {
    if (!s.completionTimer) s.completionTimer = SetTimer(s.hwnd, kPageCompletionTimer, USER_TIMER_MINIMUM, nullptr) != 0;
    return s.completionTimer;
}

void StopPageCompletion(FontPageState& s) {
    if (s.completionTimer) KillTimer(s.hwnd, kPageCompletionTimer);
    s.completionTimer = false;
}

void OnPageCompletionTimer(FontPageState& s) {
    RECT client{};
    GetClientRect(s.hwnd, &client);
    // A change that paints the picture whole (palette, face, size, ...) has
    // taken over, or nothing is left to paint.
    if (!PictureFits(s, client.right - client.left, client.bottom - client.top) || PagePictureComplete(s)) {
        StopPageCompletion(s);
        ShowScrollBox(s);
        return;
    }
    const PaintDeadline deadline = PaintDeadline::After(kTickPaintMs, true);
    if (deadline.Passed()) return;  // input waits: it goes first, the timer comes again
    // The scroll box the steps left where it was comes first.
    ShowScrollBox(s);
    const PaintedRows painted = AdvancePagePicture(s, deadline);
    if (!s.picture.current) {
        // The page could not be laid out: the next paint tries it whole.
        StopPageCompletion(s);
        InvalidateRect(s.hwnd, nullptr, FALSE);
        return;
    }
    // Shown at once, so that no paint waits when the next key comes (a step
    // onto a window with a pending paint repaints it whole).
    InvalidatePaintedRows(s, painted);
    UpdateWindow(s.hwnd);
    if (PagePictureComplete(s)) StopPageCompletion(s);
}

}  // namespace gw
