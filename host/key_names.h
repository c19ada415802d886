// Key names shared by the --keys option and the "forwarded KEY" lines:
// Up, PageDown, Escape, Add (also "+"), OemPlus, letters, digits, ... with
// Ctrl+, Shift+ and Alt+ prefixes. host/usage.txt lists them for --help.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace gw::host {

struct KeyChord {
    UINT virtualKey = 0;
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
};

// A bare key name (no prefixes), case-insensitive.
std::optional<UINT> VirtualKeyFromName(const std::string& name);
// The name of a virtual key; keys without a name print as 0xNN.
std::string NameOfVirtualKey(UINT virtualKey);

// "Ctrl+Shift+A" and the like.
std::optional<KeyChord> ParseKeyChord(const std::string& text);
std::string FormatKeyChord(const KeyChord& chord);
// "Up,Ctrl+C,Escape"; nullopt names the first bad item in `bad`.
std::optional<std::vector<KeyChord>> ParseKeyList(const std::string& text, std::string& bad);

}  // namespace gw::host
