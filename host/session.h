// One run of the host: the loaded plug-in, the Lister window, the plug-in
// window of the current file, and the actions carried out on them in order.
#pragma once

#include <windows.h>

#include <string>

#include "command_line.h"
#include "lister_plugin.h"
#include "lister_window.h"

namespace gw::host {

// Exit codes of the host.
enum ExitCode : int {
    kExitOk = 0,
    kExitLoadFailed = 1,     // a file was to be opened and no window came back
    kExitUsage = 2,
    kExitNoPlugin = 3,       // the DLL did not load, or COM did not start
    kExitActionFailed = 4,   // an output could not be made (PNG not written, ...)
};

class HostSession {
public:
    HostSession(const HostOptions& options, ListerPlugin& plugin);
    HostSession(const HostSession&) = delete;
    HostSession& operator=(const HostSession&) = delete;
    ~HostSession();

    // Opens the file (when one is given), runs the actions and, when asked,
    // the interactive message loop. Returns the exit code.
    int Run();

private:
    bool OpenCurrentFile();
    void RunAction(const Action& action);
    bool NeedWindow(const char* what);

    void DoKeys(const Action& action);
    void DoCommand(const Action& action);
    void DoAlterFile(const Action& action);
    void DoNext(const Action& action);
    void DoPng(const Action& action);
    void DoClipboardText();
    void DoClipboardPng(const Action& action);
    void DoThumbnail(const Action& action);
    void DoDetect();
    void DoRepeat(const Action& action);
    void DoRepeatMix(const Action& action);
    bool MixRound(const std::vector<std::wstring>& files);
    void DoMenu(const Action& action);
    void DoHeader();
    void DoBatch(const Action& action);
    // The file manager's conditions: a thumbnail thread, several windows, font memory.
    void DoConditions(const Action& action);
    bool OpenPaintClose();
    void PrintTiming(double loadMs);

    const HostOptions& options_;
    ListerPlugin& plugin_;
    ListerWindowState state_;
    HWND lister_ = nullptr;
    std::wstring currentFile_;
    bool loadFailed_ = false;
    bool actionFailed_ = false;
};

}  // namespace gw::host
