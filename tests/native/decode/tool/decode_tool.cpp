// Prints what the decoders make of a font file, for comparison with
// independent readers (tests/native/decode/compare_with_references.py).
//   decode_tool info FILE...       one JSON line per file: container kind,
//                                  sizes, every face's SfntInfo or the FNT
//                                  resources, or the message
//   decode_tool unpack (FILE OUT)...  writes the SFNT data that UnpackToSfnt
//                                  makes; prints the message of a failure
// Several files per call keep the sanitizer start-up cost out of long runs.
// Strings are written with every non-ASCII UTF-16 code unit as a \uXXXX
// escape, so unpaired surrogates survive the trip exactly.
#include <algorithm>
#include <cstdio>
#include <string>

#include "common/text.h"
#include "decode/container.h"
#include "decode/fon_info.h"
#include "decode/sfnt_info.h"
#include "platform/platform.h"

namespace gw {
namespace {

// How many faces of a collection the font page reads.
constexpr int kMaxFacesRead = 256;

std::string Json(const WideString& s) {
    std::string out = "\"";
    for (char16_t c : s) {
        if (c == u'"' || c == u'\\') {
            out += '\\';
            out += char(c);
        } else if (c >= 0x20 && c < 0x7F) {
            out += char(c);
        } else {
            char buf[8];
            snprintf(buf, sizeof buf, "\\u%04x", unsigned(c));
            out += buf;
        }
    }
    return out + "\"";
}

std::string Bool(bool b) { return b ? "true" : "false"; }

// Writes one face as a JSON object. The key names are part of the output format, so renaming one
// also affects whatever reads it.
std::string FaceJson(const SfntInfo& f) {
    std::string s = "{";
    s += "\"parsed\": " + Bool(f.parsed);
    s += ", \"isCff\": " + Bool(f.isCff);
    s += ", \"isCollection\": " + Bool(f.isCollection);
    s += ", \"hasVariations\": " + Bool(f.hasVariations);
    s += ", \"hasColor\": " + Bool(f.hasColor);
    s += ", \"fontCount\": " + std::to_string(f.fontCount);
    s += ", \"glyphCount\": " + std::to_string(f.glyphCount);
    s += ", \"unitsPerEm\": " + std::to_string(f.unitsPerEm);
    s += ", \"weightClass\": " + std::to_string(f.weightClass);
    // Holds pointers so that the strings are not copied; f has to outlive the loop below.
    const std::pair<const char*, const WideString*> names[] = {
        {"copyright", &f.copyright},     {"family", &f.family},         {"subfamily", &f.subfamily},
        {"fullName", &f.fullName},       {"version", &f.version},       {"postScriptName", &f.postScriptName},
        {"trademark", &f.trademark},     {"manufacturer", &f.manufacturer}, {"designer", &f.designer},
        {"description", &f.description}, {"license", &f.license},       {"axes", &f.axes},
    };
    for (const auto& [key, value] : names) s += std::string(", \"") + key + "\": " + Json(*value);
    return s + "}";
}

std::string FntJson(const FntResource& r) {
    std::string s = "{";
    s += "\"version\": " + std::to_string(r.version);
    s += ", \"points\": " + std::to_string(r.points);
    s += ", \"pixWidth\": " + std::to_string(r.pixWidth);
    s += ", \"pixHeight\": " + std::to_string(r.pixHeight);
    s += ", \"horizRes\": " + std::to_string(r.horizRes);
    s += ", \"vertRes\": " + std::to_string(r.vertRes);
    s += ", \"weight\": " + std::to_string(r.weight);
    s += ", \"charset\": " + std::to_string(r.charset);
    s += ", \"isVector\": " + Bool(r.isVector);
    s += ", \"italic\": " + Bool(r.italic);
    s += ", \"copyright\": " + Json(r.copyright);
    s += ", \"faceName\": " + Json(r.faceName);
    return s + "}";
}

// Prints one JSON line per file. out begins an object that is still open, and each way out has to
// close it with its own printf. Failures to read or unpack are reported in the "message" key and
// the result is still 0, so a batch of damaged files does not look like a failed run.
int Info(const char* path) {
    FontBytes bytes;
    WideString message;
    std::string out = "{";
    if (!ReadWholeFile(Utf8ToWide(path), kFontPageReadLimit, bytes, message)) {
        // Nothing is known about the file yet, so this line stands alone and does not use out.
        printf("{\"message\": %s}\n", Json(message).c_str());
        return 0;
    }
    ContainerKind kind = DetectContainer(bytes);
    out += "\"kind\": " + std::to_string(int(kind));
    out += ", \"fileSize\": " + std::to_string(bytes.size());
    // Font resources hold bitmap or vector FNT data, not an SFNT, so they have to be dealt with
    // before UnpackToSfnt.
    if (kind == ContainerKind::FontResource) {
        FonInfo fon;
        ReadFontResources(bytes, fon);
        out += ", \"fon\": {\"valid\": " + Bool(fon.valid) + ", \"resources\": [";
        for (size_t i = 0; i < fon.resources.size(); ++i) out += (i ? ", " : "") + FntJson(fon.resources[i]);
        printf("%s]}}\n", out.c_str());
        return 0;
    }
    FontBytes sfnt;
    if (!UnpackToSfnt(bytes, kind, sfnt, message)) {
        printf("%s, \"message\": %s}\n", out.c_str(), Json(message).c_str());
        return 0;
    }
    out += ", \"unpackedSize\": " + std::to_string(sfnt.size());
    SfntInfo first;
    // The result is not needed: the "parsed" key shows it, and fontCount sets how many faces are
    // tried next.
    ReadSfntInfo(sfnt, first, 0);
    out += ", \"sfnt\": " + FaceJson(first) + ", \"faces\": [";
    // A collection of 300 fonts gets 256 entries at most, though its "fontCount" still says 300.
    int faces = first.fontCount < kMaxFacesRead ? first.fontCount : kMaxFacesRead;
    bool any = false;
    for (int i = 0; i < faces; ++i) {
        SfntInfo face;
        // Unreadable faces are left out, so a position in "faces" need not equal the face index.
        if (!ReadSfntInfo(sfnt, face, uint32_t(i))) continue;
        // The comma depends on any, not on i: if face 0 fails, face 1 becomes the first entry and
        // must not follow a comma.
        out += (any ? ", " : "") + FaceJson(face);
        any = true;
    }
    printf("%s]}\n", out.c_str());
    return 0;
}

// Returns 0 on success, 1 when the font cannot be read or unpacked and 2 when the result cannot be
// written. The target is opened only after unpacking has succeeded, so a font that fails leaves an
// existing file there untouched.
int Unpack(const char* path, const char* target) {
    FontBytes bytes, sfnt;
    WideString message;
    if (!ReadWholeFile(Utf8ToWide(path), kFontPageReadLimit, bytes, message) ||
        !UnpackToSfnt(bytes, DetectContainer(bytes), sfnt, message)) {
        printf("%s: %s\n", path, WideToUtf8(message).c_str());
        return 1;
    }
    FILE* f = fopen(target, "wb");
    // The order matters: fwrite needs an open file, and fclose comes last because buffered data
    // may reach the disk only then, so a full disk can first show up there.
    if (!f || fwrite(sfnt.data(), 1, sfnt.size(), f) != sfnt.size() || fclose(f) != 0) {
        fprintf(stderr, "cannot write %s\n", target);
        return 2;
    }
    return 0;
}

}  // namespace
}  // namespace gw

int main(int argc, char** argv) {
    std::string command = argc > 1 ? argv[1] : "";
    int worst = 0;
    if (command == "info" && argc >= 3) {
        // One failure does not end the batch; the exit code is the highest result of all files.
        for (int i = 2; i < argc; ++i) worst = std::max(worst, gw::Info(argv[i]));
        return worst;
    }
    // Program name and command make two arguments and each pair adds two, so a complete list gives
    // an even argc: 4 for one pair, 6 for two. An odd count means a FILE without its OUT.
    if (command == "unpack" && argc >= 4 && argc % 2 == 0) {
        for (int i = 2; i < argc; i += 2) worst = std::max(worst, gw::Unpack(argv[i], argv[i + 1]));
        return worst;
    }
    fprintf(stderr, "usage: decode_tool info FILE... | decode_tool unpack (FILE OUT)...\n");
    return 2;
}
