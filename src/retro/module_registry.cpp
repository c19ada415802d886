#include "retro/module_registry.h"

#include <array>

#include "formats/amiga/amiga_module.h"
#include "formats/atari/atari_module.h"

namespace gw {
namespace {

constexpr std::array<const RetroFormat*, 2> kModules = {&kAtariFormat, &kAmigaFormat};

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

}  // namespace

std::span<const RetroFormat* const> RetroModules() { return kModules; }

WideString PathExtension(const WideString& path) {
    size_t dot = path.find_last_of(u'.');
    if (dot == WideString::npos) return {};
    // Windows paths use '\'; '/' is a separator too so that the native build
    // reads POSIX paths the same way.
    for (size_t i = dot + 1; i < path.size(); ++i)
        if (IsSeparator(path[i])) return {};
    WideString ext = path.substr(dot + 1);
    for (char16_t& c : ext)
        if (c >= u'a' && c <= u'z') c = char16_t(c - u'a' + u'A');
    return ext;
}

bool ExtensionMatches(const RetroFormat& module, const WideString& extension) {
    // Built by appending: GCC 12 at -O3 warns falsely (-Wrestrict) about
    // prepending to a temporary string.
    auto delimited = [](std::u16string_view text) {
        WideString out(1, u';');
        out += text;
        out += u';';
        return out;
    };
    const WideString list = delimited(module.extensions);
    if (list.find(u";*;") != WideString::npos) return true;
    if (extension.empty()) return false;
    return list.find(delimited(extension)) != WideString::npos;
}

std::string BuildModuleDetectPart() {
    std::string part;
    for (const RetroFormat* module : RetroModules()) {
        if (!part.empty()) part += " | ";
        part += module->detectPiece;
    }
    return part;
}

}  // namespace gw
