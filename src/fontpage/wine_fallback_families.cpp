/*
 * Matches the names of parsed faces against a fixed table by linear search, keeping no state
 * between calls. Each face's names go one by one through a single name test, and the first match
 * settles the answer for the whole list.
 */
#include "fontpage/wine_fallback_families.h"

#include <algorithm>
#include <string_view>

namespace gw {
namespace {

// Wine 10.0's two fallbacks and every family its default font links name;
// a link takes effect only where the system has the family, but a font of
// that name registered then joins it.
constexpr std::string_view kFallbackFamilies[] = {
    "Tahoma",
    "Microsoft Sans Serif",
    "Batang",
    "BatangChe",
    "Gulim",
    "GulimChe",
    "Malgun Gothic",
    "Malgun Gothic Bold",
    "Malgun Gothic Semilight",
    "Meiryo",
    "Meiryo Bold",
    "Meiryo UI",
    "Meiryo UI Bold",
    "Microsoft JhengHei",
    "Microsoft JhengHei Bold",
    "Microsoft JhengHei UI",
    "Microsoft JhengHei UI Bold",
    "Microsoft JhengHei UI Light",
    "Microsoft YaHei",
    "Microsoft YaHei Bold",
    "Microsoft YaHei Light",
    "Microsoft YaHei UI",
    "Microsoft YaHei UI Bold",
    "Microsoft YaHei UI Light",
    "MingLiU",
    "MingLiU_HKSCS",
    "MS Mincho",
    "MS PMincho",
    "MS UI Gothic",
    "PMingLiU",
    "Segoe UI",
    "Segoe UI Bold",
    "Segoe UI Light",
    "Segoe UI Semibold",
    "Segoe UI Semilight",
    "Segoe UI Symbol",
    "SimSun",
    "Yu Gothic UI",
    "Yu Gothic UI Bold",
    "Yu Gothic UI Light",
};

// Folds only A to Z, whatever the locale: u'M' becomes u'm', while digits, spaces and non-ASCII
// units pass unchanged. That suffices because the table is plain ASCII.
char16_t AsciiLower(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; }

bool SameIgnoringCase(const WideString& name, std::string_view family) {
    // The lengths must be compared first: std::equal takes its range from name alone and would
    // read past the end of a shorter family. It also rules out prefix matches, so "Meiryo Bold"
    // (11) needs its own entry beside "Meiryo" (6).
    return name.size() == family.size() &&
           std::equal(name.begin(), name.end(), family.begin(),
                      [](char16_t a, char b) { return AsciiLower(a) == AsciiLower(char16_t(b)); });
}

// An empty name matches nothing, since no table entry is empty.
bool IsFallbackFamily(const WideString& name) {
    return std::any_of(std::begin(kFallbackFamilies), std::end(kFallbackFamilies),
                       [&](std::string_view family) { return SameIgnoringCase(name, family); });
}

bool AnyIsFallbackFamily(const std::vector<WideString>& names) {
    return std::any_of(names.begin(), names.end(), IsFallbackFamily);
}

}  // namespace

bool HasAFamilyWineFallsBackOn(const std::vector<SfntInfo>& faces) {
    // An empty list of faces gives false.
    return std::any_of(faces.begin(), faces.end(), [](const SfntInfo& face) {
        return IsFallbackFamily(face.family) || IsFallbackFamily(face.fullName) ||
               AnyIsFallbackFamily(face.familiesAnyLanguage) || AnyIsFallbackFamily(face.fullNamesAnyLanguage);
    });
}

}  // namespace gw
