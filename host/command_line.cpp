/*
 * Turns a raw command line into arguments, and the arguments into a HostOptions. SplitCommandLine
 * drops the program name and resolves quotes and backslashes. ParseHostOptions then walks the
 * arguments once from left to right: settings go into fields, while things to do are appended as
 * Action entries and so keep the order in which they were typed. The first error ends the parse
 * with a diagnostic and no options. Rules that involve several options are checked after the walk,
 * when their order no longer matters.
 */
#include "command_line.h"

#include <climits>
#include <cstdio>

#include "facts.h"

namespace gw::host {

// Cuts the line at blanks outside quotes and returns the arguments without the program name. A
// null line gives no arguments.
std::vector<std::wstring> SplitCommandLine(const wchar_t* line) {
    std::vector<std::wstring> args;
    if (!line) return args;
    const wchar_t* p = line;
    // The program name ends at the next space, or at the closing quote; no
    // backslash escapes apply to it.
    if (*p == L'"') {
        ++p;
        while (*p && *p != L'"') ++p;
        // Steps over the closing quote. If it is missing, the scan has stopped at the terminator
        // and must not go past it.
        if (*p) ++p;
    } else {
        while (*p && *p != L' ' && *p != L'\t') ++p;
    }
    for (;;) {
        while (*p == L' ' || *p == L'\t') ++p;
        if (!*p) break;
        std::wstring arg;
        bool quoted = false;
        // Inside quotes a blank is part of the argument. A quote that is never closed makes the
        // argument run to the end of the line.
        while (*p && (quoted || (*p != L' ' && *p != L'\t'))) {
            if (*p == L'\\') {
                // Backslashes are special only in front of a quote, so C:\dir\x stays as it is.
                // Before a quote each pair gives one backslash, and an odd one left over makes the
                // quote literal: three and a quote give one backslash and a quote character. After
                // an even number the quote is left in place for the next pass, which treats it as
                // opening or closing.
                size_t slashes = 0;
                while (*p == L'\\') { ++slashes; ++p; }
                if (*p == L'"') {
                    arg.append(slashes / 2, L'\\');
                    if (slashes % 2) { arg += L'"'; ++p; }
                } else {
                    arg.append(slashes, L'\\');
                }
            } else if (*p == L'"') {
                ++p;
                // The pair adds one quote character and leaves the quoted state on, so "a""b c" is
                // the single argument a"b c.
                if (quoted && *p == L'"') { arg += L'"'; ++p; }  // "" inside quotes
                else quoted = !quoted;
            } else {
                arg += *p++;
            }
        }
        // Pushed even when empty: a pair of quotes standing alone is an argument of no characters.
        args.push_back(arg);
    }
    return args;
}

namespace {

// Accepts decimal digits with an optional sign and nothing else, not even a blank. The limits that
// callers pass lie within int, so the cast at the end loses nothing.
std::optional<int> ParseInt(const std::string& text, long long low, long long high) {
    // At most 12 characters keep the sum below 10^12, so the long long can't overflow before the
    // range is checked.
    if (text.empty() || text.size() > 12) return std::nullopt;
    size_t i = 0;
    bool negative = false;
    if (text[0] == '-' || text[0] == '+') {
        negative = text[0] == '-';
        i = 1;
    }
    // A sign without digits is not a number.
    if (i == text.size()) return std::nullopt;
    long long value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    if (negative) value = -value;
    if (value < low || value > high) return std::nullopt;
    return static_cast<int>(value);
}

// "AxB" with the separator given; both parts within [low, high].
bool ParsePair(const std::string& text, char separator, long long low, long long high, int& a, int& b) {
    // Splits at the first separator. A second one ends up in the right-hand part, where ParseInt
    // refuses it: 800x600x2 fails on "600x2".
    size_t at = text.find(separator);
    if (at == std::string::npos) return false;
    std::optional<int> x = ParseInt(text.substr(0, at), low, high);
    std::optional<int> y = ParseInt(text.substr(at + 1), low, high);
    if (!x || !y) return false;
    // Written only when both halves are good, so a failed call leaves the caller's values alone.
    a = *x;
    b = *y;
    return true;
}

// The largest width or height that --size and --thumbnail accept, in the same units as the option.
constexpr int kMaxSide = 16384;

// "A|B|C" into its non-empty parts.
std::vector<std::wstring> SplitBars(const std::wstring& text) {
    std::vector<std::wstring> parts;
    size_t start = 0;
    // The last part has no bar after it, so the end of the text serves as one; start then becomes
    // size + 1 and the loop ends. "A||B|" gives A and B, since parts of no length are skipped.
    while (start <= text.size()) {
        size_t bar = text.find(L'|', start);
        if (bar == std::wstring::npos) bar = text.size();
        if (bar > start) parts.push_back(text.substr(start, bar - start));
        start = bar + 1;
    }
    return parts;
}

}  // namespace

namespace {
// The included file has to consist of string literals, which the compiler joins into this one
// array.
constexpr char kUsage[] =
#include "host_usage.inc"
    ;
}  // namespace

void PrintUsage(std::FILE* to) {
    std::fputs("usage: glyphwick-host [FILE] [options]\n\n", to);
    std::fputs(kUsage, to);
}

// A setting given twice keeps its last value, while an action given twice is done twice. Nothing
// is opened or run here; paths are stored as typed.
std::optional<HostOptions> ParseHostOptions(const std::vector<std::wstring>& args) {
    HostOptions options;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::wstring& arg = args[i];
        // The UTF-8 form serves for comparing and for messages. Paths are taken from the wide
        // text, so they do not pass through a conversion.
        std::string name = ToUtf8(arg);
        // Options that take a value read it here; a missing value is an error.
        auto value = [&](std::wstring& out) -> bool {
            if (i + 1 >= args.size()) {
                Diagnostic("%s needs a value", name.c_str());
                return false;
            }
            // Moves the loop's own index, so the value is not looked at again as an option. It is
            // taken whatever it looks like: in "--ini --shown" the second word is the value.
            out = args[++i];
            return true;
        };
        auto bad = [&](const std::wstring& text) {
            Diagnostic("bad value for %s: %s", name.c_str(), ToUtf8(text).c_str());
            // Returning nullopt lets a branch report the value and end the parse in one statement.
            return std::nullopt;
        };
        std::wstring text;
        if (name == "--help" || name == "-h") {
            // Starts from fresh options, so nothing given before --help has an effect, and what
            // follows it is not read. An error further left has already ended the parse.
            HostOptions help;
            help.help = true;
            return help;
        } else if (name == "--plugin") {
            if (!value(text)) return std::nullopt;
            options.plugin = text;
        } else if (name == "--ini") {
            if (!value(text)) return std::nullopt;
            options.ini = text;
        } else if (name == "--size") {
            if (!value(text)) return std::nullopt;
            if (!ParsePair(ToUtf8(text), 'x', 1, kMaxSide, options.width, options.height)) return bad(text);
        } else if (name == "--flags") {
            if (!value(text)) return std::nullopt;
            // The full range of int is let through, negative numbers included.
            std::optional<int> flags = ParseInt(ToUtf8(text), INT_MIN, INT_MAX);
            if (!flags) return bad(text);
            options.showFlags = *flags;
        } else if (name == "--detect-size") {
            if (!value(text)) return std::nullopt;
            std::optional<int> size = ParseInt(ToUtf8(text), 0, 65536);
            if (!size) return bad(text);
            options.detectSize = *size;
        } else if (name == "--interactive") {
            options.interactive = true;
        } else if (name == "--shown") {
            options.shown = true;
        } else if (name == "--dpi-aware") {
            options.dpiAware = true;
        } else if (name == "--timing") {
            options.timing = true;
        } else if (name == "--keep-session") {
            if (!value(text)) return std::nullopt;
            // Zero is refused because the check after the loop takes a value above zero to mean
            // that the option was given.
            std::optional<int> seconds = ParseInt(ToUtf8(text), 1, 86400);
            if (!seconds) return bad(text);
            options.keepSessionSeconds = *seconds;
        } else if (name == "--read-clipboard") {
            options.readClipboard = true;
        } else if (name == "--windows-fonts") {
            options.windowsFonts = true;
        } else if (name == "--keys") {
            if (!value(text)) return std::nullopt;
            std::string badKey;
            std::optional<std::vector<KeyChord>> keys = ParseKeyList(ToUtf8(text), badKey);
            if (!keys) {
                Diagnostic("unknown key: %s (--help lists the key names)", badKey.c_str());
                return std::nullopt;
            }
            // The entire list becomes one action, with its keys in the order given.
            Action action(ActionKind::Keys);
            action.keys = *keys;
            options.actions.push_back(action);
        } else if (name == "--wheel") {
            if (!value(text)) return std::nullopt;
            std::string spec = ToUtf8(text);
            // Only the Ctrl state of this chord is used; it travels in the action's key list.
            // "Ctrl+-120" sets it, drops the five characters of the prefix and leaves -120 as the
            // delta.
            KeyChord modifiers;
            if (spec.rfind("Ctrl+", 0) == 0 || spec.rfind("ctrl+", 0) == 0) {
                modifiers.ctrl = true;
                spec = spec.substr(5);
            }
            std::optional<int> delta = ParseInt(spec, -32768, 32767);
            if (!delta) return bad(text);
            Action action(ActionKind::Wheel);
            action.keys = {modifiers};
            action.first = *delta;
            options.actions.push_back(action);
        } else if (name == "--mouse") {
            if (!value(text)) return std::nullopt;
            Action action(ActionKind::Mouse);
            // Coordinates may be negative, within the signed 16-bit range.
            if (!ParsePair(ToUtf8(text), ',', -32768, 32767, action.first, action.second)) return bad(text);
            options.actions.push_back(action);
        } else if (name == "--command") {
            if (!value(text)) return std::nullopt;
            std::string spec = ToUtf8(text);
            Action action(ActionKind::Command);
            size_t colon = spec.find(':');
            // "2:128" gives command 2 with parameter 128, and "2" alone gives parameter 0, as
            // substr with npos takes the whole text. "2:" is an error, because an empty parameter
            // is not a number.
            std::optional<int> command = ParseInt(spec.substr(0, colon), INT_MIN, INT_MAX);
            std::optional<int> parameter =
                colon == std::string::npos ? std::optional<int>(0) : ParseInt(spec.substr(colon + 1), INT_MIN, INT_MAX);
            if (!command || !parameter) return bad(text);
            action.first = *command;
            action.second = *parameter;
            options.actions.push_back(action);
        } else if (name == "--next" || name == "--png" || name == "--clipboard-png") {
            if (!value(text)) return std::nullopt;
            Action action(name == "--next"  ? ActionKind::Next
                          : name == "--png" ? ActionKind::Png
                                            : ActionKind::ClipboardPng);
            action.path = text;
            options.actions.push_back(action);
        } else if (name == "--clipboard-text") {
            options.actions.push_back(Action(ActionKind::ClipboardText));
        } else if (name == "--overwrite-file" || name == "--rename-file") {
            Action action(ActionKind::AlterFile);
            // The kind of alteration travels as a number in the action's first field. Overwriting
            // and renaming also take a path; truncating and deleting, in the next branch, take
            // none.
            action.first = int(name == "--overwrite-file" ? FileAlteration::Overwrite : FileAlteration::Rename);
            if (!value(action.path)) return std::nullopt;
            options.actions.push_back(action);
        } else if (name == "--truncate-file" || name == "--delete-file") {
            Action action(ActionKind::AlterFile);
            action.first = int(name == "--truncate-file" ? FileAlteration::Truncate : FileAlteration::Delete);
            options.actions.push_back(action);
        } else if (name == "--thumbnail") {
            if (!value(text)) return std::nullopt;
            Action action(ActionKind::Thumbnail);
            if (!ParsePair(ToUtf8(text), 'x', 1, kMaxSide, action.first, action.second)) return bad(text);
            // The second value, after the size: "--thumbnail 96x96 a.ttf" uses up three arguments
            // in all.
            if (!value(action.path)) return std::nullopt;
            options.actions.push_back(action);
        } else if (name == "--detect") {
            options.actions.push_back(Action(ActionKind::Detect));
        } else if (name == "--repeat") {
            if (!value(text)) return std::nullopt;
            Action action(ActionKind::Repeat);
            std::optional<int> count = ParseInt(ToUtf8(text), 1, 100000);
            if (!count) return bad(text);
            action.first = *count;
            options.actions.push_back(action);
        } else if (name == "--repeat-mix") {
            if (!value(text)) return std::nullopt;
            Action action(ActionKind::RepeatMix);
            std::optional<int> count = ParseInt(ToUtf8(text), 1, 100000);
            if (!count) return bad(text);
            action.first = *count;
            // The second value replaces the count in text, so a complaint further down quotes the
            // list of paths.
            if (!value(text)) return std::nullopt;
            size_t start = 0;
            while (start <= text.size()) {
                size_t bar = text.find(L'|', start);
                if (bar == std::wstring::npos) bar = text.size();
                if (bar > start) action.paths.push_back(text.substr(start, bar - start));
                start = bar + 1;
            }
            // A value made only of bars, or an empty one, leaves no path to work on.
            if (action.paths.empty()) return bad(text);
            options.actions.push_back(action);
        } else if (name == "--menu") {
            Action action(ActionKind::Menu);
            // Lies outside the 0 to 65535 that --menu-command accepts, so the two forms of the
            // Menu action can be told apart.
            action.first = -1;
            options.actions.push_back(action);
        } else if (name == "--menu-command") {
            if (!value(text)) return std::nullopt;
            Action action(ActionKind::Menu);
            std::optional<int> id = ParseInt(ToUtf8(text), 0, 65535);
            if (!id) return bad(text);
            action.first = *id;
            options.actions.push_back(action);
        } else if (name == "--idle") {
            options.actions.push_back(Action(ActionKind::Idle));
        } else if (name == "--header") {
            options.actions.push_back(Action(ActionKind::Header));
        } else if (name == "--sweep") {
            Action action(ActionKind::Sweep);
            if (!value(action.path)) return std::nullopt;
            options.actions.push_back(action);
        } else if (name == "--soak") {
            if (!value(text)) return std::nullopt;
            Action action(ActionKind::Soak);
            std::optional<int> count = ParseInt(ToUtf8(text), 1, 1000000);
            if (!count) return bad(text);
            action.first = *count;
            // Soak takes two values, the count first and then the path. The options in the branch
            // for --concurrent and --font-memory follow the same pattern.
            if (!value(action.path)) return std::nullopt;
            options.actions.push_back(action);
        } else if (name == "--concurrent" || name == "--font-memory") {
            if (!value(text)) return std::nullopt;
            Action action(name == "--concurrent" ? ActionKind::Concurrent : ActionKind::FontMemory);
            std::optional<int> count = ParseInt(ToUtf8(text), 1, 1000000);
            if (!count) return bad(text);
            action.first = *count;
            if (!value(action.path)) return std::nullopt;
            options.actions.push_back(action);
        } else if (name == "--watchdog") {
            if (!value(text)) return std::nullopt;
            std::optional<int> seconds = ParseInt(ToUtf8(text), 1, 86400);
            if (!seconds) return bad(text);
            options.watchdogSeconds = *seconds;
        } else if (name == "--windows") {
            if (!value(text)) return std::nullopt;
            Action action(ActionKind::Windows);
            // The paths are copied into the action before text is used again for the order.
            action.paths = SplitBars(text);
            if (action.paths.size() < 2) return bad(text);
            if (!value(text)) return std::nullopt;
            std::string order = ToUtf8(text);
            size_t start = 0;
            // Reads numbers separated by commas: "0,1,0" gives three entries, and an index may
            // come back. An empty entry in the middle, as in "0,,1", is an error, but a comma at
            // the very end is accepted because the loop stops there.
            while (start < order.size()) {
                size_t comma = order.find(',', start);
                if (comma == std::string::npos) comma = order.size();
                std::optional<int> index = ParseInt(order.substr(start, comma - start), 0, 64);
                if (!index) return bad(text);
                action.order.push_back(*index);
                start = comma + 1;
            }
            options.actions.push_back(action);
        } else if (name.size() > 1 && name[0] == '-' && name[1] == '-') {
            // Only words with two dashes are taken for misspelled options. One such as "-x" goes
            // on to the next branch and counts as the file.
            Diagnostic("unknown option %s (--help lists them)", name.c_str());
            return std::nullopt;
        } else if (!options.file) {
            options.file = arg;
        } else {
            Diagnostic("more than one file given: %s", name.c_str());
            return std::nullopt;
        }
    }
    // ClipboardReader starts the program with this option alone. The mode returns before the
    // checks for a FILE, which it does not have; settings such as --plugin do not conflict with
    // it.
    if (options.readClipboard) {
        if (options.file || !options.actions.empty() || options.keepSessionSeconds > 0) {
            Diagnostic("--read-clipboard takes no FILE and no other action");
            return std::nullopt;
        }
        return options;
    }
    // Returns early for the same reason: without a FILE or an action the checks below would refuse
    // it.
    if (options.keepSessionSeconds > 0) {
        if (options.file || !options.actions.empty()) {
            Diagnostic("--keep-session takes no FILE and no other action");
            return std::nullopt;
        }
        return options;
    }
    if (!options.file) {
        if (options.interactive || options.timing) {
            Diagnostic("--interactive and --timing need a FILE");
            return std::nullopt;
        }
        for (const Action& action : options.actions) {
            // These kinds can do without a FILE; any other kind in the list makes the whole
            // command line an error, even next to one of these.
            if (action.kind != ActionKind::Detect && action.kind != ActionKind::Sweep &&
                action.kind != ActionKind::Soak && action.kind != ActionKind::Concurrent &&
                action.kind != ActionKind::Windows && action.kind != ActionKind::FontMemory) {
                Diagnostic("a FILE is needed for the actions asked for");
                return std::nullopt;
            }
        }
        // Reached with settings alone, for example just --shown, or with no arguments at all. This
        // is the one error that also prints the usage.
        if (options.actions.empty()) {
            Diagnostic("no FILE given");
            PrintUsage(stderr);
            return std::nullopt;
        }
    }
    // A FILE without any action is a valid request.
    return options;
}

}  // namespace gw::host
