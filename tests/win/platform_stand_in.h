// The Wine-run tests' answer to which platform runs the plug-in. It replaces
// the plug-in's (src/win32/running_under_wine.cpp) at link time, so that a test
// can play Windows under Wine and see that a workaround for a Wine fault
// stays out of Windows' way; without a stand-in alive it answers as the
// plug-in does.
#pragma once

namespace gwtest {

// While alive, gw::RunningUnderWine answers `wine`.
class StandInPlatform {
public:
    explicit StandInPlatform(bool wine);
    ~StandInPlatform();
    StandInPlatform(const StandInPlatform&) = delete;
    StandInPlatform& operator=(const StandInPlatform&) = delete;
};

}  // namespace gwtest
