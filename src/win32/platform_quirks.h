// Which platform the plug-in runs on, asked once per process. Every
// workaround for a fault of one platform asks here before it runs, so that
// Windows takes the documented path and only the platform that shows the
// fault pays for avoiding it.
#pragma once

namespace gw {

// True under Wine (any version): ntdll exports wine_get_version there and
// nowhere on Windows.
bool RunningUnderWine();

}  // namespace gw
