// The picture pass and the offers against the spreadsheet-application server.
#include "fenqar/front/main_excel.h"
#include "fenqar/front/n_fenqar_main.h"
#include "fenqar/layout/n_fenqar_layout.h"
#include "host/datawindow/report.h"
#include "tests/front/front_fixture.h"
#include "tests/support/support.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace fenqar {
namespace {

namespace fs = std::filesystem;
using host::automation::OLEObject;

// Exports a two-sheet workbook through main, then drives a spreadsheet application over automation
// and checks the application, the message boxes and the saved file. Each test calls written(),
// which saves the workbook and queues in layout the picture that of_picturepass takes up. The
// connection from of_connectexcel goes through the pass and then to of_offer_pictures, which asks
// only when the open option is set. Answers have to be queued in script before the call that asks.
constexpr const char* report_syntax =
    "release 9;\n"
    "datawindow(units=0 color=16777215 processing=0 )\n"
    "header(height=72 )\n"
    "detail(height=84 )\n"
    "table(column=(type=long name=id dbname=\"id\" ) )\n"
    "column(band=detail id=1 x=\"9\" y=\"4\" height=\"76\" width=\"200\" name=id )\n"
    "data( 1, 2, )\n";

class Excel : public test::ScriptedFrontTest {
protected:
    void SetUp() override {
        test::ScriptedFrontTest::SetUp();
        main.of_setlanguage("EN", "");
        ASSERT_EQ(a.create(report_syntax), 1);
        ASSERT_EQ(b.create(report_syntax), 1);
    }
    // Writes a workbook of two sheets, whose second one has a picture queued.
    fs::path written() {
        // The path is made absolute because it is compared later with the full name the
        // application reports.
        const fs::path file = fs::absolute(test::written_path("pictures.xlsx"));
        EXPECT_EQ(main.of_mirvolt({&a, &b}, {"One", "Two"}, file.string()), 1);
        layout.of_addpicture(0, 1, (test::source_dir() / "fenqar/Res/none.png").string(), 0, 0, 10,
                             10);
        // Worksheets count from 1 here, so 2 means "Two"; the workbook reader's list counts from 0
        // and finds the same sheet at index 1.
        layout.ii_sheetindex = 2;
        return file;
    }
    n_fenqar_main main;
    host::DataStore a, b;
    // unqueued never receives a picture, so the pass also meets a layout with nothing to place.
    n_fenqar_layout unqueued, layout;
    n_fenqar_progress progress;
    std::string why;
};

TEST_F(Excel, PassActivatesEachSheetAndSavesAgain) {
    const fs::path file = written();
    const auto first_save = fs::last_write_time(file);
    std::unique_ptr<OLEObject> excel = of_connectexcel();
    ASSERT_NE(excel, nullptr);
    ASSERT_TRUE(of_picturepass(*excel, file.string(), {&unqueued, &layout}, progress, why));
    EXPECT_EQ(excel->get("activeworkbook").get("fullname").text(), file.string());
    EXPECT_EQ(excel->get("activesheet").get("name").text(), "Two");
    // Not strictly later, since both saves can fall within the resolution of the file time.
    EXPECT_GE(fs::last_write_time(file), first_save);
    EXPECT_EQ(test::read_workbook(file)["sheets"][1]["name"], "Two");

    // No: closed, quit, and the option cleared.
    main.of_setopenexcelfile(true);
    script->answer(2);
    main.of_offer_pictures(*excel);
    EXPECT_FALSE(main.of_getopenexcelfile());
    EXPECT_FALSE(excel->connected());
    ASSERT_EQ(script->boxes().size(), 1u);
    EXPECT_EQ(script->boxes()[0].title, "Tips");
}

TEST_F(Excel, YesShowsTheWorkbook) {
    // /bin/true succeeds without doing anything, so an opener started through this setting shows
    // nothing.
    test::ScopedEnv opener("FENQAR_DESKTOP_OPENER", "/bin/true");
    const fs::path file = written();
    std::unique_ptr<OLEObject> excel = of_connectexcel();
    ASSERT_NE(excel, nullptr);
    ASSERT_TRUE(of_picturepass(*excel, file.string(), {&layout}, progress, why));
    OLEObject watcher; // holds the application, to see what the offer left
    // This second reference has to be taken before the offer, because excel is disconnected
    // afterwards and can no longer be asked.
    ASSERT_EQ(watcher.SetAutomationPointer(excel->get("application")), 0);
    main.of_setopenexcelfile(true);
    script->answer(1);
    main.of_offer_pictures(*excel);
    EXPECT_TRUE(main.of_getopenexcelfile());
    EXPECT_FALSE(excel->connected());
    EXPECT_EQ(watcher.get("visible").boolean(), true);
    EXPECT_EQ(watcher.get("activewindow").get("windowstate").number(), -4137.0);
    // The Yes answer left the application running, so the test ends it.
    watcher.call("quit");
}

TEST_F(Excel, OptionOffQuitsWithoutAsking) {
    const fs::path file = written();
    std::unique_ptr<OLEObject> excel = of_connectexcel();
    ASSERT_NE(excel, nullptr);
    ASSERT_TRUE(of_picturepass(*excel, file.string(), {&layout}, progress, why));
    // The option was never set and no answer is queued: the offer must finish without a box.
    main.of_offer_pictures(*excel);
    EXPECT_TRUE(script->boxes().empty());
    EXPECT_FALSE(excel->connected());
}

TEST_F(Excel, AFailingCallEndsThePass) {
    const fs::path file = written();
    std::unique_ptr<OLEObject> excel = of_connectexcel();
    ASSERT_NE(excel, nullptr);
    layout.ii_sheetindex = 7; // no such worksheet
    // The hash covers the file's bytes, so an equal one after the pass shows that the failure left
    // the workbook unchanged.
    const std::string before = test::python(
        "import sys,hashlib;print(hashlib.sha1(open(sys.argv[1],'rb').read()).hexdigest())",
        {file.string()});
    EXPECT_FALSE(of_picturepass(*excel, file.string(), {&layout}, progress, why));
    // The failing pass drops the connection itself; no offer follows to do it.
    EXPECT_FALSE(excel->connected());
    EXPECT_EQ(test::python("import sys,hashlib;"
                           "print(hashlib.sha1(open(sys.argv[1],'rb').read()).hexdigest())",
                           {file.string()}),
              before);
}

TEST_F(Excel, OpenFileShowsIt) {
    test::ScopedEnv opener("FENQAR_DESKTOP_OPENER", "/bin/true");
    const fs::path file = written();
    EXPECT_TRUE(main.of_openexcelfile(file.string()));
    EXPECT_TRUE(script->boxes().empty());
    // From here the application counts as unavailable, and the call that just succeeded must
    // return false and show one box.
    test::ScopedEnv off("FENQAR_NO_SPREADSHEET_APP", "1");
    EXPECT_FALSE(main.of_openexcelfile(file.string()));
    ASSERT_EQ(script->boxes().size(), 1u);
    EXPECT_EQ(script->boxes()[0].text, "Unable to run the microsoft excel application!");
}

} // namespace
} // namespace fenqar
