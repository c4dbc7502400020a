// The platform-services object: binding the workbook library, units, serial dates, colours and
// locale formats, on the host's operating-system functions.
#include "fenqar/platform/n_fenqar_helper.h"
#include "host/win32/test_locale.h"
#include "host/win32/win32.h"
#include "tests/support/support.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <tuple>

namespace fenqar {
namespace {

namespace fs = std::filesystem;
using host::Date;
using host::DateTime;
using host::Time;

// One object goes through its whole life here: unbound, bound, and unbound again. The workbook is
// written while the library is bound and read back from the file after the unload, so the checks
// at the end depend on nothing still held in memory.
TEST(PlatformHelper, ApplicationFolderAndLoading) {
    n_fenqar_helper api;
    std::string folder = api.of_getapppath();
    // canonical resolves the /proc link to the real program file. parent_path drops the trailing
    // slash, which the helper's result has to carry, so it is added to the expected value.
    EXPECT_EQ(folder, fs::canonical("/proc/self/exe").parent_path().string() + "/");
    EXPECT_EQ(api.of_getapppath(), folder);

    EXPECT_FALSE(api.of_isloaded());
    EXPECT_EQ(api.addworkbookooxml(), 0u); // nothing bound yet: harmless
    api.of_unload();                       // before loading: nothing happens

    // Everything below needs the library, hence ASSERT: with a failed load the calls would return
    // 0 and the later checks would only repeat that one failure.
    ASSERT_TRUE(api.of_load()) << "fenqar.so beside the program";
    uint32_t wb = api.addworkbookooxml();
    ASSERT_NE(wb, 0u);
    uint32_t sheet = api.addworksheet(wb, "Bound");
    // Rows count from 0 and columns from 1: row 0, column 1 is read back below as A1, and row 1,
    // column 1 as A2.
    uint32_t cell = api.getcell(sheet, 0, 1);
    api.setvalue(cell, "through the bindings");
    api.setvalue(api.getcell(sheet, 1, 1), 2.5);
    api.setfontbold(cell, true);
    api.setborder(cell, n_fenqar_helper::border_bottom, n_fenqar_helper::borderstyle_double, 0);
    // B3, which is row 2 and column 2, lies in the filled range. The value 0x00FF00 reads the same
    // in RGB and in BGR order, so this check says nothing about byte order.
    api.setbackcolor(sheet, 2, 1, 2, 2, 0x00FF00);
    fs::path file = test::written_path("bound.xlsx");
    EXPECT_EQ(api.saveworkbook(wb, file.string()), 1);
    EXPECT_EQ(api.destroyworkbook(wb), 1);
    api.of_unload();
    // A second unload must do nothing. After it the entry returns 0 again, as before the load,
    // instead of calling into a library that is gone.
    api.of_unload();
    EXPECT_EQ(api.addworkbookooxml(), 0u);

    auto cells = test::read_workbook(file)["sheets"][0]["cells"];
    EXPECT_EQ(cells["A1"]["value"], "through the bindings");
    EXPECT_TRUE(cells["A1"]["font"]["bold"]);
    EXPECT_EQ(cells["A1"]["border"]["bottom"][0], "double");
    EXPECT_EQ(cells["A2"]["value"], 2.5);
    EXPECT_EQ(cells["B3"]["fill"], "00FF00");
}

// Runs this test program from a folder of its own, with `library` (if any) as its fenqar.so.
void run_child_in_folder(const char* library) {
    // The helper finds its folder through the running program's own path, so a copy of the program
    // in an empty folder sees just the library placed beside it. A null `library` leaves that
    // folder without one.
    test::TempDir dir;
    fs::copy_file("/proc/self/exe", dir / "platform_test");
    if (library) fs::copy_file(library, dir / "fenqar.so");
    // The filter picks one test and the environment variable keeps that test from skipping itself.
    test::RunResult r = test::run(
        {(dir / "platform_test").string(), "--gtest_filter=PlatformHelper.ChildLoadsNothing"}, {},
        {"FENQAR_CHILD_LOAD=1"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    // The exit code alone proves little, because a run whose test was skipped also exits with 0.
    // The summary line shows that the child test really ran and passed.
    EXPECT_NE(r.out.find("[  PASSED  ] 1 test"), std::string::npos) << r.out;
}

TEST(PlatformHelper, ChildLoadsNothing) {
    // In an ordinary run of the whole program fenqar.so may lie beside it and the load would
    // succeed, so the test runs only when its parent asks for it.
    if (!std::getenv("FENQAR_CHILD_LOAD")) GTEST_SKIP() << "run by LoadFailures";
    n_fenqar_helper api;
    // This has to hold for both folders the parent prepares: one without a library, and one whose
    // fenqar.so loads but lacks the workbook entries. In the second case a partly bound object
    // must not count as loaded.
    EXPECT_FALSE(api.of_load());
    EXPECT_FALSE(api.of_isloaded());
    // Every binding is a harmless no-op.
    EXPECT_EQ(api.addworkbookooxml(), 0u);
    // Handles of 0 are what the failed calls above return, so a caller that ignores a failed load
    // passes exactly these values on.
    EXPECT_EQ(api.addworksheet(0, "x"), 0u);
    EXPECT_EQ(api.getxf(0), 0);
    api.setvalue(0, "x");
    api.setborder(0, 1, 1, 0);
    EXPECT_EQ(api.saveworkbook(0, "/tmp/x.xlsx"), 0);
    api.of_unload();
}

TEST(PlatformHelper, ChildLoadsFromItsOwnFolder) {
    if (!std::getenv("FENQAR_CHILD_DEEP")) GTEST_SKIP() << "run by LongProgramPath";
    n_fenqar_helper api;
    // The folder is compared before the load, so a path cut short shows up as a wrong string and
    // not only as a library that was not found.
    EXPECT_EQ(api.of_getapppath(), fs::canonical("/proc/self/exe").parent_path().string() + "/");
    EXPECT_TRUE(api.of_load());
}

// A program deeper than 255 bytes still finds its folder and the library in it.
TEST(PlatformHelper, LongProgramPath) {
    test::TempDir dir;
    fs::path deep = dir.path();
    // Each turn adds 26 bytes, a slash and a 25-byte name, so the path passes the 255 bytes in
    // question while each single folder name stays far below the file system's limit for one name.
    while (deep.string().size() < 300)
        deep /= "a-rather-long-folder-name";
    fs::create_directories(deep);
    fs::copy_file("/proc/self/exe", deep / "platform_test");
    // The library is copied along because of_load looks in the program's own folder; without it
    // the child would fail for a reason that has nothing to do with the path's length.
    fs::copy_file(fs::canonical("/proc/self/exe").parent_path() / "fenqar.so", deep / "fenqar.so");
    test::RunResult r = test::run({(deep / "platform_test").string(),
                                   "--gtest_filter=PlatformHelper.ChildLoadsFromItsOwnFolder"},
                                  {}, {"FENQAR_CHILD_DEEP=1"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("[  PASSED  ] 1 test"), std::string::npos) << r.out;
}

TEST(PlatformHelper, LoadFailures) {
    // Both calls expect the same outcome from the child. The second library is looked for under
    // /lib and then under /usr/lib; if it is in neither place, copy_file throws and the test
    // fails.
    run_child_in_folder(nullptr); // no library at all
    // A library of another kind, without the workbook entries.
    run_child_in_folder(fs::exists("/lib/x86_64-linux-gnu/libz.so.1")
                            ? "/lib/x86_64-linux-gnu/libz.so.1"
                            : "/usr/lib/x86_64-linux-gnu/libz.so.1");
}

TEST(PlatformHelper, RuntimeVersionChoosesTheWideFunctions) {
    // The minor number counts as tenths at 10 and 11, so 10 and 5 give 10.5, but is dropped at 12,
    // where 12.1 and 12.6 both give 12. The wide functions start at 10; 9 is the last narrow case.
    struct Case {
        int major, minor;
        double version;
        bool wide;
    } cases[] = {{9, 0, 9, false},    {10, 0, 10, true}, {10, 5, 10.5, true},
                 {11, 5, 11.5, true}, {12, 1, 12, true}, {12, 6, 12, true}};
    for (const Case& c : cases) {
        double v = n_fenqar_helper::runtime_version(c.major, c.minor);
        // Comparing doubles exactly is sound here, because the expected values are whole numbers
        // or halves, which binary holds without rounding.
        EXPECT_EQ(v, c.version) << c.major << "." << c.minor;
        EXPECT_EQ(n_fenqar_helper::wide_for(v), c.wide) << c.major << "." << c.minor;
    }
    n_fenqar_helper api;
    EXPECT_EQ(api.of_getpbver(), 12); // the host runtime is 12.6
}

TEST(PlatformHelper, UnitsAt96Dpi) {
    n_fenqar_helper api;
    // The pixel numbers below are worked out for 96 dots an inch, so at another resolution the
    // test stops here.
    ASSERT_EQ(api.of_getlogpixelsy(), 96);
    EXPECT_EQ(api.of_cmtopixels(2.54), 96);
    // Centimetres round to the nearest pixel: 0.5 / 2.54 * 96 is 18.9 and gives 19. Inches are cut
    // toward zero instead: 0.999 * 96 is 95.9 and gives 95, and -48.96 gives -48.
    EXPECT_EQ(api.of_cmtopixels(0.5), 19);
    EXPECT_EQ(api.of_inchtopixels(0.999), 95);
    EXPECT_EQ(api.of_inchtopixels(-0.51), -48);
    EXPECT_DOUBLE_EQ(api.of_pixelstoinch(48), 0.5);
    EXPECT_DOUBLE_EQ(api.of_cmtoinch(2.54), 1.0);
    EXPECT_DOUBLE_EQ(api.of_inchtocm(1), 2.54);
    EXPECT_DOUBLE_EQ(api.of_pixelstocm(96), 2.54);
    // 38 and 57 are the pixels that 1 cm and 1.5 cm round to, and they turn back into those round
    // values instead of 1.0054 and 1.508. It is no general rounding, since a single pixel keeps
    // its exact 2.54 / 96.
    EXPECT_DOUBLE_EQ(api.of_pixelstocm(38), 1.0);
    EXPECT_DOUBLE_EQ(api.of_pixelstocm(57), 1.5);
    EXPECT_DOUBLE_EQ(api.of_pixelstocm(1), 2.54 / 96);
}

TEST(PlatformHelper, FontSizes) {
    n_fenqar_helper api;
    // Heights become whole pixels first and points after that, each step cut down: 13 pixels are
    // 9.75 points and give 9. The order shows in unit "2": 139 thousandths of an inch are 13.3
    // pixels, so 13, so 9, where a direct conversion would give 10. An empty or unknown unit
    // counts as pixels, and a negative height keeps its sign.
    struct Case {
        long height;
        const char* units;
        int16_t points;
    } cases[] = {
        {16, "1", 12},   {13, "1", 9},  {16, "", 12},  {16, "7", 12},
        {139, "2", 9},   {353, "3", 9}, {64, "0", 12}, // 64 units down are 16 pixels
        {-16, "1", -12},
    };
    for (const Case& c : cases)
        EXPECT_EQ(api.of_getfontsize(c.height, c.units), c.points) << c.height << " " << c.units;
}

// Text rectangles in PowerBuilder units at 96 dpi: 32/7 units a pixel across, 4 down.
TEST(PlatformHelper, TextRectanglesAndTheFontCache) {
    // The cache belongs to this one object and grows through the test, so the expected font counts
    // depend on the order of the calls.
    n_fenqar_helper api;
    long w = 0, h = 0, cw = 0, ch = 0;
    bool wrap = false;
    api.of_calctextrect("Total", "Arial", 10, false, 2000, 100, "0", false, w, h, cw, ch, wrap);
    ASSERT_GT(cw, 0);
    ASSERT_GT(ch, 0);
    EXPECT_GT(w, 0);
    EXPECT_EQ(h, ch); // one line
    EXPECT_FALSE(wrap);
    EXPECT_EQ(api.fonts().size(), 1u);

    // Same key: the cached font and its "A"; bold and another spelling are other keys.
    long w2 = 0, h2 = 0, cw2 = 0, ch2 = 0;
    // Only the units argument differs from the first call. The sizes come back equal and no font
    // is added, so the units are not part of the cache key.
    api.of_calctextrect("Total", "Arial", 10, false, 2000, 100, "2", false, w2, h2, cw2, ch2, wrap);
    EXPECT_EQ(std::tie(w2, h2, cw2, ch2), std::tie(w, h, cw, ch));
    EXPECT_EQ(api.fonts().size(), 1u);
    api.of_calctextrect("Total", "Arial", 10, true, 2000, 100, "0", false, w2, h2, cw2, ch2, wrap);
    EXPECT_GT(w2, w); // bold is wider
    api.of_calctextrect("Total", "arial", 10, false, 2000, 100, "0", false, w2, h2, cw2, ch2, wrap);
    EXPECT_EQ(api.fonts().size(), 3u);

    // "&" is measured as written.
    long amp = 0, plain = 0;
    // In Windows text drawing "&" is by default a prefix that is not drawn; measured that way,
    // "A&B" would be as wide as "AB".
    api.of_calctextrect("A&B", "Arial", 10, false, 2000, 100, "0", false, amp, h, cw, ch, wrap);
    api.of_calctextrect("AB", "Arial", 10, false, 2000, 100, "0", false, plain, h, cw, ch, wrap);
    EXPECT_GT(amp, plain);

    // Wrapping: a long text in a narrow box grows when the box grows, is capped otherwise.
    const std::string text = "one two three four five six seven eight nine ten";
    // The flag goes in as well as out, and the last case shows that an empty text leaves it as it
    // came. The cases that expect wrapping therefore start from false, so an old true cannot pass
    // for a result.
    wrap = false;
    api.of_calctextrect(text, "Arial", 10, false, 300, 10 * ch, "0", true, w, h, cw, ch, wrap);
    EXPECT_TRUE(wrap);
    EXPECT_GE(h, 3 * ch);
    // Half a line is in the box on purpose: the height must come back as the box's own, not
    // rounded to two or three whole lines, while the flag still reports wrapping.
    long capped_box = ch * 5 / 2; // 2.5 lines
    wrap = false;
    api.of_calctextrect(text, "Arial", 10, false, 300, capped_box, "0", false, w, h, cw, ch, wrap);
    EXPECT_EQ(h, capped_box);
    EXPECT_TRUE(wrap);

    // A line break in a one-line box that does not grow: capped, wrapped by the break test.
    wrap = false;
    api.of_calctextrect("top\nbottom", "Arial", 10, false, 2000, ch, "0", false, w, h, cw, ch,
                        wrap);
    EXPECT_EQ(h, ch);
    EXPECT_TRUE(wrap);
    wrap = false;
    // The counterpart of the case above: this text is also too long for a one-line box that does
    // not grow, but it holds no line break, so it counts as one cut-off line.
    api.of_calctextrect("a long text without any break", "Arial", 10, false, 50, ch, "0", false, w,
                        h, cw, ch, wrap);
    EXPECT_FALSE(wrap);
    // A word wider than its box stays whole on one line, wider than the box: no wrap.
    long one_line = 0;
    // The wide box gives the text's natural width, which the narrow boxes below must report
    // unchanged.
    api.of_calctextrect("someone@example.com", "Arial", 10, false, 2000, 64, "0", true, one_line, h,
                        cw, ch, wrap);
    // Starting from true shows that a text which does not wrap clears the flag.
    wrap = true;
    api.of_calctextrect("someone@example.com", "Arial", 10, false, 200, 64, "0", true, w, h, cw, ch,
                        wrap);
    EXPECT_EQ(w, one_line);
    EXPECT_GT(w, 200);
    EXPECT_EQ(h, ch);
    EXPECT_FALSE(wrap);
    // Beside other words it takes a line of its own.
    api.of_calctextrect("to someone@example.com now", "Arial", 10, false, 200, 64, "0", true, w, h,
                        cw, ch, wrap);
    // The widest of the three lines, "to", the address and "now", sets the width, so it equals the
    // address measured alone. The box may grow, so its height of 64 does not cap the three lines.
    EXPECT_EQ(w, one_line);
    EXPECT_EQ(h, 3 * ch);
    EXPECT_TRUE(wrap);
    // An empty text measures nothing and keeps the incoming flag.
    wrap = true;
    api.of_calctextrect("", "Arial", 10, false, 2000, 100, "0", false, w, h, cw, ch, wrap);
    EXPECT_TRUE(wrap);
}

TEST(PlatformHelper, SerialDates) {
    n_fenqar_helper api;
    // An empty optional marks a date that has no serial number. 1900-01-01 is 1, so the day before
    // it gets no value instead of a 0 or a negative number that a workbook would show as something
    // else.
    struct Case {
        Date date;
        std::optional<double> serial;
    } dates[] = {
        {{1899, 12, 31}, std::nullopt}, // before the spreadsheet's first day
        {{1899, 12, 30}, std::nullopt},
        {{1900, 1, 1}, 1},
        {{1900, 2, 28}, 59},
        {{1900, 3, 1}, 61}, // day 60 is the spreadsheet's 1900-02-29
        {{2000, 1, 1}, 36526},
        {{2024, 2, 29}, 45351},
        {{9999, 12, 31}, 2958465},
    };
    for (const Case& c : dates)
        EXPECT_EQ(api.of_getdoublevalue(c.date), c.serial) << c.date.year << "-" << c.date.month;

    EXPECT_DOUBLE_EQ(api.of_getdoublevalue(Time{12, 0, 0, 0}), 0.5);
    EXPECT_DOUBLE_EQ(api.of_getdoublevalue(Time{6, 0, 0, 0}), 0.25);
    EXPECT_DOUBLE_EQ(api.of_getdoublevalue(Time{23, 59, 59, 0}), 86399 / 86400.0);
    // 12:34:56 is 43200 + 2040 + 56 = 45296 seconds, and the part below a second is dropped before
    // the division by the 86400 seconds of a day.
    EXPECT_DOUBLE_EQ(api.of_getdoublevalue(Time{12, 34, 56, 789000}), 45296 / 86400.0);
    // Date and time add up, 36526 + 0.5. A date without a serial leaves the whole value empty,
    // whatever its time of day.
    EXPECT_EQ(api.of_getdoublevalue(DateTime{{2000, 1, 1}, {12, 0, 0, 0}}), 36526.5);
    EXPECT_EQ(api.of_getdoublevalue(DateTime{{1899, 12, 29}, {12, 0, 0, 0}}), std::nullopt);
}

TEST(PlatformHelper, SerialDatesReadBackAsTheSameDate) {
    n_fenqar_helper api;
    ASSERT_TRUE(api.of_load());
    uint32_t wb = api.addworkbookooxml();
    uint32_t sheet = api.addworksheet(wb, "Dates");
    // The first two dates lie before the spreadsheet's day 60 and the others after it, so an
    // offset wrong on either side shows as a date one day off.
    const DateTime values[] = {{{1900, 1, 1}, {}},
                               {{1900, 2, 28}, {}},
                               {{1900, 3, 1}, {}},
                               {{2023, 3, 15}, {6, 30, 15, 0}}};
    for (int32_t r = 0; r < 4; ++r) {
        uint32_t cell = api.getcell(sheet, r, 1);
        // The optional is read unchecked, which holds as long as no date in the list is earlier
        // than 1900-01-01.
        api.setvalue(cell, *api.of_getdoublevalue(values[r]));
        // Without a date format the reader would hand back the plain serial number instead of a
        // date.
        api.setformat(cell, "yyyy-mm-dd hh:mm:ss");
    }
    fs::path file = test::written_path("dates.xlsx");
    ASSERT_EQ(api.saveworkbook(wb, file.string()), 1);
    api.destroyworkbook(wb);
    // An independent reader judges the file. Its rows count from 1, so the helper's rows 0 to 3
    // are rows 1 to 4 here.
    std::string out = test::python("import openpyxl,sys\n"
                                   "ws=openpyxl.load_workbook(sys.argv[1]).active\n"
                                   "print('|'.join(str(ws.cell(r,1).value) for r in range(1,5)))\n",
                                   {file.string()});
    EXPECT_EQ(out, "1900-01-01 00:00:00|1900-02-28 00:00:00|1900-03-01 00:00:00|"
                   "2023-03-15 06:30:15\n");
}

TEST(PlatformHelper, Colours) {
    n_fenqar_helper api;
    // The expected system colours are asked from the host at run time, so the table fixes which
    // index is used and not what colour it has.
    auto sys = [&](int16_t i) { return static_cast<int32_t>(win32::GetSysColor(i)); };
    // The high byte chooses the rule. With 0x40 the low bytes are ignored, so 1073741824 and
    // 1090519039 both give system colour 5. With 0x08 they are an index up to 30; 31 gives
    // 536870912. With 0x01 the result is the low part plus one, so 16777217 gives 2, except that 0
    // means system colour 0 and 0xFFFFFE gives 536870912. The unknown high bytes 3 and 65 give
    // 536870912 too.
    struct Case {
        int32_t in, out;
    } cases[] = {
        {-1, 16777215},
        {0, 0},
        {255, 255},
        {16777215, 16777215},
        {536870912, 536870912},
        {1073741824, sys(5)},
        {1090519039, sys(5)},
        {33554432, sys(8)},
        {67108864, sys(15)},
        {268435456, sys(12)},
        {134217728, sys(0)},
        {134217758, sys(30)},
        {134217759, 536870912},
        {16777216, sys(0)},
        {16777217, 2},
        {33554429, 16777214},
        {33554430, 536870912},
        {3 * 16777216, 536870912},
        {65 * 16777216, 536870912},
    };
    for (const Case& c : cases)
        EXPECT_EQ(api.of_getcolor(c.in), c.out) << c.in;
}

TEST(PlatformHelper, LocaleFormatsInWorkbookNotation) {
    // The decimal format stays "0.00" even where the separator is a comma, since workbook notation
    // writes a point in any locale. The currency symbol is quoted except for the plain "$".
    struct Case {
        const char* locale;
        const char *separator, *decimal, *currency, *shortdate, *longdate, *time;
    } cases[] = {
        {"en_US.UTF-8", ".", "0.00", "$#,##0.00", "m/d/yyyy", "dddd, mmmm d, yyyy",
         "h:mm:ss AM/PM"},
        {"de_DE.UTF-8", ",", "0.00", "\"€\"#,##0.00", "dd.mm.yyyy", "dddd, d. mmmm yyyy",
         "hh:mm:ss"},
        {"zh_CN.UTF-8", ".", "0.00", "\"¥\"#,##0.00", "yyyy/m/d", "yyyy\"年\"m\"月\"d\"日\"",
         "h:mm:ss"},
        {"zh_TW.UTF-8", ".", "0.00", "\"NT$\"#,##0.00", "yyyy/m/d", "yyyy\"年\"m\"月\"d\"日\"",
         "AM/PM hh:mm:ss"},
        {"fr_FR.UTF-8", ",", "0.00", "\"€\"#,##0.00", "dd/mm/yyyy", "dddd d mmmm yyyy", "hh:mm:ss"},
    };
    for (const Case& c : cases) {
        // The variable is set before the helper is made, because the helper reads the locale's
        // items while it is constructed.
        test::ScopedEnv locale("LC_ALL", c.locale);
        n_fenqar_helper api;
        EXPECT_EQ(api.of_get_decmialseparator(), c.separator) << c.locale;
        EXPECT_EQ(api.of_get_decimalformat(), c.decimal) << c.locale;
        EXPECT_EQ(api.of_get_currentformat(), c.currency) << c.locale;
        EXPECT_EQ(api.of_get_shortdateformat(), c.shortdate) << c.locale;
        EXPECT_EQ(api.of_get_longdateformat(), c.longdate) << c.locale;
        EXPECT_EQ(api.of_get_timeformat(), c.time) << c.locale;
    }
}

// Items a locale may leave empty or blank, each against the US items it changes.
TEST(PlatformHelper, LocaleFallbacksForEmptyAndBlankItems) {
    using Items = win32::TestLocale;
    // A missing pattern leaves its bare separator, "/" or ":", and with the separators empty too
    // the format is empty. A blank currency symbol disappears, and an ordinary blank as thousands
    // separator turns grouping off, while a no-break space keeps it. A missing digit count means
    // no decimals.
    struct Case {
        const char* what;
        // The changes are lambdas without captures, as a plain function pointer cannot hold any
        // state.
        void (*change)(Items&);
        const char *separator, *decimal, *currency, *shortdate, *longdate, *time;
    } cases[] = {
        {"the US items", [](Items&) {}, ".", "0.00", "$#,##0.00", "m/d/yyyy", "dddd, mmmm d, yyyy",
         "h:mm:ss AM/PM"},
        {"no short date pattern", [](Items& l) { l.sshortdate = ""; }, ".", "0.00", "$#,##0.00",
         "/", "dddd, mmmm d, yyyy", "h:mm:ss AM/PM"},
        {"no time pattern", [](Items& l) { l.stimeformat = ""; }, ".", "0.00", "$#,##0.00",
         "m/d/yyyy", "dddd, mmmm d, yyyy", ":"},
        {"no long date pattern", [](Items& l) { l.slongdate = ""; }, ".", "0.00", "$#,##0.00",
         "m/d/yyyy", "", "h:mm:ss AM/PM"},
        {"no patterns and no separators",
         [](Items& l) { l.sshortdate = l.stimeformat = l.sdate = l.stime = ""; }, ".", "0.00",
         "$#,##0.00", "", "dddd, mmmm d, yyyy", ""},
        {"a blank currency symbol", [](Items& l) { l.scurrency = "   "; }, ".", "0.00", "#,##0.00",
         "m/d/yyyy", "dddd, mmmm d, yyyy", "h:mm:ss AM/PM"},
        {"a blank thousands separator", [](Items& l) { l.smonthousandsep = " "; }, ".", "0.00",
         "$###0.00", "m/d/yyyy", "dddd, mmmm d, yyyy", "h:mm:ss AM/PM"},
        {"a no-break space as thousands separator", [](Items& l) { l.smonthousandsep = "\u00a0"; },
         ".", "0.00", "$#,##0.00", "m/d/yyyy", "dddd, mmmm d, yyyy", "h:mm:ss AM/PM"},
        {"no decimal separator", [](Items& l) { l.sdecimal = ""; }, "", "0.00", "$#,##0.00",
         "m/d/yyyy", "dddd, mmmm d, yyyy", "h:mm:ss AM/PM"},
        {"no digits", [](Items& l) { l.idigits = l.icurrdigits = ""; }, ".", "0", "$#,##0",
         "m/d/yyyy", "dddd, mmmm d, yyyy", "h:mm:ss AM/PM"},
    };
    for (const Case& c : cases) {
        // Each case starts from fresh US items, so one change cannot leak into the next case.
        Items items;
        c.change(items);
        win32::set_test_locale(&items);
        n_fenqar_helper api;
        // The test locale points at a local variable and is taken back at once. The getters below
        // still answer for it, as the helper read the items when it was constructed.
        win32::set_test_locale(nullptr);
        SCOPED_TRACE(c.what);
        EXPECT_EQ(api.of_get_decmialseparator(), c.separator);
        EXPECT_EQ(api.of_get_decimalformat(), c.decimal);
        EXPECT_EQ(api.of_get_currentformat(), c.currency);
        EXPECT_EQ(api.of_get_shortdateformat(), c.shortdate);
        EXPECT_EQ(api.of_get_longdateformat(), c.longdate);
        EXPECT_EQ(api.of_get_timeformat(), c.time);
    }
}

} // namespace
} // namespace fenqar
