// The Wine-run tests' source of the font page's DPI. It replaces the
// plug-in's at link time (tests/win/window_dpi_stand_in.cpp), because Wine
// takes its DPI once, when a program starts: a test names a DPI here to play
// a change of it, and without one the system's value is used as usual.
#pragma once

#include <windows.h>

namespace gwtest {

// While alive, every font page window is at `dpi`.
class StandInDpi {
public:
    explicit StandInDpi(UINT dpi);
    ~StandInDpi();
    StandInDpi(const StandInDpi&) = delete;
    StandInDpi& operator=(const StandInDpi&) = delete;
};

}  // namespace gwtest
