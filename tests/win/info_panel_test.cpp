// The information rows' own formatting.
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "font_page_fixture.h"
#include "fontpage/info_panel.h"

namespace {

using namespace gw;
using namespace gwtest;

// Sets the C locale for its lifetime, as a host may do for its own reasons.
class CLocale {
public:
    explicit CLocale(const char* name) : saved_(std::setlocale(LC_ALL, nullptr)) {
        set_ = std::setlocale(LC_ALL, name) != nullptr;
    }
    ~CLocale() { std::setlocale(LC_ALL, saved_.c_str()); }
    bool set() const { return set_; }

private:
    std::string saved_;
    bool set_ = false;
};

TEST(InfoPanel, ByteSizesKeepTheirDecimalPointUnderAnyCLocale) {
    CLocale german("German_Germany.1252");
    ASSERT_TRUE(german.set());
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");  // the locale really has a decimal comma
    const struct {
        uint64_t bytes;
        const wchar_t* text;
    } cases[] = {
        {0, L"0 B"},
        {1023, L"1023 B"},
        {1024, L"1.0 KB (1024 B)"},
        {1536, L"1.5 KB (1536 B)"},
        {759720, L"741.9 KB (759720 B)"},
        {1048575, L"1024.0 KB (1048575 B)"},
        {1048576, L"1.00 MB (1048576 B)"},
        {134217728, L"128.00 MB (134217728 B)"},
    };
    for (const auto& c : cases) EXPECT_EQ(Wide(FormatByteSize(c.bytes)), c.text) << c.bytes;
}

}  // namespace
