#include "fontpage/font_registration.h"

#include <algorithm>
#include <charconv>
#include <mutex>

#include "common/text.h"
#include "decode/gdi_input_check.h"
#include "decode/sfnt_info.h"
#include "fontpage/copy_registration.h"
#include "fontpage/face_identity.h"
#include "fontpage/load_steps.h"
#include "fontpage/registration_handover.h"
#include "fontpage/temporary_font_file.h"
#include "fontpage/vertical_face_name.h"
#include "fontpage/wine_fallback_families.h"
#include "platform/win32/wide.h"
#include "win32/platform_quirks.h"

namespace gw {
namespace {

// Appends one entry to the vector passed through param. The wcsnlen bounds keep the reads inside
// the fixed-size name arrays even when no terminator is found. Returning 0 ends the enumeration,
// and the caller keeps the entries gathered so far.
int CALLBACK CollectEntry(const LOGFONTW* logFont, const TEXTMETRICW* metrics, DWORD fontType, LPARAM param) {
    auto* list = reinterpret_cast<std::vector<EnumeratedFace>*>(param);
    // EnumFontFamiliesExW hands over ENUMLOGFONTEXW / NEWTEXTMETRICEXW records.
    const auto* ext = reinterpret_cast<const ENUMLOGFONTEXW*>(logFont);
    EnumeratedFace e;
    e.logFont = ext->elfLogFont;
    e.fullName = FromW(ext->elfFullName, wcsnlen(ext->elfFullName, LF_FULLFACESIZE));
    e.style = FromW(ext->elfStyle, wcsnlen(ext->elfStyle, LF_FACESIZE));
    e.fontType = int32_t(fontType);
    e.pitchAndFamily = metrics->tmPitchAndFamily;
    e.height = metrics->tmHeight;
    e.avgWidth = metrics->tmAveCharWidth;
    try {
        list->push_back(std::move(e));
    } catch (...) {
        return 0;  // out of memory: stop enumerating
    }
    return 1;
}

WideString LogFontFaceName(const LOGFONTW& lf) { return FromW(lf.lfFaceName, wcsnlen(lf.lfFaceName, LF_FACESIZE)); }

WideString TitleOf(const EnumeratedFace& e) { return e.fullName.empty() ? LogFontFaceName(e.logFont) : e.fullName; }

std::set<WideString> KeysOfAllFaces() {
    std::set<WideString> keys;
    for (const auto& e : EnumerateFaces(nullptr)) keys.insert(FaceKey(e));
    return keys;
}

bool IsSfntSource(const FontPageState& state) { return state.containerKind != ContainerKind::FontResource; }

HANDLE AddMemoryFont(const FontBytes& data, DWORD& fontCount) {
    fontCount = 0;
    if (data.size() > MAXDWORD) return nullptr;
    return AddFontMemResourceEx(const_cast<uint8_t*>(data.data()), DWORD(data.size()), nullptr, &fontCount);
}

// Wine (8 and 10) drops by rule some sound faces that Windows loads (see
// CopyWineLoads). Under Wine the copy it loads instead; on Windows nothing:
// a registration refused there is refused for the data itself.
std::optional<FontBytes> CopyForWinesLoaderRules(const FontBytes& data) {
    if (!RunningUnderWine()) return std::nullopt;
    return CopyWineLoads(ByteSpan(data.data(), data.size()));
}

void ReleaseMemoryFont(FontPageState& state) {
    if (state.memFontHandle) RemoveFontMemResourceEx(state.memFontHandle);
    state.memFontHandle = nullptr;
}

}  // namespace

// With a null name this enumerates the whole system; with a name, the entries of that family.
// DEFAULT_CHARSET asks for all character sets, so one face can come back several times, once per
// character set. The list is empty when no screen DC is available.
std::vector<EnumeratedFace> EnumerateFaces(const WideString* faceName) {
    LOGFONTW lf{};
    lf.lfCharSet = DEFAULT_CHARSET;
    if (faceName) {
        // lfFaceName has room for 31 units and the terminator, so longer names are cut.
        size_t n = std::min<size_t>(faceName->size(), LF_FACESIZE - 1);
        std::copy_n(W(*faceName), n, lf.lfFaceName);
        lf.lfFaceName[n] = 0;
    }
    std::vector<EnumeratedFace> list;
    HDC screen = GetDC(nullptr);
    if (!screen) return list;
    EnumFontFamiliesExW(screen, &lf, reinterpret_cast<FONTENUMPROCW>(CollectEntry), reinterpret_cast<LPARAM>(&list), 0);
    ReleaseDC(nullptr, screen);
    return list;
}

// Two entries count as the same face when their keys are equal, both in the comparison before and
// after registration and when removing duplicates. A key looks like "Foo
// Bold|Bold|Foo|0|40|18|700|0|40": the three names, then character set, height, width, weight,
// italic and the metrics height.
WideString FaceKey(const EnumeratedFace& e) {
    // Made for every face of the system twice per open: digits are appended
    // directly rather than formatted and converted from UTF-8.
    const LOGFONTW& lf = e.logFont;
    WideString key = e.fullName + u"|" + e.style + u"|" + LogFontFaceName(lf);
    for (int field : {int(lf.lfCharSet), int(lf.lfHeight), int(lf.lfWidth), int(lf.lfWeight), int(lf.lfItalic),
                      int(e.height)}) {
        // The longest 32-bit value takes 11 characters with its sign, so to_chars cannot run out
        // of room here.
        char digits[16];
        const char* end = std::to_chars(digits, digits + sizeof digits, field).ptr;
        key += u'|';
        for (const char* d = digits; d != end; ++d) key += char16_t(*d);
    }
    return key;
}

// The raster bit is tested first and wins even for SFNT data. An entry with none of the tested
// bits, from a source that is not SFNT, also counts as raster.
FaceKind KindOf(const EnumeratedFace& e, bool sfntSource) {
    if (e.fontType & RASTER_FONTTYPE) return FaceKind::Raster;
    // GDI reports CFF-outline OpenType faces as device fonts with
    // TMPF_VECTOR|TMPF_DEVICE and no TMPF_TRUETYPE; taken at their bits they
    // would pass for legacy stroke fonts. Outlines from SFNT data are scalable.
    if ((e.pitchAndFamily & TMPF_TRUETYPE) || sfntSource) return FaceKind::Scalable;
    if (e.pitchAndFamily & TMPF_VECTOR) return FaceKind::Vector;
    return FaceKind::Raster;
}

// Selects entries by the face names found in the file, and raster entries also by size and
// character set, which keeps out a same-named font of other sizes. Vector entries pass on their
// name alone. A resource with height 16, pixWidth 0 and character set 255 accepts an entry of
// height 16, average width 7 and character set 255. The sizes are pooled over all resources, not
// tied to one name.
std::vector<EnumeratedFace> MatchFonResources(const FontPageState& state) {
    std::set<WideString> names;
    std::set<std::tuple<int, int, int>> sizes;
    for (const auto& r : state.fon.resources) {
        if (!r.faceName.empty()) names.insert(r.faceName);
        sizes.insert({r.pixHeight, r.pixWidth, r.charset});
    }
    std::vector<EnumeratedFace> result;
    for (const auto& name : names) {
        for (auto& e : EnumerateFaces(&name)) {
            if (e.fontType & RASTER_FONTTYPE) {
                int cs = e.logFont.lfCharSet;
                // A pixWidth of 0 marks a proportional resource, which matches any average width.
                if (!sizes.count({e.height, e.avgWidth, cs}) && !sizes.count({e.height, 0, cs})) continue;
            }
            result.push_back(std::move(e));
        }
    }
    return result;
}

void LookupFacesByName(const FontPageState& state, const WideString& family, const SfntInfo* fileFace,
                       const std::vector<EnumeratedFace>& allFaces, std::set<WideString>& seen,
                       std::vector<EnumeratedFace>& result) {
    if (family.empty()) return;
    std::vector<EnumeratedFace> list = EnumerateFaces(&family);
    if (list.empty() && state.containerKind != ContainerKind::FontResource) {
        for (const auto& e : allFaces)
            if (e.fullName.size() >= family.size() && e.fullName.compare(0, family.size(), family) == 0)
                list.push_back(e);
    }
    for (auto& e : list) {
        // A face found by name is the file's only when it carries the names
        // of a face of the file: where the file's own registration is not
        // listed (Windows lists no memory font), the name or its prefix finds
        // other fonts, and the file fallback is to run instead.
        if (fileFace && !EntryIsFaceOf(e, *fileFace)) continue;
        if (!seen.insert(FaceKey(e)).second) continue;
        result.push_back(std::move(e));
    }
}

namespace {

// The whole enumeration lists one style of each family, so the new-face
// difference of a collection whose faces share a family (a Regular and a Bold)
// finds only one of them. The faces of the file it missed are enumerated by
// their family and taken where they carry the face's own names.
void AddFacesTheDifferenceMissed(const FontPageState& state, std::vector<EnumeratedFace>& result) {
    std::set<WideString> keys;
    for (const auto& e : result) keys.insert(FaceKey(e));
    for (const SfntInfo& info : state.sfntFaces) {
        if (info.family.empty()) continue;
        if (std::any_of(result.begin(), result.end(), [&](const EnumeratedFace& e) { return EntryIsFaceOf(e, info); }))
            continue;
        for (auto& e : EnumerateFaces(&info.family))
            if (EntryIsFaceOf(e, info) && keys.insert(FaceKey(e)).second) result.push_back(std::move(e));
    }
}

}  // namespace

std::vector<EnumeratedFace> CollectFaces(FontPageState& state, const std::set<WideString>& keysBefore,
                                         const FontBytes& sfntData) {
    std::vector<EnumeratedFace> result;
    if (state.containerKind == ContainerKind::FontResource && state.fon.valid) result = MatchFonResources(state);
    // One whole enumeration serves the new-face difference and the prefix
    // search of every face the name lookup looks for: nothing is registered
    // in between, and a collection's faces would each enumerate the system again.
    std::vector<EnumeratedFace> allFaces;
    if (result.empty()) {
        allFaces = EnumerateFaces(nullptr);
        for (const auto& e : allFaces)
            if (!keysBefore.count(FaceKey(e))) result.push_back(e);
        if (!result.empty() && IsSfntSource(state) && state.sfntFaces.size() > 1)
            AddFacesTheDifferenceMissed(state, result);
    }
    if (result.empty()) {
        std::set<WideString> seen;
        if (state.containerKind != ContainerKind::FontResource) {
            int count = std::max(1, state.sfnt.fontCount);
            for (int i = 0; i < count; ++i) {
                SfntInfo info;
                if (ReadSfntInfo(ByteSpan(sfntData.data(), sfntData.size()), info, uint32_t(i)))
                    LookupFacesByName(state, info.family, &info, allFaces, seen, result);
            }
        } else {
            LookupFacesByName(state, state.resourceDescription, nullptr, allFaces, seen, result);
            if (result.empty() && state.fon.valid)
                LookupFacesByName(state, state.fon.resources.front().faceName, nullptr, allFaces, seen, result);
        }
    }
    return result;
}

void DropVerticalTwins(std::vector<EnumeratedFace>& entries) {
    std::set<WideString> faceNames;
    for (const auto& e : entries) faceNames.insert(LogFontFaceName(e.logFont));
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [&](const EnumeratedFace& e) {
                                     WideString name = LogFontFaceName(e.logFont);
                                     return IsVerticalFaceName(name) && faceNames.count(HorizontalFaceName(name));
                                 }),
                  entries.end());
}

