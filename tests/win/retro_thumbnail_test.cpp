// Retro thumbnails: the direct path gives the pixels of the whole-cache path,
// and the export answers fonts and damaged files with null. That thumbnails
// of every corpus file leave nothing behind, the host's sweep checks
// (tests/host/test_robustness.py).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win32/wide.h"
#include "retro/document_loading.h"
#include "retro/win32/retro_thumbnail.h"
#include "shell/lister_api.h"
#include "win_test_support.h"

namespace {

using namespace gwtest;

// The module handle is static, so the DLL is loaded on the first call and stays loaded; the export
// is looked up on each call.
decltype(&ListGetPreviewBitmapW) PreviewW() {
    static HMODULE dll = LoadLibraryW(GW_PLUGIN_NAME);
    return reinterpret_cast<decltype(&ListGetPreviewBitmapW)>(GetProcAddress(dll, "ListGetPreviewBitmapW"));
}

// A bitmap's size and colours, copied out so that two can be compared after the bitmaps are gone.
// Equality includes the size, so 2x8 and 4x4 pictures of the same sixteen pixels differ.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    bool operator==(const Picture&) const = default;
};

// Takes the bitmap and deletes it.
Picture Read(HBITMAP bitmap) {
    Picture p;
    // A null bitmap becomes the empty 0x0 picture; the damaged-file checks tell a refusal by this
    // width of 0.
    if (!bitmap) return p;
    BITMAP info{};
    GetObjectW(bitmap, sizeof info, &info);
    p.width = info.bmWidth;
    p.height = info.bmHeight;
    BITMAPINFO header{};
    header.bmiHeader.biSize = sizeof header.bmiHeader;
    header.bmiHeader.biWidth = p.width;
    // A negative height asks for the rows from the top down, so the first pixel is the top left
    // one.
    header.bmiHeader.biHeight = -p.height;
    header.bmiHeader.biPlanes = 1;
    header.bmiHeader.biBitCount = 32;
    header.bmiHeader.biCompression = BI_RGB;
    // At 32 bits a pixel the rows need no padding, so width times height entries hold exactly what
    // GetDIBits writes.
    p.pixels.resize(size_t(p.width) * size_t(p.height));
    HDC screen = GetDC(nullptr);
    GetDIBits(screen, bitmap, 0, UINT(p.height), p.pixels.data(), &header, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    DeleteObject(bitmap);
    // The top byte of a BI_RGB pixel carries no colour; it is cleared so that it cannot make equal
    // pictures differ.
    for (uint32_t& px : p.pixels) px &= 0xFFFFFF;
    return p;
}

gw::WideString Wide(const std::wstring& s) { return gw::FromW(s.c_str()); }

TEST(RetroThumbnail, DirectPathGivesTheCachePathsPixels) {
    struct Case {
        std::wstring path;
        int mode;  // -1: the module's default
    } cases[] = {
        {CorpusFile(L"made/atari8/raw/PLAIN.FNT"), 0},
        {CorpusFile(L"made/atari8/raw/PLAIN.FNT"), 1},
        {CorpusFile(L"made/atari8/raw/PLAIN.FNT"), 2},
        {CorpusFile(L"made/raw2048/tiles2.fnt"), -1},
        {CorpusFile(L"amiga-bitmap/smugpie/fonts/native/Jubilee.font"), -1},
        {std::wstring(GW_FIXTURES) + L"/retro/ColourBlocks/8", -1},
        {std::wstring(GW_FIXTURES) + L"/retro/DejaVuSans.type", -1},
    };
    const std::pair<int, int> boxes[] = {{96, 96}, {256, 256}, {40, 30}, {500, 200}, {1024, 1024}};
    for (const Case& c : cases) {
        gw::RetroDocument doc;
        ASSERT_TRUE(gw::LoadRetroDocument(Wide(c.path), doc)) << std::string(c.path.begin(), c.path.end());
        // The default is settled once here, so that both paths are given the same mode.
        const int mode = c.mode >= 0 ? c.mode : gw::ChooseInitialMode(doc, -1);
        for (auto [w, h] : boxes) {
            const Picture direct = Read(gw::RetroThumbnail(doc, mode, w, h));
            const Picture reference = Read(gw::RetroThumbnailThroughCache(doc, mode, w, h));
            // Two null bitmaps would both read as empty pictures and compare equal; this stops the
            // test from passing on them.
            ASSERT_GT(direct.width, 0);
            EXPECT_LE(direct.width, w);
            EXPECT_LE(direct.height, h);
            EXPECT_TRUE(direct == reference)
                << std::string(c.path.begin(), c.path.end()) << " mode " << mode << " box " << w << "x" << h;
        }
    }
}

// Only a document that loads with characters in its first set has a
// thumbnail to give.
bool HasFirstSet(const std::wstring& path) {
    // The order matters: sets[0] is looked at only once the file has loaded and the list is known
    // not to be empty.
    gw::RetroDocument doc;
    return gw::LoadRetroDocument(Wide(path), doc) && !doc.sets.empty() && doc.sets[0].count > 0;
}

TEST(RetroThumbnail, ExportGivesNullForFontsDamagedFilesAndEmptyBoxes) {
    auto preview = PreviewW();
    ASSERT_NE(preview, nullptr);
    std::wstring ttf = TestFont(L"fonts-dejavu-core/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    std::wstring fon = TestFont(L"fonts-wine/usr/share/wine/fonts/sserife.fon");
    std::wstring atari = CorpusFile(L"made/atari8/raw/PLAIN.FNT");
    // 00 01 00 00 is the version that opens a TrueType file; the remaining twelve bytes are zero.
    char sfntStart[16] = {0, 1, 0, 0};
    struct Case {
        const char* what;
        WCHAR* path;
        int width, height;
        char* content;
        int contentLength;
    } cases[] = {
        {"TrueType", ttf.data(), 96, 96, nullptr, 0},
        {"TrueType with its start", ttf.data(), 96, 96, sfntStart, sizeof sfntStart},
        {".FON", fon.data(), 96, 96, nullptr, 0},
        {"no width", atari.data(), 0, 96, nullptr, 0},
        {"negative height", atari.data(), 96, -1, nullptr, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(preview(c.path, c.width, c.height, c.content, c.contentLength), nullptr) << c.what;

    // Damaged copies of an Amiga size file and of the typeface: cut short at
    // many lengths and with bytes flipped. Each gives a bitmap that fits the
    // box exactly when it still loads with a first set; nothing may crash.
    constexpr int kBox = 96;
    int made = 0, refused = 0;
    for (const std::wstring& source : {CorpusFile(L"made/amiga-bitmap/Fonts/Tagged/8"),
                                       std::wstring(GW_FIXTURES) + L"/retro/DejaVuSans.type"}) {
        HANDLE f = CreateFileW(source.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(f, INVALID_HANDLE_VALUE);
        std::vector<char> bytes(GetFileSize(f, nullptr));
        DWORD got = 0;
        ReadFile(f, bytes.data(), DWORD(bytes.size()), &got, nullptr);
        CloseHandle(f);
        // One temporary file serves all the damaged copies of a source, each check overwriting the
        // one before.
        TempFile damaged(L"gw-thumb-damaged");
        std::wstring path = damaged.path();
        // A failed ASSERT in here leaves only the lambda, so the loops below go on to the next
        // copy.
        auto check = [&](const std::vector<char>& copy, const std::string& label) {
            ASSERT_TRUE(damaged.Write(copy.data(), copy.size()));
            // The loader called directly from the test predicts the answer; the DLL's export must
            // then agree with it for the same file.
            const bool loads = HasFirstSet(path);
            const Picture thumbnail = Read(preview(path.data(), kBox, kBox, nullptr, 0));
            EXPECT_EQ(thumbnail.width > 0, loads) << label;
            if (thumbnail.width > 0) {
                // Fitting means that neither side exceeds the box and at least one fills it: 96x40
                // passes, 90x40 does not.
                EXPECT_TRUE(thumbnail.width <= kBox && thumbnail.height > 0 && thumbnail.height <= kBox &&
                            (thumbnail.width == kBox || thumbnail.height == kBox))
                    << label << ": " << thumbnail.width << "x" << thumbnail.height;
            }
            ++(loads ? made : refused);
        };
        const std::string name(source.begin(), source.end());
        // The step grows with the file, which keeps the cuts to 23 at most, and the added 1 keeps
        // it from being zero for a tiny file. For 1000 bytes the step is 44 and the cuts are 1, 45
        // and so on to 969; the whole file is never among them.
        for (size_t cut = 1; cut < bytes.size(); cut += bytes.size() / 23 + 1)
            check(std::vector<char>(bytes.begin(), bytes.begin() + std::ptrdiff_t(cut)),
                  name + " cut at " + std::to_string(cut));
        // Starts at 0, so the file's first bytes are damaged too. For 1000 bytes the step is 33,
        // giving 31 copies, the last flipped from byte 990.
        for (size_t at = 0; at < bytes.size(); at += bytes.size() / 31 + 1) {
            std::vector<char> flipped = bytes;
            // Inverts up to eight bytes, stopping at the file's end. Inverting changes every byte
            // it touches, whatever its value, so no copy equals the source.
            for (size_t i = at; i < std::min(flipped.size(), at + 8); ++i) flipped[i] = char(~flipped[i]);
            check(flipped, name + " flipped at " + std::to_string(at));
        }
    }
    // Both answers occur, so neither half of the rule is checked in vain.
    EXPECT_GT(made, 0);
    EXPECT_GT(refused, 0);
}

}  // namespace
