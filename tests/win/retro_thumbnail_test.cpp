// Retro thumbnails: the direct path gives the pixels of the whole-cache path,
// the export answers fonts and damaged files with null, and many thumbnails
// leave no GDI objects or handles behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/resource_counts.h"
#include "platform/win32/wide.h"
#include "retro/document_loading.h"
#include "retro/win32/retro_thumbnail.h"
#include "shell/lister_api.h"
#include "win_test_support.h"

namespace {

using namespace gwtest;

decltype(&ListGetPreviewBitmapW) PreviewW() {
    static HMODULE dll = LoadLibraryW(GW_PLUGIN_NAME);
    return reinterpret_cast<decltype(&ListGetPreviewBitmapW)>(GetProcAddress(dll, "ListGetPreviewBitmapW"));
}

struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    bool operator==(const Picture&) const = default;
};

// Takes the bitmap and deletes it.
Picture Read(HBITMAP bitmap) {
    Picture p;
    if (!bitmap) return p;
    BITMAP info{};
    GetObjectW(bitmap, sizeof info, &info);
    p.width = info.bmWidth;
    p.height = info.bmHeight;
    BITMAPINFO header{};
    header.bmiHeader.biSize = sizeof header.bmiHeader;
    header.bmiHeader.biWidth = p.width;
    header.bmiHeader.biHeight = -p.height;
    header.bmiHeader.biPlanes = 1;
    header.bmiHeader.biBitCount = 32;
    header.bmiHeader.biCompression = BI_RGB;
    p.pixels.resize(size_t(p.width) * size_t(p.height));
    HDC screen = GetDC(nullptr);
    GetDIBits(screen, bitmap, 0, UINT(p.height), p.pixels.data(), &header, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    DeleteObject(bitmap);
    for (uint32_t& px : p.pixels) px &= 0xFFFFFF;
    return p;
}

gw::WideString Wide(const std::wstring& s) { return gw::FromW(s.c_str()); }

TEST(RetroThumbnail, DirectPathGivesTheCachePathsPixels) {
    struct Case {
        std::wstring path;
        int mode;  // -1: the module's default
    } cases[] = {
        {CorpusFile(L"atari8/raw/BROADWAY.FNT"), 0},
        {CorpusFile(L"atari8/raw/BROADWAY.FNT"), 1},
        {CorpusFile(L"atari8/raw/BROADWAY.FNT"), 2},
        {CorpusFile(L"raw2048/eightbit/robos.fnt"), -1},
        {CorpusFile(L"amiga-bitmap/smugpie/fonts/native/Jubilee.font"), -1},
        {std::wstring(GW_FIXTURES) + L"/retro/ColourBlocks/8", -1},
        {std::wstring(GW_FIXTURES) + L"/retro/DejaVuSans.type", -1},
    };
    const std::pair<int, int> boxes[] = {{96, 96}, {256, 256}, {40, 30}, {500, 200}, {1024, 1024}};
    for (const Case& c : cases) {
        gw::RetroDocument doc;
        ASSERT_TRUE(gw::LoadRetroDocument(Wide(c.path), doc)) << std::string(c.path.begin(), c.path.end());
        const int mode = c.mode >= 0 ? c.mode : gw::ChooseInitialMode(doc, -1);
        for (auto [w, h] : boxes) {
            const Picture direct = Read(gw::RetroThumbnail(doc, mode, w, h));
            const Picture reference = Read(gw::RetroThumbnailThroughCache(doc, mode, w, h));
            ASSERT_GT(direct.width, 0);
            EXPECT_LE(direct.width, w);
            EXPECT_LE(direct.height, h);
            EXPECT_TRUE(direct == reference)
                << std::string(c.path.begin(), c.path.end()) << " mode " << mode << " box " << w << "x" << h;
        }
    }
}

TEST(RetroThumbnail, ExportGivesNullForFontsDamagedFilesAndEmptyBoxes) {
    auto preview = PreviewW();
    ASSERT_NE(preview, nullptr);
    std::wstring ttf = TestFont(L"fonts-dejavu-core/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    EXPECT_EQ(preview(ttf.data(), 96, 96, nullptr, 0), nullptr);
    std::wstring fon = TestFont(L"fonts-wine/usr/share/wine/fonts/sserife.fon");
    EXPECT_EQ(preview(fon.data(), 96, 96, nullptr, 0), nullptr);
    EXPECT_EQ(preview(nullptr, 96, 96, nullptr, 0), nullptr);
    std::wstring atari = CorpusFile(L"atari8/raw/BROADWAY.FNT");
    EXPECT_EQ(preview(atari.data(), 0, 96, nullptr, 0), nullptr);
    EXPECT_EQ(preview(atari.data(), 96, -1, nullptr, 0), nullptr);

    // Damaged copies of an Amiga size file and of the typeface: cut short at
    // many lengths and with bytes flipped. Whatever loads gives a bitmap,
    // the rest null; nothing may crash.
    for (const std::wstring& source : {CorpusFile(L"amiga-bitmap/aros-russian/Fonts/topaz/8"),
                                       std::wstring(GW_FIXTURES) + L"/retro/DejaVuSans.type"}) {
        HANDLE f = CreateFileW(source.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(f, INVALID_HANDLE_VALUE);
        std::vector<char> bytes(GetFileSize(f, nullptr));
        DWORD got = 0;
        ReadFile(f, bytes.data(), DWORD(bytes.size()), &got, nullptr);
        CloseHandle(f);
        TempFile damaged(L"gw-thumb-damaged");
        std::wstring path = damaged.path();
        for (size_t cut = 1; cut < bytes.size(); cut += bytes.size() / 23 + 1) {
            ASSERT_TRUE(damaged.Write(bytes.data(), cut));
            if (HBITMAP b = preview(path.data(), 96, 96, nullptr, 0)) DeleteObject(b);
        }
        for (size_t at = 0; at < bytes.size(); at += bytes.size() / 31 + 1) {
            std::vector<char> flipped = bytes;
            for (size_t i = at; i < std::min(flipped.size(), at + 8); ++i) flipped[i] = char(~flipped[i]);
            ASSERT_TRUE(damaged.Write(flipped.data(), flipped.size()));
            if (HBITMAP b = preview(path.data(), 96, 96, nullptr, 0)) DeleteObject(b);
        }
    }
}

TEST(RetroThumbnail, ThumbnailsOfTheWholeCorpusLeaveNothingBehind) {
    auto preview = PreviewW();
    std::vector<std::wstring> files;
    gwtest::CollectFiles(GW_CORPUS, files);
    ASSERT_GT(files.size(), 50u);
    auto round = [&] {
        int made = 0;
        for (std::wstring& file : files) {
            for (int side : {96, 256}) {
                if (HBITMAP b = preview(file.data(), side, side, nullptr, 0)) {
                    DeleteObject(b);
                    ++made;
                }
            }
        }
        return made;
    };
    const int first = round();  // what is made once per process is not a leak
    EXPECT_GT(first, 40);
    const gw::host::ResourceCounts before = gw::host::MeasureResources();
    EXPECT_EQ(round(), first);
    const gw::host::ResourceCounts after = gw::host::MeasureResources();
    EXPECT_EQ(gw::host::FormatResources(before), gw::host::FormatResources(after));
}

}  // namespace