std::vector<FaceRecord> GroupFaces(const std::vector<EnumeratedFace>& entries, bool sfntSource) {
    std::vector<FaceRecord> faces;
    std::map<WideString, size_t> index;
    for (const auto& e : entries) {
        FaceKind kind = KindOf(e, sfntSource);
        WideString title = TitleOf(e);
        WideString key = title + (kind == FaceKind::Scalable ? u"|s" : kind == FaceKind::Vector ? u"|v" : u"|r");
        auto [it, inserted] = index.try_emplace(key, faces.size());
        if (inserted) {
            FaceRecord f;
            f.kind = kind;
            f.name = title;
            f.family = LogFontFaceName(e.logFont);
            f.style = e.style;
            f.logFont = e.logFont;
            faces.push_back(std::move(f));
        }
        FaceRecord& f = faces[it->second];
        f.charsets.insert(e.logFont.lfCharSet);
        if (kind == FaceKind::Scalable) {
            if (e.logFont.lfCharSet == SYMBOL_CHARSET)
                f.logFont.lfCharSet = SYMBOL_CHARSET;
            else if (f.logFont.lfCharSet != SYMBOL_CHARSET)
                f.logFont.lfCharSet = DEFAULT_CHARSET;
        } else if (kind == FaceKind::Raster) {
            // A .FON holds one resource per size and charset, each its own
            // glyphs. An SFNT strike is one set of glyphs that GDI lists once
            // per charset its cmap covers: one size, however many charsets.
            bool known = std::any_of(f.rasterSizes.begin(), f.rasterSizes.end(), [&](const RasterSize& r) {
                return r.logFont.lfHeight == e.logFont.lfHeight && r.logFont.lfWidth == e.logFont.lfWidth &&
                       (sfntSource || r.logFont.lfCharSet == e.logFont.lfCharSet);
            });
            if (!known) f.rasterSizes.push_back({e.logFont, e.height, e.avgWidth});
        }
    }
    for (auto& f : faces)
        std::stable_sort(f.rasterSizes.begin(), f.rasterSizes.end(),
                         [](const RasterSize& a, const RasterSize& b) { return a.height < b.height; });
    return faces;
}

