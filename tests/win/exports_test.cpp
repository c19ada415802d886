// The plug-in's exports, called through the built DLL as the host calls them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "shell/lister_api.h"
#include "win_test_support.h"

namespace {

using namespace gwtest;

// Loads the built DLL and looks up each export by its undecorated name. The initialisers run in
// declaration order, so dll must stay the first member: every Get call after it reads that handle.
// The types come from decltype on the declarations in lister_api.h, which is unevaluated, so the
// test needs no link to the functions themselves and a changed signature carries over. The library
// is not freed, so the pointers hold until the process ends.
struct Plugin {
    HMODULE dll = LoadLibraryW(GW_PLUGIN_NAME);
    template <typename F>
    F Get(const char* name) const {
        // GetProcAddress gives null for a name that is not exported. The null is passed on here
        // and shows up in the first test, while a later test would crash on calling it.
        return reinterpret_cast<F>(GetProcAddress(dll, name));
    }
    decltype(&ListLoad) load = Get<decltype(&ListLoad)>("ListLoad");
    decltype(&ListLoadW) loadW = Get<decltype(&ListLoadW)>("ListLoadW");
    decltype(&ListLoadNext) loadNext = Get<decltype(&ListLoadNext)>("ListLoadNext");
    decltype(&ListLoadNextW) loadNextW = Get<decltype(&ListLoadNextW)>("ListLoadNextW");
    decltype(&ListCloseWindow) close = Get<decltype(&ListCloseWindow)>("ListCloseWindow");
    decltype(&ListGetDetectString) detect = Get<decltype(&ListGetDetectString)>("ListGetDetectString");
    decltype(&ListSendCommand) command = Get<decltype(&ListSendCommand)>("ListSendCommand");
    decltype(&ListSetDefaultParams) params = Get<decltype(&ListSetDefaultParams)>("ListSetDefaultParams");
    decltype(&ListGetPreviewBitmap) preview = Get<decltype(&ListGetPreviewBitmap)>("ListGetPreviewBitmap");
    decltype(&ListGetPreviewBitmapW) previewW = Get<decltype(&ListGetPreviewBitmapW)>("ListGetPreviewBitmapW");
};

// The static loads the DLL on the first call, and the tests then share that one instance along
// with whatever state it keeps between them.
const Plugin& ThePlugin() {
    static Plugin p;
    return p;
}

std::wstring ClassOf(HWND hwnd) {
    // The buffer starts zeroed, so a failed GetClassNameW yields an empty string that matches no
    // expected class.
    wchar_t name[64] = {};
    GetClassNameW(hwnd, name, 64);
    return name;
}

std::wstring DejaVu() { return TestFont(L"fonts-dejavu-core/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"); }

TEST(Exports, AllTenAreExportedUnderPlainNames) {
    const Plugin& p = ThePlugin();
    ASSERT_NE(p.dll, nullptr);
    EXPECT_TRUE(p.load && p.loadW && p.loadNext && p.loadNextW && p.close && p.detect && p.command && p.params &&
                p.preview && p.previewW);
}

TEST(Exports, DetectStringIsCopiedWholeOrTruncatedToTheBuffer) {
    const Plugin& p = ThePlugin();
    char full[1024];
    // Filling with 'x' leaves no zero byte behind, so the string can only end where the call
    // itself wrote a terminator.
    std::memset(full, 'x', sizeof full);
    p.detect(full, sizeof full);
    std::string text = full;
    EXPECT_EQ(text,
              R"(EXT="TTF" | EXT="OTF" | EXT="TTC" | EXT="OTC" | EXT="WOFF" | EXT="WOFF2" | EXT="FON" | )"
              R"(EXT="FNT" | EXT="FN2" | ([0]=0 & [1]=0 & [2]=3 & [3]=243) | EXT="FONT" | EXT="OTAG" | EXT="TYPE")");
    EXPECT_EQ(text.size(), 183u);

    char small[100];
    std::memset(small, 'x', sizeof small);
    p.detect(small, sizeof small);
    // The size passed counts the terminator: of the 183 characters, 100 bytes hold the first 99
    // and a zero.
    EXPECT_EQ(std::strlen(small), 99u);
    EXPECT_EQ(std::string(small), text.substr(0, 99));

    // With room for one byte, only the terminator fits.
    char one[1] = {'x'};
    p.detect(one, 1);
    EXPECT_EQ(one[0], '\0');
}

TEST(Exports, NullNamesGiveTheFailureResults) {
    const Plugin& p = ThePlugin();
    HostWindow host;
    EXPECT_EQ(p.load(host.hwnd(), nullptr, 0), nullptr);
    EXPECT_EQ(p.loadW(host.hwnd(), nullptr, 0), nullptr);
    // The reload calls report failure as 1, while the calls that return a handle report it as
    // null.
    EXPECT_EQ(p.loadNext(host.hwnd(), host.hwnd(), nullptr, 0), 1);
    EXPECT_EQ(p.loadNextW(host.hwnd(), host.hwnd(), nullptr, 0), 1);
    EXPECT_EQ(p.preview(nullptr, 64, 64, nullptr, 0), nullptr);
    EXPECT_EQ(p.previewW(nullptr, 64, 64, nullptr, 0), nullptr);
    p.params(nullptr);  // ignored, must not crash
}

TEST(Exports, AFontOpensInTheFontPageWhichRefusesToReloadInPlace) {
    const Plugin& p = ThePlugin();
    HostWindow host;
    std::wstring path = DejaVu();
    HWND page = p.loadW(host.hwnd(), path.data(), 0);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(ClassOf(page), L"GlyphwickWLX");
    EXPECT_EQ(GetParent(page), host.hwnd());
    RECT client{};
    GetClientRect(host.hwnd(), &client);
    RECT r{};
    GetWindowRect(page, &r);
    // GetWindowRect gives screen coordinates and GetClientRect starts at 0, so only the width can
    // be compared with client.right.
    EXPECT_EQ(r.right - r.left, client.right);
    EXPECT_EQ(GetFocus(), page);

    // Even the path already showing is refused with 1, and the refusal must leave the open page
    // intact.
    EXPECT_EQ(p.loadNextW(host.hwnd(), page, path.data(), 0), 1);
    EXPECT_TRUE(IsWindow(page));
    EXPECT_EQ(ClassOf(page), L"GlyphwickWLX");
    p.close(page);
    EXPECT_FALSE(IsWindow(page));
}

TEST(Exports, NarrowNameIsConvertedFromTheAnsiCodePage) {
    const Plugin& p = ThePlugin();
    HostWindow host;
    std::wstring wide = DejaVu();
    // Each wchar_t is cut down to a char, which keeps its value only for ASCII.
    std::string narrow(wide.begin(), wide.end());  // the path is plain ASCII
    HWND page = p.load(host.hwnd(), narrow.data(), 0);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(ClassOf(page), L"GlyphwickWLX");
    EXPECT_EQ(p.loadNext(host.hwnd(), page, narrow.data(), 0), 1);
    p.close(page);
}

TEST(Exports, CommandsOnAFontPage) {
    const Plugin& p = ThePlugin();
    HostWindow host;
    std::wstring missing = L"Z:/nonexistent/missing.ttf";
    // A file that cannot be opened still gives a page, which carries the error as its message.
    HWND page = p.loadW(host.hwnd(), missing.data(), 0);
    ASSERT_NE(page, nullptr);
    struct Case {
        int command, parameter, result;
    } cases[] = {{1, 0, 0}, {2, 128, 0}, {3, 0, 0}, {4, 50, 0}, {5, 0, 1}, {0, 0, 1}, {-1, 0, 1}};
    for (const auto& c : cases) EXPECT_EQ(p.command(page, c.command, c.parameter), c.result) << c.command;
    // Read after all seven commands, so the ones following the copy (command 1) must leave the
    // clipboard text alone.
    EXPECT_EQ(ClipboardText(), L"Cannot open the file.");
    p.close(page);
}

TEST(Exports, CommandsOnAWindowWithoutStateFail) {
    const Plugin& p = ThePlugin();
    HostWindow host;
    HWND other = CreateWindowExW(0, L"STATIC", L"", WS_CHILD, 0, 0, 10, 10, host.hwnd(), nullptr, nullptr, nullptr);
    for (int command : {1, 2, 3, 4}) EXPECT_EQ(p.command(other, command, 0), 1) << command;
    DestroyWindow(other);
}

// A host may pass any window. Only the font page's own user data is a page's
// state: a window of another class, or of a class of the same name that
// another module registered, keeps whatever its owner put there (here an
// address nothing is mapped at), and the commands fail without reading it.
TEST(Exports, CommandsOnAnotherWindowWithUserDataFailWithoutReadingIt) {
    const Plugin& p = ThePlugin();
    HostWindow host;
    // The font page's name in a module of its own (the test's module has the
    // test build's font page class).
    HINSTANCE module = GetModuleHandleW(L"kernel32.dll");
    WNDCLASSW own{};
    own.lpfnWndProc = DefWindowProcW;
    // Window classes are kept apart by module as well as name. Registering under another module
    // avoids a clash, and CreateWindowExW below must pass the same module to get this class.
    own.hInstance = module;
    own.lpszClassName = L"GlyphwickWLX";
    ASSERT_NE(RegisterClassW(&own), 0);
    for (const wchar_t* windowClass : {L"STATIC", L"GlyphwickWLX"}) {
        SCOPED_TRACE(windowClass);
        HWND other = CreateWindowExW(0, windowClass, L"", WS_CHILD, 0, 0, 10, 10, host.hwnd(), nullptr, module,
                                     nullptr);
        ASSERT_NE(other, nullptr);
        // Address 0x10 lies in the lowest pages, which are never mapped, so a command that
        // followed the pointer would crash the test.
        SetWindowLongPtrW(other, GWLP_USERDATA, LONG_PTR(0x10));
        for (int command : {1, 2, 3, 4, 5}) EXPECT_EQ(p.command(other, command, 0), 1) << command;
        DestroyWindow(other);
    }
    // Unregistering fails while a window of the class exists, so it comes after the loop. A class
    // left behind would make RegisterClassW fail when the test is repeated in one process.
    UnregisterClassW(L"GlyphwickWLX", module);
}

// An Amiga outline font (contents file 0F03 + tag file) whose tag file names
// a TrueType file that lies in "_truetype" beside it.
TEST(Exports, OutlineFontWithATrueTypeFileOpensThatFontNamingTheRequestedFile) {
    const Plugin& p = ThePlugin();
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    std::wstring dir = std::wstring(temp) + L"gw-redirect-test";
    // The result is ignored because the folder may remain from an earlier run; the checked copy
    // below fails if it could not be made.
    CreateDirectoryW(dir.c_str(), nullptr);
    CreateDirectoryW((dir + L"\\_truetype").c_str(), nullptr);
    std::wstring ttf = dir + L"\\_truetype\\DejaVuSans.ttf";
    ASSERT_TRUE(CopyFileW(DejaVu().c_str(), ttf.c_str(), FALSE));
    // Tag list: (tag, value) pairs of big-endian 32-bit numbers, a zero
    // terminator, then the text the TrueType tag points to.
    const char name[] = "FONTS:truetype/dejavusans.TTF";
    std::string tags;
    auto be32 = [&](uint32_t v) {
        // Highest byte first: 0x9101 becomes 00 00 91 01.
        for (int shift : {24, 16, 8, 0}) tags.push_back(char((v >> shift) & 0xFF));
    };
    // Six numbers of four bytes take 24 bytes, so the text appended next starts at offset 24, the
    // value given for tag 0x9101. Adding a pair moves the text by 8 and that value must follow.
    be32(0x80001001), be32(0), be32(0x9101), be32(24), be32(0), be32(0);
    // sizeof includes the terminating zero, so the text in the file is zero-terminated.
    tags.append(name, sizeof name);
    TempFile tagFile(L"gw-redirect-test\\Vera.otag");
    ASSERT_TRUE(tagFile.Write(tags.data(), tags.size()));
    TempFile contents(L"gw-redirect-test\\Vera.font");
    const unsigned char outlineContents[] = {0x0F, 0x03, 0x00, 0x00};
    ASSERT_TRUE(contents.Write(outlineContents, sizeof outlineContents));

    HostWindow host;
    std::wstring requested = contents.path();
    HWND page = p.loadW(host.hwnd(), requested.data(), 0);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(ClassOf(page), L"GlyphwickWLX");
    EXPECT_EQ(p.command(page, 1, 0), 0);
    std::wstring copied = ClipboardText();
    // rfind with position 0 tests for a prefix. The name expected is spelled as on disk, not as in
    // the tag file, whose letter case differs.
    EXPECT_EQ(copied.rfind(L"File: DejaVuSans.ttf\r\nOpened via: Vera.font\r\n", 0), 0u)
        << std::string(copied.begin(), copied.end());
    EXPECT_NE(copied.find(L"Name: DejaVu Sans\r\n"), std::wstring::npos);
    p.close(page);
    DeleteFileW(ttf.c_str());
    // RemoveDirectoryW takes only an empty folder, so the font copy is deleted first.
    RemoveDirectoryW((dir + L"\\_truetype").c_str());
}

}  // namespace
