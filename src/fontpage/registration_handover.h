// Wine drops a registration of a face it already has, from whichever file:
// a second page of the same font (open at once, or the same face in another
// file) shows the face the first page's registration brought. Wine removes
// a file registration's faces when it is removed, so the first page's close
// would take the second page's faces away. A closing page therefore hands
// its file registrations to an open page that shows one of its faces; they
// go with the last such page.
#pragma once

#include "fontpage/font_page_state.h"

namespace gw {

// Lists the page among the open pages that may take over registrations
// (once its faces are known).
void EnrolOpenPage(FontPageState& state);

// Takes the page off the list. When another listed page shows a face of this
// one, this page's file registration and temporary file, and those it held
// for others, become that page's and are cleared here; otherwise they stay
// for the caller to release.
void LeaveOpenPages(FontPageState& state);

}  // namespace gw
