/*
 * Keeps one process-wide list of open pages and, when a page leaves, moves its registrations and
 * temporary file to the first remaining page that shares a face with it. The list holds plain
 * pointers, so a page must leave before its state is destroyed. One mutex is held through
 * enrolling and through the whole handover.
 */
#include "fontpage/registration_handover.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace gw {
namespace {

struct OpenPages {
    std::mutex lock;  // the host may run windows on more than one thread
    std::vector<FontPageState*> pages;
};

OpenPages& TheOpenPages() {
    static OpenPages open;
    return open;
}

bool ShareAFace(const FontPageState& a, const FontPageState& b) {
    for (const FaceRecord& x : a.faces)
        for (const FaceRecord& y : b.faces)
            if (x.kind == y.kind && x.name == y.name && x.family == y.family) return true;
    return false;
}

}  // namespace

void EnrolOpenPage(FontPageState& state) {
    OpenPages& open = TheOpenPages();
    std::lock_guard<std::mutex> guard(open.lock);
    // Listed once even if enrolled twice, so the single erase on leaving removes it completely.
    if (std::find(open.pages.begin(), open.pages.end(), &state) == open.pages.end()) open.pages.push_back(&state);
}

void LeaveOpenPages(FontPageState& state) {
    OpenPages& open = TheOpenPages();
    std::lock_guard<std::mutex> guard(open.lock);
    auto self = std::find(open.pages.begin(), open.pages.end(), &state);
    if (self == open.pages.end()) return;
    // Erased before the search, or the page would match itself as its own heir.
    open.pages.erase(self);
    auto heir = std::find_if(open.pages.begin(), open.pages.end(),
                             [&](const FontPageState* other) { return ShareAFace(state, *other); });
    if (heir == open.pages.end()) return;
    std::vector<HeldRegistration>& held = (*heir)->heldRegistrations;
    try {
        // With 2 entries held there and 3 here this reserves 6, so no push_back below has to
        // allocate.
        held.reserve(held.size() + 1 + state.heldRegistrations.size());
    } catch (...) {
        return;  // out of memory: the caller releases them
    }
    // Moves only from here on: nothing throws half-way.
    HeldRegistration own;
    if (state.fileFontRegistered) own.registeredPath = std::move(state.registeredPath);
    own.tempPath = std::move(state.tempPath);
    // An entry with neither path has nothing to release and is not added.
    if (!own.registeredPath.empty() || !own.tempPath.empty()) held.push_back(std::move(own));
    for (HeldRegistration& r : state.heldRegistrations) held.push_back(std::move(r));
    state.fileFontRegistered = false;
    state.registeredPath.clear();
    state.tempPath.clear();
    state.heldRegistrations.clear();
}

}  // namespace gw
