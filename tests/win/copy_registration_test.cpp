// Under Wine the font page registers a private "gwf" temporary copy of the
// SFNT data from a file (Wine gives back nothing of a removed memory
// registration); the copy goes when the window closes, and with it the face.
// Wine drops a second registration of a face it already has, so a page of
// the same font opened meanwhile shows the first page's face: the first
// page's close hands its registration over rather than taking the face
// away. The memory-first registration and its file fallback, Windows' path,
// are tested through the host's Windows font mode (test_windows_fonts.py).
//
// The test fonts are real TrueType data under names no other test uses.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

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

uint64_t FileSizeOf(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA a{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &a)) return 0;
    return (uint64_t(a.nFileSizeHigh) << 32) | a.nFileSizeLow;
}

// A real TrueType font under names no other test uses; `tag` keeps the faces
// of separate runs in one process apart. Unless `findable`, its family name
// (ID 1) has a second record, a German Windows one in the Shift-JIS encoding,
// which the page's reader prefers (Windows before Unicode; it does not look
// at the encoding) and which GDI cannot convert: no face is known by that
// name, so only the new-face difference finds the face.
SfntTables RenamedFont(const std::u16string& tag, bool findable = false) {
    SfntTables font = ParseSfnt(ReadFileBytes(
        TestFont(L"fonts-glyphicons-halflings/usr/share/fonts/truetype/glyphicons/glyphicons-halflings-regular.ttf")));
    if (!font.tables.count("name")) return {};
    std::vector<NameEntry> names = {{0, 3, 0, 1, u"Glyphwick Fallback Seen " + tag},
                                     {3, 1, 0x0409, 2, u"Regular"},
                                     {3, 1, 0x0409, 4, u"GW Fallback " + tag},
                                     {3, 1, 0x0409, 5, u"Version 1.000"}};
    if (!findable) names.push_back({3, 2, 0x0407, 1, u"Glyphwick Fallback Unseen " + tag});
    font.tables["name"] = NameTable(names);
    return font;
}

int ListedFaces(const std::wstring& fullName) {
    int n = 0;
    for (const auto& e : EnumerateFaces(nullptr)) n += Wide(e.fullName) == fullName;
    return n;
}

std::wstring MustBeACopy(const FontPageState& s, size_t size) {
    const std::wstring temp = Wide(s.tempPath);
    const std::wstring folder = TempFolder() + L"Glyphwick\\";
    EXPECT_EQ(temp.compare(0, folder.size(), folder), 0) << temp;
    const std::wstring name = temp.substr(std::min(folder.size(), temp.size()));
    EXPECT_EQ(name.compare(0, 3, L"gwf"), 0) << name;
    EXPECT_TRUE(s.fileFontRegistered);
    EXPECT_EQ(Wide(s.registeredPath), temp);
    EXPECT_EQ(s.memFontHandle, nullptr);
    EXPECT_TRUE(FileExists(temp));
    EXPECT_EQ(FileSizeOf(temp), size);
    return temp;
}

TEST(CopyRegistration, EachOpeningRegistersACopyThatGoesWithItsWindow) {
    static int run = 0;
    ++run;
    for (bool woff : {true, false}) {
        const std::u16string tag = (woff ? u"Woff " : u"Sfnt ") + std::u16string(1, char16_t(u'A' + run % 26));
        SfntTables font = RenamedFont(tag);
        ASSERT_FALSE(font.tables.empty());
        const Bytes sfnt = BuildSfnt(font);
        const Bytes data = woff ? BuildWoff(font) : sfnt;
        TempFile file(woff ? L"gw-copy.woff" : L"gw-copy.ttf");
        ASSERT_TRUE(file.Write(data.data(), data.size()));
        HostWindow host;
        const std::wstring fullName = Wide(u"GW Fallback " + tag);

        // Other programs of the prefix write "gwf" files too: the test
        // follows the page's own files by name. A second opening after the
        // close registers afresh and finds the face again: the first
        // registration is gone, not dropped twice.
        for (int opening = 1; opening <= 2; ++opening) {
            HWND page = OpenPage(host.hwnd(), file.path());
            ASSERT_NE(page, nullptr);
            const FontPageState& s = *FontPageStateOf(page);
            ASSERT_EQ(Wide(s.message), L"") << fullName << " opening " << opening;
            ASSERT_EQ(s.faces.size(), 1u);
            EXPECT_EQ(Wide(s.faces[0].name), fullName);
            const std::wstring temp = MustBeACopy(s, sfnt.size());
            EXPECT_NE(temp, file.path());
            EXPECT_EQ(ListedFaces(fullName), 1) << opening;
            DestroyWindow(page);
            EXPECT_FALSE(FileExists(temp)) << temp;
            EXPECT_EQ(ListedFaces(fullName), 0) << "the face stays after its window closed, opening " << opening;
        }
        EXPECT_TRUE(FileExists(file.path()));  // the user's file is never deleted
    }
}

// Two pages of one font at once, closed in either order: the face stays
// while either is open, and the last close takes it and both copies.
TEST(CopyRegistration, TheFaceStaysUntilTheLastPageShowingItCloses) {
    static int run = 0;
    ++run;
    for (bool firstClosesFirst : {true, false}) {
        const std::u16string tag = u"Twice " + std::u16string(1, char16_t(u'A' + run % 26)) +
                                   (firstClosesFirst ? u"1" : u"2");
        // The second page finds the first page's face by its name.
        SfntTables font = RenamedFont(tag, true);
        ASSERT_FALSE(font.tables.empty());
        const Bytes sfnt = BuildSfnt(font);
        TempFile file(L"gw-twice.ttf");
        ASSERT_TRUE(file.Write(sfnt.data(), sfnt.size()));
        HostWindow host;
        const std::wstring fullName = Wide(u"GW Fallback " + tag);

        HWND first = OpenPage(host.hwnd(), file.path());
        HWND second = OpenPage(host.hwnd(), file.path());
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        std::vector<std::wstring> copies;
        for (HWND page : {first, second}) {
            const FontPageState& s = *FontPageStateOf(page);
            ASSERT_EQ(Wide(s.message), L"") << fullName;
            ASSERT_EQ(s.faces.size(), 1u);
            EXPECT_EQ(Wide(s.faces[0].name), fullName);
            copies.push_back(MustBeACopy(s, sfnt.size()));
        }
        EXPECT_NE(copies[0], copies[1]);
        HWND closing = firstClosesFirst ? first : second;
        HWND staying = firstClosesFirst ? second : first;
        DestroyWindow(closing);
        EXPECT_EQ(ListedFaces(fullName), 1) << "the open page lost its face";
        for (const std::wstring& copy : copies) EXPECT_TRUE(FileExists(copy)) << copy;
        EXPECT_EQ(FontPageStateOf(staying)->heldRegistrations.size(), 1u);
        DestroyWindow(staying);
        EXPECT_EQ(ListedFaces(fullName), 0);
        for (const std::wstring& copy : copies) EXPECT_FALSE(FileExists(copy)) << copy;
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
