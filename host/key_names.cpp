/*
 * Turns key text into virtual key codes and back. ParseKeyList cuts its text at commas and gives
 * each item to ParseKeyChord, which strips the modifier prefixes and leaves the bare name to
 * VirtualKeyFromName; FormatKeyChord goes the other way through NameOfVirtualKey. Both directions
 * search kNamedKeys from the top, so its order decides which alias is printed. The 0xNN form is
 * written but not read back.
 */
#include "key_names.h"

#include <cstdio>

namespace gw::host {
namespace {

struct NamedKey {
    const char* name;
    UINT virtualKey;
};

// Names a test or a person types; the first name of a key is the one printed.
constexpr NamedKey kNamedKeys[] = {
    {"Up", VK_UP},           {"Down", VK_DOWN},         {"Left", VK_LEFT},
    {"Right", VK_RIGHT},     {"PageUp", VK_PRIOR},      {"PageDown", VK_NEXT},
    {"Home", VK_HOME},       {"End", VK_END},           {"Insert", VK_INSERT},
    {"Delete", VK_DELETE},   {"Escape", VK_ESCAPE},     {"Esc", VK_ESCAPE},
    {"Enter", VK_RETURN},    {"Tab", VK_TAB},           {"Space", VK_SPACE},
    {"Backspace", VK_BACK},  {"Add", VK_ADD},           {"Subtract", VK_SUBTRACT},
    {"Multiply", VK_MULTIPLY}, {"Divide", VK_DIVIDE},   {"OemPlus", VK_OEM_PLUS},
    {"OemMinus", VK_OEM_MINUS}, {"Ctrl", VK_CONTROL},   {"Shift", VK_SHIFT},
    {"Alt", VK_MENU},        {"Apps", VK_APPS},
};

bool EqualNoCase(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
        if (x != y) return false;
    }
    // Both must end together, or "Page" would match "PageUp".
    return i == a.size() && b[i] == '\0';
}

}  // namespace

std::optional<UINT> VirtualKeyFromName(const std::string& name) {
    if (name.size() == 1) {
        char c = name[0];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        // Letters and digits have their upper-case ASCII code as virtual key, so no table is
        // needed.
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return static_cast<UINT>(c);
    }
    if (name.size() >= 2 && (name[0] == 'F' || name[0] == 'f')) {
        int n = 0;
        for (size_t i = 1; i < name.size(); ++i) {
            if (name[i] < '0' || name[i] > '9') { n = -1; break; }
            n = n * 10 + (name[i] - '0');
            // Stops before a long run of digits can overflow n. F25 leaves 25 and fails the range
            // test below; F12 leaves 12 and gives VK_F1 + 11.
            if (n > 24) break;
        }
        if (n >= 1 && n <= 24) return static_cast<UINT>(VK_F1 + n - 1);
    }
    // The keys' own signs, as the number pad has them (the retro viewer zooms with them).
    if (name == "+") return static_cast<UINT>(VK_ADD);
    if (name == "-") return static_cast<UINT>(VK_SUBTRACT);
    if (name == "*") return static_cast<UINT>(VK_MULTIPLY);
    if (name == "/") return static_cast<UINT>(VK_DIVIDE);
    for (const NamedKey& key : kNamedKeys)
        if (EqualNoCase(name, key.name)) return key.virtualKey;
    return std::nullopt;
}

std::string NameOfVirtualKey(UINT virtualKey) {
    if ((virtualKey >= 'A' && virtualKey <= 'Z') || (virtualKey >= '0' && virtualKey <= '9'))
        return std::string(1, static_cast<char>(virtualKey));
    // Room for the longest results, "F24" and "0xFF", with their terminator.
    char text[8];
    if (virtualKey >= VK_F1 && virtualKey <= VK_F24) {
        std::snprintf(text, sizeof text, "F%u", virtualKey - VK_F1 + 1);
        return text;
    }
    for (const NamedKey& key : kNamedKeys)
        if (key.virtualKey == virtualKey) return key.name;
    std::snprintf(text, sizeof text, "0x%02X", virtualKey & 0xFFu);
    return text;
}

std::optional<KeyChord> ParseKeyChord(const std::string& text) {
    KeyChord chord;
    std::string rest = text;
    for (;;) {
        size_t plus = rest.find('+');
        // A plus sign at the start is the key itself, not a separator: "Ctrl++" sheds "Ctrl",
        // leaves "+" and ends as Ctrl with VK_ADD. "Ctrl+" leaves an empty name, which is refused.
        if (plus == std::string::npos || plus == 0) break;
        std::string prefix = rest.substr(0, plus);
        if (EqualNoCase(prefix, "Ctrl")) chord.ctrl = true;
        else if (EqualNoCase(prefix, "Shift")) chord.shift = true;
        else if (EqualNoCase(prefix, "Alt")) chord.alt = true;
        else return std::nullopt;
        rest = rest.substr(plus + 1);
    }
    std::optional<UINT> key = VirtualKeyFromName(rest);
    if (!key) return std::nullopt;
    chord.virtualKey = *key;
    return chord;
}

// Prefixes come out in this fixed order however they were typed: "alt+ctrl+a" prints as
// "Ctrl+Alt+A".
std::string FormatKeyChord(const KeyChord& chord) {
    std::string out;
    if (chord.ctrl) out += "Ctrl+";
    if (chord.shift) out += "Shift+";
    if (chord.alt) out += "Alt+";
    return out + NameOfVirtualKey(chord.virtualKey);
}

std::optional<std::vector<KeyChord>> ParseKeyList(const std::string& text, std::string& bad) {
    std::vector<KeyChord> keys;
    size_t start = 0;
    for (;;) {
        size_t comma = text.find(',', start);
        // An empty item, as in "Up,,Down" or after a trailing comma, fails in ParseKeyChord, so
        // the whole list is refused and bad is left empty.
        std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        std::optional<KeyChord> chord = ParseKeyChord(item);
        if (!chord) {
            bad = item;
            return std::nullopt;
        }
        keys.push_back(*chord);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return keys;
}

}  // namespace gw::host
