// The process-wide retro settings and the host's INI file they live in.
// Shared by every retro window and by thumbnails; the host's UI thread is the
// only caller, so nothing is locked.
#pragma once

#include "retro/retro_settings.h"

namespace gw {

// The values every retro window lays out and paints with.
RetroSettings& CurrentRetroSettings();

// Keeps the host's INI file name (at most 259 characters).
void SetRetroIniPath(const char* path);
bool HaveRetroIniPath();

// Reads the four settings once per process, when the INI path is known.
void ReadRetroSettings();
// Writes all four settings, when the INI path is known.
void WriteRetroSettings();

}  // namespace gw
