// The file fallback of the font registration: when the memory registration
// of SFNT data lists no face, a WOFF font is written to a "gwf" temporary
// file and registered from there (a plain SFNT file is registered from its
// own path), and the temporary file is deleted when the window closes.
//
// Wine keeps memory fonts for the life of the process and drops a second
// registration of a face it already has, so the second opening of a font in
// one process adds no face. The font is built so that the name lookup cannot
// find the face either. Its family name (ID 1) has two records: a Unicode-
// platform one, which GDI names the family by, and a German Windows record
// in the Shift-JIS encoding, which the page's reader prefers (Windows before
// Unicode; it does not look at the encoding) and which GDI cannot convert,
// so no face is known by that name.
#include <gtest/gtest.h>

#include <string>

#include "fontpage/font_page_window.h"
#include "fontpage/font_registration.h"
#include "sfnt_rewrite.h"
#include "win_test_support.h"

namespace {

using namespace gw;
using namespace gwtest;

std::wstring Wide(const WideString& s) { return std::wstring(s.begin(), s.end()); }

HWND OpenPage(HWND parent, const std::wstring& path) {
    static bool registered = RegisterFontPageClass(GetModuleHandleW(nullptr));
    (void)registered;
    return CreateFontPageWindow(GetModuleHandleW(nullptr), parent, WideString(path.begin(), path.end()), {});
}

std::wstring TempFolder() {
    wchar_t dir[MAX_PATH];
    DWORD n = GetTempPathW(MAX_PATH, dir);
    return std::wstring(dir, n);
}

int CountTemporaryFontFiles() {
    WIN32_FIND_DATAW found;
    HANDLE h = FindFirstFileW((TempFolder() + L"gwf*.tmp").c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) return 0;
    int n = 0;
    do ++n;
    while (FindNextFileW(h, &found));
    FindClose(h);
    return n;
}

uint64_t FileSizeOf(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA a{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &a)) return 0;
    return (uint64_t(a.nFileSizeHigh) << 32) | a.nFileSizeLow;
}

// A real TrueType font under names no other test uses; `tag` keeps the faces
// of separate runs in one process apart.
SfntTables RenamedFont(const std::u16string& tag) {
    SfntTables font = ParseSfnt(ReadFileBytes(
        TestFont(L"fonts-glyphicons-halflings/usr/share/fonts/truetype/glyphicons/glyphicons-halflings-regular.ttf")));
    if (!font.tables.count("name")) return {};
    font.tables["name"] = NameTable({{0, 3, 0, 1, u"Glyphwick Fallback Seen " + tag},
                                     {3, 1, 0x0409, 2, u"Regular"},
                                     {3, 1, 0x0409, 4, u"GW Fallback " + tag},
                                     {3, 1, 0x0409, 5, u"Version 1.000"},
                                     {3, 2, 0x0407, 1, u"Glyphwick Fallback Unseen " + tag}});
    return font;
}

// Whether GDI registers SFNT data from a file at all: the oracle for what
// the page's own file registration must have reported.
bool GdiRegistersFromFile(const Bytes& sfnt) {
    TempFile copy(L"gw-fallback-oracle.ttf");
    if (!copy.Write(sfnt.data(), sfnt.size())) return false;
    bool added = AddFontResourceExW(copy.path().c_str(), FR_PRIVATE, nullptr) != 0;
    if (added) RemoveFontResourceExW(copy.path().c_str(), FR_PRIVATE, nullptr);
    return added;
}

