// The host's command line: the file, the plug-in, the window, and the actions
// in the order they were given.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "key_names.h"

namespace gw::host {

enum class ActionKind {
    Keys,           // --keys LIST
    Wheel,          // --wheel [Ctrl+]N
    Mouse,          // --mouse X,Y
    Command,        // --command N[:P]
    Next,           // --next FILE
    Png,            // --png OUT
    ClipboardText,  // --clipboard-text
    ClipboardPng,   // --clipboard-png OUT
    Thumbnail,      // --thumbnail WxH OUT
    Detect,         // --detect
    Repeat,         // --repeat N
    RepeatMix,      // --repeat-mix N FILE|FILE...
    Menu,           // --menu, --menu-command ID
    Header,         // --header
    Sweep,          // --sweep LIST
    Soak,           // --soak N LIST
    Concurrent,     // --concurrent N FOLDER|LIST
    Windows,        // --windows FILE|FILE... ORDER
    FontMemory,     // --font-memory N FOLDER|LIST
    AlterFile,      // --overwrite-file SOURCE, --truncate-file, --rename-file NEW, --delete-file
    Idle,           // --idle
};

// What AlterFile does to the open file (Action::first).
enum class FileAlteration { Overwrite, Truncate, Rename, Delete };

struct Action {
    explicit Action(ActionKind k) : kind(k) {}
    ActionKind kind;
    std::vector<KeyChord> keys;  // Keys; Wheel uses keys[0] for its modifiers
    int first = 0;               // wheel delta, mouse x, command, width, repeat or soak count, menu item (-1 none)
    int second = 0;              // mouse y, command parameter, height
    std::wstring path;           // Next, Png, ClipboardPng, Thumbnail, Sweep and Soak lists, AlterFile's file
    std::vector<std::wstring> paths;  // RepeatMix, Windows
    std::vector<int> order;           // Windows: the order of closing
};

struct HostOptions {
    std::optional<std::wstring> file;
    std::optional<std::wstring> plugin;
    std::optional<std::wstring> ini;
    int width = 1000;
    int height = 700;
    int showFlags = 0;
    int detectSize = 2048;
    int watchdogSeconds = 600;
    bool interactive = false;
    bool shown = false;
    bool dpiAware = false;  // --dpi-aware: the process takes the system's resolution itself  // --shown: the window on the screen, its paints delivered, without the message loop
    bool timing = false;
    bool windowsFonts = false;
    // --help: print the usage on stdout and do nothing else.
    bool help = false;
    // --keep-session: the seconds to wait instead of anything else (0: not asked).
    int keepSessionSeconds = 0;
    bool readClipboard = false;  // the font memory mode's clipboard reader (clipboard_reader.h)
    std::vector<Action> actions;
};

// The process's arguments as the C runtime would split them (backslash and
// quote rules of CommandLineToArgvW), without the program name.
std::vector<std::wstring> SplitCommandLine(const wchar_t* commandLine);

// nullopt after a diagnostic on stderr.
std::optional<HostOptions> ParseHostOptions(const std::vector<std::wstring>& args);

// The options and key names (host/usage.txt), to stdout for --help, to
// stderr when the command line is wrong.
void PrintUsage(std::FILE* to);

}  // namespace gw::host
