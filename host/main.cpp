// glyphwick-host: loads a Lister plug-in like the file manager, opens a file
// in it and carries out the actions of the command line (see PrintUsage).
#include <windows.h>

#include <objbase.h>

#include "clipboard_reader.h"
#include "command_line.h"
#include "facts.h"
#include "lister_plugin.h"
#include "session.h"
#include "windows_fonts.h"

using namespace gw::host;

int main() {
    std::optional<HostOptions> options = ParseHostOptions(SplitCommandLine(GetCommandLineW()));
    if (!options) return kExitUsage;
    if (options->help) {
        PrintUsage(stdout);
        return 0;
    }
    if (options->readClipboard) return ServeClipboardReads();
    // Wine ends a prefix's session processes (services, the desktop's
    // explorer, the device manager) with its last program and starts them
    // again with the next, which costs every run of the host a second. The
    // test runners keep one of these waiting in each prefix they use. It
    // asks for the desktop window, so that Wine starts the desktop's process
    // now, from this process and with its standard handles, not later from a
    // test's run, whose output pipe that long-lived process would hold open.
    if (options->keepSessionSeconds > 0) {
        GetDesktopWindow();
        Sleep(static_cast<DWORD>(options->keepSessionSeconds) * 1000);
        return 0;
    }

    // WIC needs COM; a single-threaded apartment like the file manager's UI thread.
    HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (FAILED(com)) {
        Diagnostic("CoInitializeEx failed (0x%08lx)", static_cast<unsigned long>(com));
        return kExitNoPlugin;
    }
    int code = kExitNoPlugin;
    {
        ListerPlugin plugin;
        if (plugin.Load(options->plugin ? FullPath(*options->plugin) : DefaultPluginPath())) {
            if (options->windowsFonts && !InstallWindowsFonts(plugin.Module())) {
                Diagnostic("--windows-fonts: the plug-in imports none of the font registration calls");
                code = kExitUsage;
            } else {
                if (options->ini) plugin.SetDefaultParams(FullPath(*options->ini));
                {
                    HostSession session(*options, plugin);
                    code = session.Run();
                }
                if (options->windowsFonts) {
                    WindowsFontCounts c = WindowsFontCountsNow();
                    Fact("windows-fonts memory-adds=%ld memory-removes=%ld file-adds=%ld file-removes=%ld hidden=%ld",
                         c.memoryAdds, c.memoryRemoves, c.fileAdds, c.fileRemoves, c.hiddenEntries);
                }
            }
        }
    }
    CoUninitialize();
    return code;
}
