// Which fonts Wine 10 would take as a fallback for other fonts' characters,
// and so keep the memory registration there: a face whose family or full
// name, in any language and in any case (Wine compares names ignoring case),
// is one Wine falls back on. Tahoma's own page under Wine 10 is in
// tests/host/test_font_memory.py.
#include <gtest/gtest.h>

#include <vector>

#include "fontpage/wine_fallback_families.h"

namespace {

using namespace gw;

struct FallbackCase {
    const char* what;
    SfntInfo face;
    bool fallback;
};

SfntInfo Face(const WideString& family, const WideString& fullName) {
    SfntInfo info;
    info.family = family;
    info.fullName = fullName;
    return info;
}

SfntInfo FaceNamedIn(std::vector<WideString> families, std::vector<WideString> fullNames) {
    SfntInfo info = Face(u"Glyphwick Other", u"Glyphwick Other");
    info.familiesAnyLanguage = std::move(families);
    info.fullNamesAnyLanguage = std::move(fullNames);
    return info;
}

TEST(WineFallbackFamilies, FacesWineFallsBackOnAreKnownByAnyOfTheirNames) {
    const FallbackCase cases[] = {
        {"Tahoma", Face(u"Tahoma", u"Tahoma"), true},
        {"Tahoma's bold face", Face(u"Tahoma", u"Tahoma Bold"), true},
        {"another case", Face(u"TAHOMA", u"tahoma"), true},
        {"a full name alone", Face(u"Glyphwick Other", u"Microsoft Sans Serif"), true},
        {"a linked family in another language", FaceNamedIn({u"\u5B8B\u4F53", u"SimSun"}, {}), true},
        {"a linked full name in another language", FaceNamedIn({}, {u"MS UI Gothic"}), true},
        {"a family that begins like one", Face(u"Tahoma Sans", u"Tahoma Sans"), false},
        {"a family within one", Face(u"Sans Serif", u"Microsoft Sans"), false},
        {"Chinese names of another family", FaceNamedIn({u"\u6587\u6CC9\u9A5B\u6B63\u9ED1"}, {}), false},
        {"DejaVu Sans", Face(u"DejaVu Sans", u"DejaVu Sans"), false},
    };
    for (const FallbackCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(HasAFamilyWineFallsBackOn({c.face}), c.fallback);
    }
    // A collection is one registration: one such face is enough.
    EXPECT_TRUE(HasAFamilyWineFallsBackOn({Face(u"DejaVu Sans", u"DejaVu Sans"), Face(u"Gulim", u"Gulim")}));
    EXPECT_FALSE(HasAFamilyWineFallsBackOn({}));
}

}  // namespace
