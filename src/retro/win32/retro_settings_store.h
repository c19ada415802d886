// The process-wide retro settings and the host's INI file they live in.
// Shared by every retro window (the host's UI thread) and by thumbnails,
// which the file manager makes on a thread of its own. Nothing is locked:
// each value is a lone atomic, so a thumbnail sees a value from before or
// after a concurrent change, never a torn one.
#pragma once

#include <atomic>
#include <cstdint>

#include "retro/retro_settings.h"

namespace gw {

struct SharedRetroSettings {
    std::atomic<int32_t> zoom{0};
    std::atomic<int32_t> stickyMode{-1};
    std::atomic<bool> inverse{false};
    std::atomic<bool> grid{true};
};

// The values as they are now, each one read once.
RetroSettings CurrentRetroSettings();
// For the retro window's changes; every store is a single atomic write.
SharedRetroSettings& WritableRetroSettings();
// All four at once (each its own atomic write).
void SetRetroSettings(const RetroSettings& settings);

// Keeps the host's INI file name (at most 259 characters). The host passes
// it once, before it opens a window or asks for a thumbnail.
void SetRetroIniPath(const char* path);
bool HaveRetroIniPath();

// Reads the four settings once per process, when the INI path is known.
void ReadRetroSettings();
// Writes all four settings, when the INI path is known.
void WriteRetroSettings();

}  // namespace gw
