// The temporary copy's writer: a new file under a name nobody holds, with
// exactly the data, and never a file that was there before.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fontpage/temporary_font_file.h"
#include "win_test_support.h"

namespace {

using namespace gw;
using namespace gwtest;

// Copies unit by unit, since WideString and std::wstring are distinct types; both hold 16-bit
// units on Windows.
std::wstring Wide(const WideString& s) { return std::wstring(s.begin(), s.end()); }

// A folder of its own under the temporary folder, removed with its files.
class ScratchFolder {
public:
    // A folder left by an earlier run is simply used again, because the result of CreateDirectoryW
    // is not looked at. GetTempPathW ends its path with a backslash, so the name can be appended
    // directly.
    ScratchFolder() {
        wchar_t dir[MAX_PATH];
        GetTempPathW(MAX_PATH, dir);
        path_ = std::wstring(dir) + L"gw-temporary-font-test\\";
        CreateDirectoryW(path_.c_str(), nullptr);
    }
    ~ScratchFolder() {
        // RemoveDirectoryW removes only an empty folder, so the files go first. CollectFiles adds
        // its own separator, hence the path without its final backslash.
        std::vector<std::wstring> files;
        CollectFiles(path_.substr(0, path_.size() - 1), files);
        for (const auto& f : files) DeleteFileW(f.c_str());
        RemoveDirectoryW(path_.c_str());
    }
    const std::wstring& path() const { return path_; }
    std::wstring File(const wchar_t* name) const { return path_ + name; }

private:
    std::wstring path_;
};

// Reads at most 1 MiB, enough for the data used here. A file that cannot be opened gives
// "<missing>", which differs from the empty string of an empty file.
std::string Contents(const std::wstring& path) {
    HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return "<missing>";
    std::string bytes(1 << 20, '\0');
    DWORD got = 0;
    ReadFile(f, bytes.data(), DWORD(bytes.size()), &got, nullptr);
    CloseHandle(f);
    bytes.resize(got);
    return bytes;
}

// CREATE_NEW refuses a name that already exists, so a leftover file fails the test instead of
// being overwritten. The assertion leaves only this function, not the calling test.
void Put(const std::wstring& path, const std::string& bytes) {
    HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(f, bytes.data(), DWORD(bytes.size()), &written, nullptr);
    CloseHandle(f);
}

TEST(TemporaryFontFile, WritesANewFileUnderTheFirstFreeName) {
    ScratchFolder folder;
    const FontBytes data = {'O', 'T', 'T', 'O', 0, 1, 2, 255};
    // Built from the iterators, so the zero byte in the middle does not end the string.
    const std::string expected(data.begin(), data.end());
    struct Case {
        const char* what;
        uint16_t first;
        std::vector<const wchar_t*> taken;  // names made before the writer runs
        const wchar_t* written;
    };
    // The number is written as four upper-case hex digits and counts up past taken names: from
    // 00FE, with 00FE and 00FF taken, the next is 0100. After FFFF it wraps to 0000.
    const Case cases[] = {
        {"a free first name", 0x1234, {}, L"gwf1234.tmp"},
        {"two names taken", 0x00FE, {L"gwf00FE.tmp", L"gwf00FF.tmp"}, L"gwf0100.tmp"},
        {"the last number taken: round to the first", 0xFFFF, {L"gwfFFFF.tmp"}, L"gwf0000.tmp"},
    };
    for (const Case& c : cases) {
        for (const wchar_t* name : c.taken) Put(folder.File(name), "someone else's");
        const std::wstring made = Wide(WriteTemporaryFontIn(folder.path().c_str(), c.first, data));
        EXPECT_EQ(made, folder.File(c.written)) << c.what;
        EXPECT_EQ(Contents(made), expected) << c.what;
        for (const wchar_t* name : c.taken) EXPECT_EQ(Contents(folder.File(name)), "someone else's") << c.what;
        // Both kinds of file are deleted so that the next case starts from an empty folder.
        DeleteFileW(made.c_str());
        for (const wchar_t* name : c.taken) DeleteFileW(folder.File(name).c_str());
    }
}

// Failure is reported as an empty path.
TEST(TemporaryFontFile, AFolderThatCannotTakeTheFileGivesNoName) {
    const FontBytes data = {1, 2, 3};
    EXPECT_EQ(Wide(WriteTemporaryFontIn(L"Z:\\no\\such\\folder\\", 1, data)), L"");
}

// Where each writer puts its file: the fallback's in the temporary folder,
// Wine's copies in their own folder there, which is made again when it went.
TEST(TemporaryFontFile, EachCopyLiesInItsFolderAndHoldsTheData) {
    const FontBytes data(100000, 0x5A);
    wchar_t dir[MAX_PATH];
    // The constructor receives `dir` as a pointer and reads it only after GetTempPathW has filled
    // it, so the order in which the arguments are evaluated does not matter.
    const std::wstring temp(dir, GetTempPathW(MAX_PATH, dir));
    struct Case {
        const char* what;
        WideString (*write)(const FontBytes&);
        std::wstring folder;
        bool removeFolderFirst;
    };
    // The order matters: the second case leaves Wine's folder in place, and the third asserts that
    // it can remove it.
    const Case cases[] = {
        {"the fallback's copy", WriteTemporaryFont, temp, false},
        {"Wine's copy", WriteFontCopyForWine, temp + L"Glyphwick\\", false},
        {"Wine's copy after its folder was removed", WriteFontCopyForWine, temp + L"Glyphwick\\", true},
    };
    for (const Case& c : cases) {
        if (c.removeFolderFirst) {
            std::vector<std::wstring> files;
            CollectFiles(c.folder.substr(0, c.folder.size() - 1), files);
            for (const auto& f : files) DeleteFileW(f.c_str());
            ASSERT_TRUE(RemoveDirectoryW(c.folder.c_str())) << c.what;
        }
        const std::wstring made = Wide(c.write(data));
        ASSERT_FALSE(made.empty()) << c.what;
        EXPECT_EQ(made.compare(0, c.folder.size(), c.folder), 0) << c.what << ": " << made;
        EXPECT_EQ(made.compare(c.folder.size(), 3, L"gwf"), 0) << c.what << ": " << made;
        // No further backslash after the folder means the file lies directly in it, not in a
        // subfolder.
        EXPECT_EQ(made.find(L'\\', c.folder.size()), std::wstring::npos) << c.what << ": " << made;
        // Compared inside EXPECT_TRUE, so a mismatch does not print two strings of 100000 bytes.
        EXPECT_TRUE(Contents(made) == std::string(data.begin(), data.end())) << c.what;
        DeleteFileW(made.c_str());
    }
}

}  // namespace