TEST(FileFallback, SecondOpeningRegistersFromAFileAndTheTemporaryFileGoesWithTheWindow) {
    static int run = 0;
    ++run;
    struct Case {
        bool woff;
    } cases[] = {{true}, {false}};
    for (const auto& c : cases) {
        const std::u16string tag = (c.woff ? u"Woff " : u"Sfnt ") + std::u16string(1, char16_t(u'A' + run % 26));
        SfntTables font = RenamedFont(tag);
        ASSERT_FALSE(font.tables.empty());
        const Bytes sfnt = BuildSfnt(font);
        const Bytes data = c.woff ? BuildWoff(font) : sfnt;
        TempFile file(c.woff ? L"gw-fallback.woff" : L"gw-fallback.ttf");
        ASSERT_TRUE(file.Write(data.data(), data.size()));
        HostWindow host;
        const std::wstring fullName = Wide(u"GW Fallback " + tag);
        const int filesBefore = CountTemporaryFontFiles();

        // First opening: the memory registration adds the face.
        HWND first = OpenPage(host.hwnd(), file.path());
        ASSERT_NE(first, nullptr);
        {
            const FontPageState& s = *FontPageStateOf(first);
            ASSERT_EQ(Wide(s.message), L"") << fullName;
            ASSERT_EQ(s.faces.size(), 1u);
            EXPECT_EQ(Wide(s.faces[0].name), fullName);
            EXPECT_NE(s.memFontHandle, nullptr);
            EXPECT_FALSE(s.fileFontRegistered);
            EXPECT_EQ(Wide(s.tempPath), L"");
        }
        DestroyWindow(first);

        // Second opening: nothing new from memory, nothing by name; the file fallback.
        HWND second = OpenPage(host.hwnd(), file.path());
        ASSERT_NE(second, nullptr);
        const FontPageState& s = *FontPageStateOf(second);
        EXPECT_EQ(s.memFontHandle, nullptr);  // removed before the file was tried
        const bool registers = GdiRegistersFromFile(sfnt);
        EXPECT_EQ(s.fileFontRegistered, registers) << fullName;
        const std::wstring temp = Wide(s.tempPath);
        if (c.woff) {
            ASSERT_NE(temp, L"");
            const std::wstring folder = TempFolder();
            EXPECT_EQ(temp.compare(0, folder.size(), folder), 0) << temp;
            const std::wstring name = temp.substr(folder.size());
            EXPECT_EQ(name.compare(0, 3, L"gwf"), 0) << name;
            EXPECT_EQ(name.substr(name.size() - 4), L".tmp") << name;
            EXPECT_TRUE(FileExists(temp));
            EXPECT_EQ(FileSizeOf(temp), s.unpackedSize);
            EXPECT_EQ(s.unpackedSize, sfnt.size());
            EXPECT_EQ(CountTemporaryFontFiles(), filesBefore + 1);
            if (registers) {
                EXPECT_EQ(Wide(s.registeredPath), temp);
            }
        } else {
            // A plain font file is registered from where it is; no copy is made.
            EXPECT_EQ(temp, L"");
            if (registers) {
                EXPECT_EQ(Wide(s.registeredPath), file.path());
            }
            EXPECT_EQ(CountTemporaryFontFiles(), filesBefore);
        }
        // GDI drops the repeated face from the file too, so the page says so.
        EXPECT_EQ(Wide(s.message), L"The font loaded, but GDI does not list any face from it.");
        DestroyWindow(second);

        if (c.woff) {
            EXPECT_FALSE(FileExists(temp)) << temp;
        }
        EXPECT_TRUE(FileExists(file.path()));  // the user's file is never deleted
        EXPECT_EQ(CountTemporaryFontFiles(), filesBefore);
    }
}

// The release on its own: every registration kind and the temporary file go,
// and the state forgets them.
TEST(FileFallback, ReleaseFontsRemovesTheFileRegistrationAndDeletesTheTemporaryFile) {
    SfntTables font = RenamedFont(u"Release");
    ASSERT_FALSE(font.tables.empty());
    const Bytes sfnt = BuildSfnt(font);
    wchar_t name[MAX_PATH];
    ASSERT_NE(GetTempFileNameW(TempFolder().c_str(), L"gwf", 0, name), 0u);
    TempFile temp(name + TempFolder().size());
    ASSERT_TRUE(temp.Write(sfnt.data(), sfnt.size()));
    ASSERT_NE(AddFontResourceExW(name, FR_PRIVATE, nullptr), 0);

    auto listed = [] {
        int n = 0;
        for (const auto& e : EnumerateFaces(nullptr)) n += e.fullName == u"GW Fallback Release";
        return n;
    };
    ASSERT_GT(listed(), 0);

    FontPageState s;
    s.fileFontRegistered = true;
    s.registeredPath = WideString(name, name + wcslen(name));
    s.tempPath = s.registeredPath;
    ReleaseFonts(s);
    EXPECT_FALSE(s.fileFontRegistered);
    EXPECT_EQ(Wide(s.tempPath), L"");
    EXPECT_FALSE(FileExists(name));
    EXPECT_EQ(listed(), 0);
    ReleaseFonts(s);  // a second release does nothing
    EXPECT_EQ(Wide(s.tempPath), L"");
}

}  // namespace
