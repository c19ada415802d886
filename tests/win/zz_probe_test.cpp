/*
 * Builds several fonts that differ only in their name table, registers each from memory with
 * Windows, then prints what face enumeration reports for them. The first listing covers the faces
 * found without a name filter, the second asks for particular names. It asserts nothing, so the
 * result is the printed KEY and BY lines.
 */
#include <gtest/gtest.h>
#include "fontpage/font_registration.h"
#include "sfnt_rewrite.h"
#include "win_test_support.h"
using namespace gw; using namespace gwtest;
TEST(Probe, Names) {
    SfntTables base = ParseSfnt(ReadFileBytes(TestFont(L"fonts-glyphicons-halflings/usr/share/fonts/truetype/glyphicons/glyphicons-halflings-regular.ttf")));
    std::vector<std::vector<NameEntry>> variants = {
        {{3,2,0x409,1,u"Hidden B"},{3,1,0x409,1,u"Glyphwick Probe B"},{3,1,0x409,2,u"Regular"},{3,1,0x409,4,u"GW Probe B"},{3,1,0x409,5,u"Version 1.000"}},
        {{3,1,0x409,1,u"Glyphwick Probe C"},{3,1,0x409,2,u"Regular"},{3,1,0x409,4,u"GW Probe C"},{3,1,0x409,5,u"Version 1.000"},{3,2,0x409,1,u"Hidden C"}},
        {{3,1,0x407,1,u"Glyphwick Probe D"},{3,1,0x409,2,u"Regular"},{3,1,0x409,4,u"GW Probe D"},{3,1,0x409,5,u"Version 1.000"}},
        {{3,1,0x407,1,u"Glyphwick Probe E"},{3,1,0x409,2,u"Regular"},{3,1,0x409,4,u"GW Probe E"},{3,1,0x409,5,u"Version 1.000"},{3,2,0x409,1,u"Hidden E"}},
        {{3,1,0x409,1,u"Glyphwick Probe Fallback Seen Release"},{3,1,0x409,2,u"Regular"},{3,1,0x409,4,u"GW Probe F"},{3,1,0x409,5,u"Version 1.000"}},
        {{3,1,0x409,1,u"Glyphwick Probe G"},{3,1,0x409,2,u"Regular"},{3,1,0x409,4,u"GW Probe G"},{3,1,0x409,5,u"Version 1.000"},{3,10,0x409,1,u"Hidden G"}},
    };
    for (auto& v : variants) {
        // Each variant starts from a fresh copy of the base tables, so no name record carries over
        // to the next font.
        SfntTables f = base; f.tables["name"] = NameTable(v);
        Bytes d = BuildSfnt(f); DWORD n = 0;
        AddFontMemResourceEx(d.data(), DWORD(d.size()), nullptr, &n);
    }
    for (const auto& e : EnumerateFaces(nullptr)) { WideString k = FaceKey(e); if (k.substr(0,2) == u"GW") printf("KEY %ls\n", std::wstring(k.begin(), k.end()).c_str()); }
    // The last query is the first 31 characters of variant F's 37-character name, the longest that
    // fits a 32-unit LF_FACESIZE buffer with its terminator.
    for (const char16_t* q : {u"Hidden B", u"Hidden C", u"Hidden E", u"Hidden G", u"Glyphwick Probe Fallback Seen R"}) {
        WideString w = q;
        for (const auto& e : EnumerateFaces(&w)) { WideString k = FaceKey(e); printf("BY %ls: %ls\n", (const wchar_t*)q, std::wstring(k.begin(), k.end()).c_str()); }
    }
}
