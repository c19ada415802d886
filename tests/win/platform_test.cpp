// The Win32 platform services as the font page uses them.
#include <gtest/gtest.h>

#include "platform/platform.h"
#include "win_test_support.h"

namespace {

using namespace gw;
using namespace gwtest;

// A file another program holds open is still read when that program lets
// others read it: the reader shares writing and deletion, as an editor or a
// download in progress requires. One that shares nothing cannot be opened.
TEST(ReadWholeFile, FileHeldOpenByAnotherProgramIsReadWhenItSharesReading) {
    TempFile file(L"gw-held-open.ttf");
    ASSERT_TRUE(file.Write("wOFF", 4));
    const struct {
        const char* what;
        DWORD access;
        DWORD share;
        bool read;
    } cases[] = {
        {"writer", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, true},
        {"writer that may delete", GENERIC_WRITE | DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
         true},
        {"reader", GENERIC_READ, FILE_SHARE_READ, true},
        {"exclusive", GENERIC_READ, 0, false},
    };
    for (const auto& c : cases) {
        HANDLE holder = CreateFileW(file.path().c_str(), c.access, c.share, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(holder, INVALID_HANDLE_VALUE) << c.what;
        FontBytes bytes;
        WideString message;
        const WideString path(file.path().begin(), file.path().end());
        EXPECT_EQ(ReadWholeFile(path, 1024, bytes, message), c.read) << c.what;
        if (c.read) {
            EXPECT_EQ(bytes, (FontBytes{'w', 'O', 'F', 'F'})) << c.what;
        } else {
            EXPECT_EQ(message, u"Cannot open the file.") << c.what;
        }
        CloseHandle(holder);
    }
}

}  // namespace
