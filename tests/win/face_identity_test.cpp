// Telling which face of the file a face that GDI lists is, by names that do
// not depend on the user's language.
#include <gtest/gtest.h>

#include <vector>

#include "fontpage/face_identity.h"

namespace {

using namespace gw;

SfntInfo Face(std::vector<WideString> families, std::vector<WideString> styles, std::vector<WideString> fullNames) {
    SfntInfo info;
    info.familiesAnyLanguage = std::move(families);
    info.subfamiliesAnyLanguage = std::move(styles);
    info.fullNamesAnyLanguage = std::move(fullNames);
    if (!info.fullNamesAnyLanguage.empty()) info.fullName = info.fullNamesAnyLanguage.front();
    return info;
}

TEST(IsFaceOf, FullNamesInAnyLanguageOrFamilyAndStyleWithoutOne) {
    const SfntInfo sharp = Face({u"WenQuanYi Zen Hei Sharp", u"文泉驿点阵正黑"}, {u"Regular"},
                                {u"WenQuanYi Zen Hei Sharp", u"文泉驿点阵正黑"});
    const SfntInfo prefix = Face({u"DejaVu"}, {u"Regular"}, {u"DejaVu Prefix Test"});
    const SfntInfo nameless = Face({u"GW Family And Style Only With A Long Family"}, {u"Regular", u"常规"}, {});
    const WideString longName(70, u'x');
    const SfntInfo longFull = Face({u"Long"}, {u"Regular"}, {longName});
    struct Case {
        const char* what;
        const SfntInfo& info;
        WideString fullName, faceName, style;
        bool expected;
    } cases[] = {
        {"US English full name", sharp, u"WenQuanYi Zen Hei Sharp", u"WenQuanYi Zen Hei Sharp", u"Regular", true},
        {"Chinese full name", sharp, u"文泉驿点阵正黑", u"文泉驿点阵正黑", u"Regular", true},
        {"vertical twin", sharp, u"@文泉驿点阵正黑", u"@文泉驿点阵正黑", u"Regular", true},
        {"another face of the collection", sharp, u"WenQuanYi Zen Hei", u"WenQuanYi Zen Hei", u"Regular", false},
        {"installed font whose name the family begins", prefix, u"DejaVu Sans", u"DejaVu Sans", u"Book", false},
        {"own full name", prefix, u"DejaVu Prefix Test", u"DejaVu", u"Regular", true},
        {"family alone when the face has a full name", prefix, u"", u"DejaVu", u"Regular", false},
        {"no full name: family cut to 31 units", nameless, u"", u"GW Family And Style Only With A", u"Regular", true},
        {"no full name: style in another language", nameless, u"", u"GW Family And Style Only With A", u"常规", true},
        {"no full name: another style", nameless, u"", u"GW Family And Style Only With A", u"Bold", false},
        {"no full name: another family", nameless, u"", u"GW Family And Style Only", u"Regular", false},
        {"no full name: one made of family and style", nameless,
         u"GW Family And Style Only With A Long Family Regular", u"GW Family And Style Only With A", u"Regular", true},
        {"full name cut to 63 units", longFull, longName.substr(0, 63), u"Long", u"Regular", true},
        {"full name cut shorter", longFull, longName.substr(0, 62), u"Long", u"Regular", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsFaceOf(c.info, c.fullName, c.faceName, c.style), c.expected) << c.what;
}

TEST(FileFaceOf, OwnFullNameWinsOverAnotherFacesFamilyAndStyle) {
    // Face 0 has no full name; GDI's name made of its family and style is
    // face 1's own full name.
    const std::vector<SfntInfo> faces = {Face({u"Mix"}, {u"Bold"}, {}), Face({u"Mix"}, {u"Bold"}, {u"Mix Bold"})};
    FaceRecord record;
    record.name = u"Mix Bold";
    record.family = u"Mix";
    record.style = u"Bold";
    EXPECT_EQ(FileFaceOf(record, faces), &faces[1]);
    record.name = u"Mix";
    EXPECT_EQ(FileFaceOf(record, faces), &faces[0]);
    record.name = u"Other";
    record.family = u"Other";
    EXPECT_EQ(FileFaceOf(record, faces), nullptr);
}

}  // namespace