namespace {

// From memory, as Windows documents. Wine drops some sound fonts by rule;
// it loads a copy without what the rule looks for (wineCopy). Windows loads
// the data itself.
bool RegisterSfntFromMemory(FontPageState& state, const FontBytes& sfntData, std::optional<FontBytes>& wineCopy) {
    DWORD fontCount = 0;
    state.memFontHandle = AddMemoryFont(sfntData, fontCount);
    if (!state.memFontHandle || fontCount == 0) {
        ReleaseMemoryFont(state);
        wineCopy = CopyForWinesLoaderRules(sfntData);
        if (wineCopy) state.memFontHandle = AddMemoryFont(*wineCopy, fontCount);
    }
    if (!state.memFontHandle || fontCount == 0) {
        ReleaseMemoryFont(state);
        return false;
    }
    return true;
}

// Where a removed memory registration is never given back, from a temporary
// copy, which goes with the window; the same rule and copy for Wine's loader.
bool RegisterSfntFromCopy(FontPageState& state, const FontBytes& sfntData, std::optional<FontBytes>& wineCopy) {
    if (RegisterTemporaryCopy(state, sfntData)) return true;
    wineCopy = CopyForWinesLoaderRules(sfntData);
    return wineCopy && RegisterTemporaryCopy(state, *wineCopy);
}

// Wine keeps the memory of a removed memory registration; a file's goes
// with it. But Wine 10 freezes on a fallback face whose file went, so a font
// of a family it falls back on keeps the memory path there (the few that
// are, each open's memory kept).
bool RegistersTemporaryCopies(const FontPageState& state) {
    if (!WineKeepsRemovedMemoryFonts()) return false;
    return !(WineFreezesOnFallbacksOfRemovedFiles() && HasAFamilyWineFallsBackOn(state.sfntFaces));
}

bool RegisterSfnt(FontPageState& state, const FontBytes& sfntData, std::optional<FontBytes>& wineCopy) {
    return RegistersTemporaryCopies(state) ? RegisterSfntFromCopy(state, sfntData, wineCopy)
                                           : RegisterSfntFromMemory(state, sfntData, wineCopy);
}

constexpr char16_t kSfntRefused[] = u"Windows (GDI) cannot load this font (unsupported or damaged data).";

// What goes to GDI: data whose tables lie outside it, a face that maps no
// character to a glyph or one without a usable OS/2 table is refused here, as
// GDI would refuse it, rather than handed to a loader that may read past its
// end or through a table it did not find.
bool GdiMayReadSfnt(FontPageState& state, const FontBytes& sfntData) {
    if (SfntTablesInBounds(sfntData) && SfntFacesHaveCharacterMap(sfntData) && SfntOs2TablesAgreed(sfntData))
        return true;
    state.message = kSfntRefused;
    return false;
}

// Registering: a resource font's file by path, SFNT data as RegisterSfnt
// does (wineCopy: the copy given to Wine's loader, if one was). False, with
// the page's message, when GDI refuses it.
bool Register(FontPageState& state, const FontBytes& sfntData, std::optional<FontBytes>& wineCopy) {
    if (state.containerKind == ContainerKind::FontResource) {
        if (!AddFontResourceExW(W(state.path), FR_PRIVATE, nullptr)) {
            state.message = u"Windows (GDI) cannot load this font file.";
            return false;
        }
        state.fileFontRegistered = true;
        state.registeredPath = state.path;
        return true;
    }
    if (!GdiMayReadSfnt(state, sfntData)) return false;
    if (RegisterSfnt(state, sfntData, wineCopy)) return true;
    state.message = kSfntRefused;
    return false;
}

// The fallback: Windows never lists the faces of a memory registration, so
// where it listed none, the data is registered by path instead (the file
// itself for plain SFNT, else a temporary copy of the registered data) and
// its faces are looked for again. Empty when that finds none either.
std::vector<EnumeratedFace> FacesOfFileRegistration(FontPageState& state, const std::set<WideString>& keysBefore,
                                                    const FontBytes& registered, bool copied) {
    ReleaseMemoryFont(state);
    WideString file;
    if (state.containerKind == ContainerKind::Sfnt && !copied) {
        file = state.path;
    } else {
        file = WriteTemporaryFont(registered);
        state.tempPath = file;
    }
    std::vector<EnumeratedFace> entries;
    if (!file.empty() && AddFontResourceExW(W(file), FR_PRIVATE, nullptr)) {
        state.fileFontRegistered = true;
        state.registeredPath = file;
        MarkLoadStep(LoadStep::Registration);
        entries = CollectFaces(state, keysBefore, registered);
    }
    MarkLoadStep(LoadStep::Enumeration);
    return entries;
}

// Grouping: the entries GDI lists into the page's faces.
void GroupIntoFaces(FontPageState& state, std::vector<EnumeratedFace>& entries) {
    DropVerticalTwins(entries);
    state.faces = GroupFaces(entries, IsSfntSource(state));
}

// Naming: the page names the family as the font does, not as the copy given
// to Wine's loader.
void NameFamiliesAsTheFontDoes(std::vector<FaceRecord>& faces) {
    for (FaceRecord& face : faces)
        if (!face.family.empty() && face.family[0] == kFamilyDotStandIn) face.family[0] = u'.';
}

}  // namespace

