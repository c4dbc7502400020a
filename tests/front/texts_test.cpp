// The message texts: the three sets byte for byte, language codes, the locale, placeholders and
// the picture's file name.
#include "fenqar/front/n_fenqar_main.h"
#include "fenqar/front/n_fenqar_resource.h"
#include "tests/support/support.h"

#include <gtest/gtest.h>

namespace fenqar {
namespace {

using test::ScopedEnv;

// One object is switched through the three codes, and each text is compared exactly, including
// trailing spaces and line breaks. The expected strings are literals of this source file, so its
// encoding must stay as it is. BIG5 selects the traditional Chinese texts; they are compared in
// the same encoding as the others.
TEST(Texts, ThreeSetsByteForByte) {
    n_fenqar_resource r;
    r.of_setlanguage("EN");
    EXPECT_EQ(r.fontname, "Arial");
    EXPECT_EQ(r.warning, "warning");
    EXPECT_EQ(r.tips, "Tips");
    EXPECT_EQ(r.workinprocessing, "Work in processing .....");
    // The {1} stays in the stored text and is filled in later by of_format. The line break is a
    // carriage return plus a line feed.
    EXPECT_EQ(r.fileexists, "The file {1} already exists,\r\nDo you wish to overwrite it?");
    EXPECT_EQ(r.filewriteerror,
              "Could not create file {1}.\r\nPlease verify that the correct path and file name!");
    EXPECT_EQ(r.openfileconfirm, "The file {1} generated success!\r\nDo you want to open it?");
    EXPECT_EQ(r.runexcelapperror, "Unable to run the microsoft excel application!");
    EXPECT_EQ(r.cancelquestion, "Do you want to cancel generate file?");
    // The six unit words are joined in the order hour, minute, second, each singular before its
    // plural.
    EXPECT_EQ(r.hour + r.hours + r.minute + r.minutes + r.second + r.seconds,
              "HourHoursMinuteMinutesSecondSeconds");
    EXPECT_EQ(r.remaintimes, "Remaining times: ");
    // The bar marks where one text ends, so a letter moved from one to the other would be noticed.
    EXPECT_EQ(r.ok + "|" + r.cancel, "OK|Cancel");

    r.of_setlanguage("CN");
    EXPECT_EQ(r.fontname, "宋体");
    EXPECT_EQ(r.ok + r.cancel + r.warning + r.tips, "确定取消警告提示");
    EXPECT_EQ(r.workinprocessing, "正在生成Excel文件,请稍侯..... ");
    EXPECT_EQ(r.fileexists, "文件 {1} 已经存在,是否继续? ");
    EXPECT_EQ(r.filewriteerror, "文件路径 {1} 不能写入数据,请检查文件路径是否有效!");
    // Two spaces stand before {1} here, while the BIG5 text has none. Such differences between the
    // sets are part of what is checked, so do not align them.
    EXPECT_EQ(r.openfileconfirm, "文件已成功生成到  {1},\r\n你是否需要现在就打开这个文件?");
    EXPECT_EQ(r.runexcelapperror, "不能运行Excel程序,请检查是否已安装Microsoft Excel软件!");
    EXPECT_EQ(r.cancelquestion, "是否取消生成Excel文件?");
    // Singular and plural are the same word here, so each unit appears twice.
    EXPECT_EQ(r.hour + r.hours + r.minute + r.minutes + r.second + r.seconds,
              "小时小时分钟分钟秒秒");
    EXPECT_EQ(r.remaintimes, "大约还需要");

    r.of_setlanguage("BIG5");
    EXPECT_EQ(r.fontname, "細明體");
    EXPECT_EQ(r.ok + r.cancel + r.warning + r.tips, "確認取消警告提示");
    EXPECT_EQ(r.workinprocessing, "正在生成Excel文件,請稍侯..... ");
    EXPECT_EQ(r.fileexists, "文件 {1} 已經存在,是否繼續? ");
    EXPECT_EQ(r.filewriteerror, "文件路徑{1} 不能寫入數據,請檢查文件路徑是否有效!");
    EXPECT_EQ(r.openfileconfirm, "文件已成功生成到{1},\r\n你是否需要現在就打開這個文件?");
    EXPECT_EQ(r.runexcelapperror, "不能運行Excel程序,請檢查是否已安裝Microsoft Excel軟件!");
    EXPECT_EQ(r.cancelquestion, "是否取消生成Excel文件?");
    EXPECT_EQ(r.hour + r.hours + r.minute + r.minutes + r.second + r.seconds,
              "小時小時分鐘分鐘秒秒");
    // This one ends in a colon and a space, unlike the CN text, which has neither.
    EXPECT_EQ(r.remaintimes, "大約還需要: ");
}

// A code is stripped of spaces and put in upper case, and then wins over the locale: "en " gives
// EN under zh_CN. An unknown code such as DE is kept as the language but gets the CN texts. An
// empty or all-space code follows the locale: zh_CN gives CN, zh_TW and zh_HK give BIG5, and the
// others tried, zh_SG among them, give EN. A tab does not count as blank, so it is treated as an
// unknown code.
TEST(Texts, LanguageCodesAndLocale) {
    struct Case {
        const char* code;
        const char* lang; // the locale's LANG
        const char* language;
        const char* fontname;
    } cases[] = {
        {"en ", "zh_CN.UTF-8", "EN", "Arial"}, {" big5", "en_US.UTF-8", "BIG5", "細明體"},
        {"cn", "en_US.UTF-8", "CN", "宋体"},   {"DE", "en_US.UTF-8", "DE", "宋体"},
        {"", "zh_CN.UTF-8", "CN", "宋体"},     {"   ", "zh_TW.UTF-8", "BIG5", "細明體"},
        {"", "zh_HK.UTF-8", "BIG5", "細明體"}, {"", "en_US.UTF-8", "EN", "Arial"},
        {"", "zh_SG.UTF-8", "EN", "Arial"},    {"\t", "en_US.UTF-8", "\t", "宋体"},
    };
    for (const Case& c : cases) {
        // LC_ALL and LC_MESSAGES take precedence over LANG, so they are given no value here to let
        // LANG decide. The three guards must still be alive when of_setlanguage runs.
        ScopedEnv all("LC_ALL", nullptr), messages("LC_MESSAGES", nullptr), lang("LANG", c.lang);
        n_fenqar_resource r;
        r.of_setlanguage(c.code);
        // The quotes in the failure message make codes of only spaces visible.
        EXPECT_EQ(r.language, c.language) << "'" << c.code << "' " << c.lang;
        EXPECT_EQ(r.fontname, c.fontname) << "'" << c.code << "' " << c.lang;
    }
}

// One object goes from EN to BIG5 and the other straight to BIG5. A text that the second call
// failed to set would keep its English value and make the two differ.
TEST(Texts, LaterLanguageReplacesEveryText) {
    n_fenqar_resource en, big5;
    en.of_setlanguage("EN");
    en.of_setlanguage("BIG5");
    big5.of_setlanguage("BIG5");
    // A text added to the resource must be added to this list too, or this test will not notice
    // when it is left over from the previous language.
    const auto fields = [](const n_fenqar_resource& r) {
        return std::vector<std::string>{r.language,
                                        r.fontname,
                                        r.ok,
                                        r.cancel,
                                        r.warning,
                                        r.tips,
                                        r.workinprocessing,
                                        r.fileexists,
                                        r.filewriteerror,
                                        r.openfileconfirm,
                                        r.runexcelapperror,
                                        r.cancelquestion,
                                        r.hour,
                                        r.hours,
                                        r.minute,
                                        r.minutes,
                                        r.second,
                                        r.seconds,
                                        r.remaintimes};
    };
    EXPECT_EQ(fields(en), fields(big5));
}

// The text from the first opening brace to the next closing brace is replaced, whatever is between
// them, and only once: "{1} and {1}" becomes "x and {1}". A closing brace before the opening one
// is ignored, and without a complete pair the text comes back unchanged.
TEST(Texts, FormatReplacesTheFirstPlaceholder) {
    struct Case {
        const char* text;
        const char* parm;
        const char* out;
    } cases[] = {
        {"The file {1} already exists,\r\nDo you wish to overwrite it?", "a.xlsx",
         "The file a.xlsx already exists,\r\nDo you wish to overwrite it?"},
        {"{1} first", "x", "x first"},
        {"last {1}", "x", "last x"},
        {"{1} and {1}", "x", "x and {1}"},
        {"empty {} braces", "x", "empty x braces"},
        {"any {abc} content", "x", "any x content"},
        {"no brace", "x", "no brace"},
        {"open { only", "x", "open { only"},
        {"", "x", ""},
        {"} before {1}", "x", "} before x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(n_fenqar_resource::of_format(c.text, c.parm), c.out) << c.text;
}

// The change from bitmap to PNG falls between 11.0 and 11.5, so major and minor count together:
// 10.5 still gets the bitmap despite its minor of 5.
TEST(Texts, PictureFileByRuntime) {
    struct Case {
        int major, minor;
        const char* file;
    } cases[] = {
        {9, 0, "Res\\fenqar_File.bmp"},  {10, 5, "Res\\fenqar_File.bmp"},
        {11, 0, "Res\\fenqar_File.bmp"}, {11, 5, "Res\\fenqar_File.png"},
        {12, 6, "Res\\fenqar_File.png"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(n_fenqar_resource::picture_file_for(c.major, c.minor), c.file) << c.major;
    // A new object already holds the PNG name, before any language is set.
    EXPECT_EQ(n_fenqar_resource().picfilename, "Res\\fenqar_File.png");
    // The build draws it beside the program, at the picture control's design size.
    const std::string png =
        test::python("import struct,sys\n"
                     "d=open(sys.argv[1],'rb').read(24)\n"
                     "print(d[:8]==b'\\x89PNG\\r\\n\\x1a\\n', *struct.unpack('>II', d[16:24]))",
                     {(test::bin_dir() / "Res" / "fenqar_File.png").string()});
    EXPECT_EQ(png, "True 19 24\n");
}

// The environment is set before the object is built, because the constructor already picks the
// texts from the locale. A later of_setlanguage takes effect at once, with no export in between.
TEST(Texts, MainObjectSelectsAtOnce) {
    ScopedEnv all("LC_ALL", "zh_CN.UTF-8");
    n_fenqar_main main;
    EXPECT_EQ(main.of_getresource().language, "CN");
    main.of_setlanguage(" en", "Courier New");
    EXPECT_EQ(main.of_getresource().language, "EN");
    EXPECT_EQ(main.of_getresource().tips, "Tips");
}

} // namespace
} // namespace fenqar
