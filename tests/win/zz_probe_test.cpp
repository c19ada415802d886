#include <gtest/gtest.h>
#include "fontpage/font_registration.h"
#include "sfnt_rewrite.h"
#include "win_test_support.h"
using namespace gw; using namespace gwtest;
static void Dump(const char* what) {
    printf("-- %s %zu\n", what, EnumerateFaces(nullptr).size());
    for (const auto& e : EnumerateFaces(nullptr)) {
        std::wstring k(FaceKey(e).begin(), FaceKey(e).end());
        if (k.find(L"GW") != std::wstring::npos || k.find(L"GLYPHICONS") != std::wstring::npos || k.find(L"Glyphwick") != std::wstring::npos) printf("KEY %ls\n", k.c_str());
    }
}
TEST(Probe, Names) {
    Bytes orig = ReadFileBytes(TestFont(L"fonts-glyphicons-halflings/usr/share/fonts/truetype/glyphicons/glyphicons-halflings-regular.ttf"));
    SfntTables base = ParseSfnt(orig);
    DWORD n = 0;
    AddFontMemResourceEx(orig.data(), DWORD(orig.size()), nullptr, &n);
    printf("orig added %lu\n", n);
    Dump("orig");
    Bytes rebuilt = BuildSfnt(base);
    printf("rebuilt %zu orig %zu\n", rebuilt.size(), orig.size());
    AddFontMemResourceEx(rebuilt.data(), DWORD(rebuilt.size()), nullptr, &n);
    Dump("rebuilt unchanged");
    SfntTables f = base;
    f.tables["name"] = NameTable({{3,1,0x409,1,u"Glyphwick Probe A"},{3,1,0x409,2,u"Regular"},{3,1,0x409,4,u"GW Probe A"},{3,1,0x409,5,u"Version 1.000"}});
    Bytes d = BuildSfnt(f);
    AddFontMemResourceEx(d.data(), DWORD(d.size()), nullptr, &n);
    Dump("renamed A");
    f.tables["name"] = WindowsNameTable(u"Glyphwick Probe W", u"GW Probe W");
    d = BuildSfnt(f);
    AddFontMemResourceEx(d.data(), DWORD(d.size()), nullptr, &n);
    Dump("renamed W");
}