void RegisterFont(FontPageState& state, const FontBytes& sfntData) {
    const std::set<WideString> keysBefore = KeysOfAllFaces();
    MarkLoadStep(LoadStep::Enumeration);
    std::optional<FontBytes> wineCopy;
    const bool registered = Register(state, sfntData, wineCopy);
    MarkLoadStep(LoadStep::Registration);
    if (!registered) return;
    const FontBytes& data = wineCopy ? *wineCopy : sfntData;
    std::vector<EnumeratedFace> entries = CollectFaces(state, keysBefore, data);
    MarkLoadStep(LoadStep::Enumeration);
    if (entries.empty() && state.memFontHandle)
        entries = FacesOfFileRegistration(state, keysBefore, data, wineCopy.has_value());
    if (entries.empty()) {
        state.message = u"The font loaded, but GDI does not list any face from it.";
        return;
    }
    GroupIntoFaces(state, entries);
    if (wineCopy) NameFamiliesAsTheFontDoes(state.faces);
    if (!state.tempPath.empty() && RegistersTemporaryCopies(state)) EnrolOpenPage(state);
    MarkLoadStep(LoadStep::Grouping);
}

// The function is looked up in gdi32.dll at run time, once per process, and may be absent. Every
// failure gives an empty string, which LookupFacesByName skips.
WideString ReadResourceDescription(const WideString& path) {
    using GetFontResourceInfoFn = BOOL(WINAPI*)(LPCWSTR, LPDWORD, LPVOID, DWORD);
    static GetFontResourceInfoFn fn = [] {
        HMODULE gdi = GetModuleHandleW(L"gdi32.dll");
        return gdi ? reinterpret_cast<GetFontResourceInfoFn>(GetProcAddress(gdi, "GetFontResourceInfoW")) : nullptr;
    }();
    if (!fn) return {};
    wchar_t buffer[256] = {};
    DWORD size = sizeof(buffer);
    if (!fn(W(path), &size, buffer, 1)) return {};
    return FromW(buffer, wcsnlen(buffer, 256));
}

namespace {

void ReleaseHeldRegistrations(FontPageState& state) {
    for (const HeldRegistration& r : state.heldRegistrations) {
        if (!r.registeredPath.empty()) RemoveFontResourceExW(W(r.registeredPath), FR_PRIVATE, nullptr);
        if (!r.tempPath.empty()) DeleteFileW(W(r.tempPath));
    }
    state.heldRegistrations.clear();
}

}  // namespace

void ReleaseFonts(FontPageState& state) {
    LeaveOpenPages(state);
    ReleaseHeldRegistrations(state);
    ReleaseMemoryFont(state);
    if (state.fileFontRegistered) {
        RemoveFontResourceExW(W(state.registeredPath), FR_PRIVATE, nullptr);
        state.fileFontRegistered = false;
    }
    if (!state.tempPath.empty()) {
        DeleteFileW(W(state.tempPath));
        state.tempPath.clear();
    }
}

}  // namespace gw
