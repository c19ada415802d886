#include "fontpage/face_identity.h"

#include <algorithm>

#include "fontpage/vertical_face_name.h"
#include "platform/win32/wide.h"

namespace gw {
namespace {

WideString WithoutAt(const WideString& name) { return IsVerticalFaceName(name) ? HorizontalFaceName(name) : name; }

// GDI gives face names in LOGFONTW's 32 and full names in ENUMLOGFONTEXW's
// 64 units, a terminating zero included: a longer name of the file matches
// what GDI reports when cut there.
bool ContainsAsGdiReports(const std::vector<WideString>& names, const WideString& reported, size_t units) {
    if (reported.empty()) return false;
    return std::any_of(names.begin(), names.end(),
                       [&](const WideString& name) { return name.substr(0, units - 1) == reported; });
}

bool IsOwnFullName(const SfntInfo& info, const WideString& fullName) {
    return ContainsAsGdiReports(info.fullNamesAnyLanguage, WithoutAt(fullName), LF_FULLFACESIZE);
}

// A full name that GDI may make for a face whose name table has none:
// family, a space, style.
bool IsMadeOfFamilyAndStyle(const SfntInfo& info, const WideString& fullName) {
    for (const WideString& family : info.familiesAnyLanguage)
        for (const WideString& style : info.subfamiliesAnyLanguage)
            if ((family + u" " + style).substr(0, LF_FULLFACESIZE - 1) == fullName) return true;
    return false;
}

}  // namespace

bool IsFaceOf(const SfntInfo& info, const WideString& fullName, const WideString& faceName,
              const WideString& style) {
    if (IsOwnFullName(info, fullName)) return true;
    if (!info.fullNamesAnyLanguage.empty()) return false;
    // Wine reports such a face with an empty full name; Windows may make one.
    WideString full = WithoutAt(fullName);
    if (!full.empty() && IsMadeOfFamilyAndStyle(info, full)) return true;
    if (!ContainsAsGdiReports(info.familiesAnyLanguage, WithoutAt(faceName), LF_FACESIZE)) return false;
    return info.subfamiliesAnyLanguage.empty() ||
           std::find(info.subfamiliesAnyLanguage.begin(), info.subfamiliesAnyLanguage.end(), style) !=
               info.subfamiliesAnyLanguage.end();
}

bool EntryIsFaceOf(const EnumeratedFace& entry, const SfntInfo& info) {
    const wchar_t* faceName = entry.logFont.lfFaceName;
    return IsFaceOf(info, entry.fullName, FromW(faceName, wcsnlen(faceName, LF_FACESIZE)), entry.style);
}

const SfntInfo* FileFaceOf(const FaceRecord& face, const std::vector<SfntInfo>& fileFaces) {
    // A face's own full name wins over another face's family and style.
    for (const SfntInfo& info : fileFaces)
        if (IsOwnFullName(info, face.name)) return &info;
    for (const SfntInfo& info : fileFaces)
        if (IsFaceOf(info, face.name, face.family, face.style)) return &info;
    return nullptr;
}

}  // namespace gw
