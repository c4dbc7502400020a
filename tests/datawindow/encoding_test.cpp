// Definition files in every encoding the painter writes read as the same UTF-8 text.
#include "host/base/file.h"
#include "tests/datawindow/fixture.h"
#include "tests/support/support.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace fenqar::host {
namespace {

using testing::fixture_text;
using testing::load;

// The system code page follows the environment's locale alone.
struct EnvGuard {
    explicit EnvGuard(const char* lang) : lang_("LANG", lang) {}
    fenqar::test::ScopedEnv all_{"LC_ALL", nullptr};
    fenqar::test::ScopedEnv ctype_{"LC_CTYPE", nullptr};
    fenqar::test::ScopedEnv lang_;
};

TEST(DatawindowEncoding, EveryEncodingGivesTheSameAnswers) {
    EnvGuard env("zh_CN.GBK"); // the 8-bit Chinese file is read in the system code page
    struct Case {
        const char* fixture;
        const char* title;
        const char* face;
        const char* city;
    } cases[] = {
        {"d_utf8_bom", "城市 – Größe", "宋体", "北京"},
        {"d_utf16", "城市 – Größe", "宋体", "北京 😀"},
        {"d_hex", "城市 – Größe", "宋体", "北京 😀"},
        {"d_gbk", "城市", "宋体", "北京"},
    };
    for (const auto& c : cases) {
        DataStore ds;
        load(ds, c.fixture);
        EXPECT_EQ(ds.describe("t_title.Text"), c.title) << c.fixture;
        EXPECT_EQ(ds.describe("t_title.Font.Face"), c.face) << c.fixture;
        EXPECT_EQ(ds.get_item_string(1, "city").value_or("?"), c.city) << c.fixture;
        EXPECT_EQ(ds.describe("DataWindow.Objects"), "t_title\tcity") << c.fixture;
    }
}

TEST(DatawindowEncoding, Utf16WithoutItsMarkIsToldByItsNulBytes) {
    std::string marked;
    ASSERT_EQ(base::read_file((testing::fixtures() / "d_utf16.srd").string(), marked),
              base::read_status::ok);
    ASSERT_TRUE(marked.starts_with("\xFF\xFE"));
    const std::string little = marked.substr(2);
    std::string big = little;
    for (size_t i = 0; i + 1 < big.size(); i += 2)
        std::swap(big[i], big[i + 1]);
    for (const std::string& bytes : {little, big}) {
        DataStore ds;
        ASSERT_EQ(ds.create(decode_definition(bytes)), 1);
        EXPECT_EQ(ds.describe("t_title.Text"), "城市 – Größe");
        EXPECT_EQ(ds.get_item_string(1, "city").value_or("?"), "北京 😀");
    }
    // Chinese text whose characters end in a NUL byte (一 is 00 4E) is still UTF-16.
    EXPECT_EQ(decode_definition(std::string("a\0=\0\"\0\0N\"\0", 10)), "a=\"一\"");
}

TEST(DatawindowEncoding, EightBitTextOutsideAChineseLocaleIsWindows1252) {
    EnvGuard env("de_DE.UTF-8");
    DataStore ds;
    load(ds, "d_cp1252");
    EXPECT_EQ(ds.describe("t_title.Text"), "Größe – €");
    EXPECT_EQ(ds.get_item_string(1, 1).value_or("?"), "Zürich");
}

TEST(DatawindowEncoding, HexEscapes) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"a$$HEX2$$ce57025e$$ENDHEX$$b", "a城市b"},
        {"$$HEX2$$3dd800de$$ENDHEX$$", "😀"},                  // a surrogate pair
        {"$$HEX1$$3dd8$$ENDHEX$$", "\xEF\xBF\xBD"},           // an unpaired surrogate
        {"$$HEX1$$zz00$$ENDHEX$$", "$$HEX1$$zz00$$ENDHEX$$"}, // not an escape: kept
        {"$$HEX1$$4100", "$$HEX1$$4100"},
        {"$$HEX$$", "$$HEX$$"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decode_hex_escapes(c.in), c.out) << c.in;
}

TEST(DatawindowEncoding, MalformedBytesNeverFail) {
    // odd UTF-16 length, invalid UTF-8 in a UTF-8-marked file, NUL bytes
    EXPECT_EQ(decode_definition(std::string("\xFF\xFE"
                                            "a\0b",
                                            5)),
              "a\xEF\xBF\xBD");
    EXPECT_FALSE(decode_definition("\xEF\xBB\xBF"
                                   "a\xFF"
                                   "b")
                     .empty());
    EXPECT_EQ(decode_definition(std::string("a\0b", 3)), "ab");
    EXPECT_TRUE(is_valid_utf8("城市"));
    EXPECT_FALSE(is_valid_utf8("\xC0\x80"));     // overlong
    EXPECT_FALSE(is_valid_utf8("\xED\xA0\x80")); // a surrogate
    EXPECT_FALSE(is_valid_utf8("\xE5\x9F"));     // cut short
}

} // namespace
} // namespace fenqar::host
