/*
 * Creates small or sparse files in a scratch folder and reads them back through ReadWholeFile,
 * checking the result, the bytes and the message text. The sizes tried are zero, three bytes,
 * exactly a limit and one byte over it, and one path does not exist. The fixture makes the folder
 * before each test, and its helpers record the paths they create so that the folder can be emptied
 * and removed afterwards.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/text.h"
#include "decode/container.h"
#include "platform/platform.h"

namespace gw {
namespace {

// A scratch folder removed with its files at the end of each test.
class ReadWholeFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/gw-read-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        // rmdir removes only an empty folder, so the files go first. A test that creates a file
        // without the helpers must add its path to files_, or the folder stays behind.
        for (const std::string& f : files_) unlink(f.c_str());
        rmdir(dir_.c_str());
    }
    std::string Write(const std::string& name, const std::string& content) {
        std::string path = dir_ + "/" + name;
        FILE* f = fopen(path.c_str(), "wb");
        EXPECT_NE(f, nullptr);
        if (f) {
            fwrite(content.data(), 1, content.size(), f);
            fclose(f);
        }
        files_.push_back(path);
        return path;
    }
    // A sparse file: only its size is real, so huge limits cost no disk.
    std::string Sparse(const std::string& name, off_t size) {
        std::string path = dir_ + "/" + name;
        int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
        EXPECT_GE(fd, 0);
        // Growing the new empty file leaves a hole that reads back as zero bytes.
        EXPECT_EQ(ftruncate(fd, size), 0);
        close(fd);
        files_.push_back(path);
        return path;
    }
    std::string dir_;
    std::vector<std::string> files_;
};

TEST_F(ReadWholeFileTest, ThreeByteFileReadsAndIsAFontResource) {
    std::string path = Write("three.bin", "abc");
    FontBytes bytes;
    // The preset text shows that a successful read leaves the message alone.
    WideString message = u"untouched";
    ASSERT_TRUE(ReadWholeFile(Utf8ToWide(path), kFontPageReadLimit, bytes, message));
    EXPECT_EQ(bytes, (FontBytes{'a', 'b', 'c'}));
    EXPECT_EQ(message, u"untouched");
    EXPECT_EQ(DetectContainer(bytes), ContainerKind::FontResource);
}

TEST_F(ReadWholeFileTest, EmptyFileReadsAsEmptyBytes) {
    std::string path = Write("empty.bin", "");
    // Starts with three bytes to show that a read replaces the old content and does not append to
    // it.
    FontBytes bytes = {1, 2, 3};
    WideString message;
    ASSERT_TRUE(ReadWholeFile(Utf8ToWide(path), kRedirectReadLimit, bytes, message));
    EXPECT_TRUE(bytes.empty());
    EXPECT_TRUE(message.empty());
}

TEST_F(ReadWholeFileTest, FileOfExactlyTheLimitIsReadOneMoreByteIsRefused) {
    std::string exact = Sparse("exact.bin", off_t(kFontPageReadLimit));
    std::string over = Sparse("over.bin", off_t(kFontPageReadLimit + 1));
    FontBytes bytes;
    WideString message;
    ASSERT_TRUE(ReadWholeFile(Utf8ToWide(exact), kFontPageReadLimit, bytes, message));
    EXPECT_EQ(bytes.size(), kFontPageReadLimit);
    EXPECT_TRUE(message.empty());
    // Swapping with a temporary frees the buffer, which is as large as the limit; clear() would
    // keep that memory allocated.
    FontBytes().swap(bytes);

    EXPECT_FALSE(ReadWholeFile(Utf8ToWide(over), kFontPageReadLimit, bytes, message));
    EXPECT_EQ(message, u"File is too large or its size is unknown.");
}

TEST_F(ReadWholeFileTest, SmallLimitsOfTheOtherCallersApplyTheSameWay) {
    std::string exact = Sparse("redirect.bin", off_t(kRedirectReadLimit));
    std::string over = Sparse("retro.bin", off_t(kRetroReadLimit + 1));
    FontBytes bytes;
    WideString message;
    EXPECT_TRUE(ReadWholeFile(Utf8ToWide(exact), kRedirectReadLimit, bytes, message));
    // The file that just passed is refused once the limit is one byte lower, so the boundary
    // follows the argument.
    EXPECT_FALSE(ReadWholeFile(Utf8ToWide(exact), kRedirectReadLimit - 1, bytes, message));
    EXPECT_FALSE(ReadWholeFile(Utf8ToWide(over), kRetroReadLimit, bytes, message));
    EXPECT_EQ(message, u"File is too large or its size is unknown.");
}

TEST_F(ReadWholeFileTest, MissingFileCannotBeOpened) {
    FontBytes bytes;
    WideString message;
    // The folder exists and only the file is absent, and the message differs from the one for an
    // oversized file.
    EXPECT_FALSE(ReadWholeFile(Utf8ToWide(dir_ + "/nothing-here.ttf"), kFontPageReadLimit, bytes, message));
    EXPECT_EQ(message, u"Cannot open the file.");
}

}  // namespace
}  // namespace gw
