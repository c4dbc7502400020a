// The export entry and run through the scripted front: the checks, the file roads, the sheets
// and their receiver, cancelling, the options as a reader sees them, a failed save, the offer.
#include "fenqar/front/n_fenqar_main.h"
#include "fenqar/platform/n_fenqar_helper.h"
#include "host/datawindow/report.h"
#include "tests/front/front_fixture.h"
#include "tests/support/support.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fenqar {
namespace {

namespace fs = std::filesystem;
using host::PowerObject;
using test::contents;
using test::listing;

// Runs whole exports through of_mirvolt and checks the result, the message boxes, the events sent
// for the sheets and what is left on disk. Reports come from make_report, built from the syntax
// text returned here, and a SheetReceiver set with of_seteventobject records the sheets and can
// act in the middle of a run. Answers are queued in script before the export that asks for them,
// and the list of boxes grows throughout a test. The result is 1 for a finished export, -1 for a
// refused or failed one and 0 for a cancelled one.
std::string report_syntax(const std::string& processing = "0") {
    return "release 9;\n"
           "datawindow(units=0 color=16777215 processing=" +
           processing +
           " )\n"
           "header(height=72 )\n"
           "detail(height=84 )\n"
           "summary(height=0 )\n"
           "footer(height=0 )\n"
           "table(column=(type=long name=id dbname=\"id\" ) )\n"
           "column(band=detail id=1 x=\"9\" y=\"4\" height=\"76\" width=\"200\" name=id )\n"
           "data( 1, 2, )\n";
}

// Only processing varies: "0" gives a report the export accepts, "2" and "7" give kinds it turns
// down. If create fails, the test is marked as failed with the error text, but the store is still
// returned.
std::unique_ptr<host::DataStore> make_report(const std::string& processing = "0") {
    auto r = std::make_unique<host::DataStore>();
    std::string error;
    EXPECT_EQ(r->create(report_syntax(processing), &error), 1) << error;
    return r;
}

// Records each sheet and writes the report's position into A1 through the run's bindings.
class SheetReceiver : public host::ui::NonVisualObject {
public:
    // The handler captures this, so the receiver must stay at its address and outlive the exports
    // that send it events.
    SheetReceiver() {
        define_event("ue_savesheet", [this](host::ui::EventArgs& a) {
            uint32_t* sheet = a[0].get<uint32_t>();
            long* position = a[1].get<long>();
            n_fenqar_helper* api = a[2].get<n_fenqar_helper>();
            // The sheet handle has to arrive by reference. If an argument does not fit, nothing is
            // recorded, and the checks on positions then show it.
            if (!a[0].by_reference() || sheet == nullptr || position == nullptr || api == nullptr)
                return 0L;
            positions.push_back(*position);
            // Rows count from 0 and columns from 1 in getcell, so (0, 1) is A1.
            api->setvalue(api->getcell(*sheet, 0, 1), static_cast<double>(*position));
            // The callback comes after the recording, so a sheet during which it cancels still
            // appears in positions.
            if (on_sheet) on_sheet(*sheet, *api);
            return 0L;
        });
    }
    // Places in the list of reports passed, counted from 1, not places in the workbook; a refused
    // report leaves a gap.
    std::vector<long> positions;
    std::function<void(uint32_t, n_fenqar_helper&)> on_sheet;
};

class Export : public test::ScriptedFrontTest {
protected:
    void SetUp() override {
        test::ScriptedFrontTest::SetUp();
        // English is selected because the checks below compare the box texts word for word.
        main.of_setlanguage("EN", "");
    }
    // One object serves all exports of a test, so an option set once also holds for the later
    // ones; the next test starts with a new object.
    n_fenqar_main main;
    test::TempDir dir;
};

TEST_F(Export, ThreeReportsTheSecondRefused) {
    auto a = make_report(), b = make_report("2"), c = make_report();
    SheetReceiver receiver;
    main.of_seteventobject(&receiver);
    const fs::path file = test::written_path("three.xlsx");
    EXPECT_EQ(
        main.of_mirvolt({a.get(), b.get(), c.get()}, {"First", "Second", "Third"}, file.string()),
        1);
    // The refused second report gets no event and does not shift the numbering: the third keeps
    // position 3 and its own name, although its sheet is the second in the book.
    EXPECT_EQ(receiver.positions, (std::vector<long>{1, 3}));
    EXPECT_TRUE(script->boxes().empty());
    EXPECT_EQ(script->opened_windows(), (std::vector<std::string>{"w_fenqar_progress"}));
    EXPECT_EQ(script->pointers().back(), host::ui::Pointer::Arrow);
    nlohmann::json book = test::read_workbook(file);
    ASSERT_EQ(book["sheets"].size(), 2u);
    EXPECT_EQ(book["sheets"][0]["name"], "First");
    EXPECT_EQ(book["sheets"][1]["name"], "Third");
    EXPECT_EQ(book["sheets"][0]["cells"]["A1"]["value"], 1.0);
    EXPECT_EQ(book["sheets"][1]["cells"]["A1"]["value"], 3.0);
    // The defaults: grid lines off, zeros shown.
    EXPECT_FALSE(book["sheets"][0]["gridlines"]);
    EXPECT_TRUE(book["sheets"][0]["show_zeros"]);
    // The names are those requested, including the one whose report gave no sheet.
    EXPECT_EQ(main.of_getsheetnames(), (std::vector<std::string>{"First", "Second", "Third"}));
}

TEST_F(Export, ReportsOfWhichNoneGivesASheetKeepTheFile) {
    // Label (2) and rich-text (7) reports are refused at binding: no sheet, so no save.
    auto label = make_report("2"), rich = make_report("7");
    SheetReceiver receiver;
    main.of_seteventobject(&receiver);
    const fs::path file = dir / "keep.xlsx";
    std::ofstream(file) << "PRECIOUS";
    // The answer agrees to the overwrite, so only the lack of sheets can be what saves the old
    // file.
    script->answer(1);
    EXPECT_EQ(main.of_mirvolt({label.get(), rich.get()}, file.string()), -1);
    EXPECT_TRUE(receiver.positions.empty());
    EXPECT_EQ(script->boxes().size(), 1u); // the overwrite question only
    EXPECT_EQ(contents(file), "PRECIOUS");
    // The full listing also shows that no working file was left beside the old one.
    EXPECT_EQ(listing(dir.path()), (std::vector<std::string>{"keep.xlsx"}));
    EXPECT_EQ(script->pointers().back(), host::ui::Pointer::Arrow);
}

TEST_F(Export, FormsNameTheirSheets) {
    auto a = make_report(), b = make_report(), c = make_report();
    const fs::path one = test::written_path("one.xlsx"), three = test::written_path("three.xlsx");
    // Without given names the sheets are called Sheet1, Sheet2 and so on, in the order of the
    // reports.
    EXPECT_EQ(main.of_mirvolt(a.get(), one.string()), 1);
    EXPECT_EQ(main.of_getsheetnames(), (std::vector<std::string>{"Sheet1"}));
    EXPECT_EQ(main.of_mirvolt({a.get(), b.get(), c.get()}, three.string()), 1);
    nlohmann::json book = test::read_workbook(three);
    ASSERT_EQ(book["sheets"].size(), 3u);
    EXPECT_EQ(book["sheets"][2]["name"], "Sheet3");
    EXPECT_EQ(main.of_mirvolt(a.get(), one.string(), " named "), 1); // asks: exists (default Yes)
    // Blanks around a name are kept as they are; a name of nothing but blanks is refused, as the
    // table in the next test has it.
    EXPECT_EQ(test::read_workbook(one)["sheets"][0]["name"], " named ");
}

TEST_F(Export, RefusedRequestsTouchNothing) {
    auto a = make_report(), b = make_report();
    // A live object that is no data store, so its refusal has to come from its kind and not from
    // its being gone.
    struct NotAReport : host::PowerObject {
        int type_of() const override { return 1; }
    } not_a_report;
    PowerObject* dead = nullptr;
    {
        // The report is destroyed at the end of this block, which leaves dead pointing at a
        // destroyed object. It is not null, so a null check alone would not catch it.
        auto gone = make_report();
        dead = gone.get();
    }
    const std::string latin31(31, 'a'), latin32(32, 'a');
    // Each of these characters takes three bytes in UTF-8. The 31 make 93 bytes and are accepted
    // below while 32 are refused, so the limit counts characters and not bytes.
    std::string cjk31, cjk32;
    for (int i = 0; i < 31; ++i)
        cjk31 += "表";
    cjk32 = cjk31 + "表";
    const fs::path file = dir / "out.xlsx";
    struct Case {
        const char* what;
        std::vector<PowerObject*> reports;
        std::vector<std::string> names;
        int result;
    } cases[] = {
        {"names shorter", {a.get(), b.get()}, {"A"}, -1},
        {"dead report", {a.get(), dead}, {"A", "B"}, -1},
        {"no report", {a.get(), &not_a_report}, {"A", "B"}, -1},
        {"32 Latin", {a.get()}, {latin32}, -1},
        {"32 CJK", {a.get()}, {cjk32}, -1},
        {"blank", {a.get()}, {"   "}, -1},
        {"slash", {a.get()}, {"a/b"}, -1},
        {"bracket", {a.get()}, {"a[1]"}, -1},
        {"apostrophe", {a.get()}, {"'a"}, -1},
        {"tab", {a.get()}, {"a\tb"}, -1},
        {"invalid UTF-8", {a.get()}, {"a\xff"}, -1},
        {"case duplicate", {a.get(), b.get()}, {"Sheet1", "sheet1"}, -1},
        {"Greek duplicate", {a.get(), b.get()}, {"αβ", "ΑΒ"}, -1},
    };
    // No answer is queued, since these requests must fail before any question is asked or any file
    // is made. Case is ignored beyond ASCII too: αβ and ΑΒ count as the same name.
    for (const Case& c : cases) {
        EXPECT_EQ(main.of_mirvolt(c.reports, c.names, file.string()), c.result) << c.what;
        EXPECT_TRUE(script->boxes().empty()) << c.what;
        EXPECT_FALSE(fs::exists(file)) << c.what;
    }
    EXPECT_TRUE(listing(dir.path()).empty());
    // At the limit, Latin and CJK alike.
    EXPECT_EQ(main.of_mirvolt({a.get(), b.get()}, {latin31, cjk31}, file.string()), 1);
}

// The rule the entry applies and the library's own AddWorkSheet agree on one table.
TEST_F(Export, SheetNameRuleAgreesWithTheLibrary) {
    n_fenqar_helper api;
    ASSERT_TRUE(api.of_load());
    // The table carries no expected results, because the library's verdict is the measure. An
    // emoji is one character but two UTF-16 units, so the row of them tells the two ways of
    // counting apart, and \xc3\x28 is a broken UTF-8 sequence.
    const std::string names[] = {"a",
                                 std::string(31, 'x'),
                                 std::string(32, 'x'),
                                 "表格",
                                 "a:b",
                                 "a*b",
                                 "a?b",
                                 "a\\b",
                                 "a]",
                                 "'a",
                                 "a'",
                                 "a'b",
                                 "a\x7f",
                                 "\xc3\x28",
                                 "😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀",
                                 " a ",
                                 "Ärger"};
    for (const std::string& name : names) {
        // A new workbook for each name keeps the earlier names from causing a refusal as
        // duplicates.
        const uint32_t book = api.addworkbookooxml();
        const bool library = api.addworksheet(book, name) != 0;
        api.destroyworkbook(book);
        EXPECT_EQ(main.of_checksheetname(name), library) << name;
    }
    const std::pair<std::string, std::string> pairs[] = {
        {"Sheet1", "sheet1"}, {"ärger", "ÄRGER"}, {"ђ", "Ђ"}, {"表", "表"}, {"a", "b"}};
    for (const auto& [first, second] : pairs) {
        const uint32_t book = api.addworkbookooxml();
        api.addworksheet(book, first);
        // A 0 for the second name is read as a clash with the first. The pair a and b covers names
        // that differ in more than case.
        const bool library_duplicate = api.addworksheet(book, second) == 0;
        api.destroyworkbook(book);
        // Two names are the same sheet name when their keys are equal, so the key has to fold case
        // just as the library does.
        EXPECT_EQ(sheet_name_key(first) == sheet_name_key(second), library_duplicate) << first;
    }
}

TEST_F(Export, ExistingFileAnsweredNoOrYes) {
    auto a = make_report();
    const fs::path file = dir / "old.xlsx";
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // the file time is read.
    std::ofstream(file) << "old bytes";
    const auto mtime = fs::last_write_time(file);
    // 2 is No: the export ends with -1, and both the bytes and the file time must stay as they
    // were.
    script->answer(2);
    EXPECT_EQ(main.of_mirvolt(a.get(), file.string()), -1);
    ASSERT_EQ(script->boxes().size(), 1u);
    EXPECT_EQ(script->boxes()[0].title, "warning");
    EXPECT_EQ(script->boxes()[0].text,
              "The file " + file.string() + " already exists,\r\nDo you wish to overwrite it?");
    EXPECT_EQ(script->boxes()[0].icon, host::ui::Icon::Question);
    EXPECT_EQ(contents(file), "old bytes");
    EXPECT_EQ(fs::last_write_time(file), mtime);
    EXPECT_EQ(listing(dir.path()), (std::vector<std::string>{"old.xlsx"}));

    script->answer(1);
    EXPECT_EQ(main.of_mirvolt(a.get(), file.string()), 1);
    // An .xlsx file is a zip archive and starts with PK, so the old bytes have been replaced.
    EXPECT_EQ(contents(file).substr(0, 2), "PK");
}

TEST_F(Export, UnwritableNamesWarnAndTouchNothing) {
    auto a = make_report();
    fs::create_directory(dir / "folder");
    struct Case {
        const char* what;
        fs::path file;
    } cases[] = {
        {"missing folder", dir / "missing" / "x.xlsx"},
        {"a directory", dir / "folder"},
    };
    for (const Case& c : cases) {
        script->answer(1); // the directory: no overwrite question, it is no file
        // Boxes from the first case are still in the list, so the check counts from here. A
        // needless overwrite question would show up as a second new box.
        const size_t before = script->boxes().size();
        EXPECT_EQ(main.of_mirvolt(a.get(), c.file.string()), -1) << c.what;
        ASSERT_EQ(script->boxes().size(), before + 1) << c.what;
        EXPECT_EQ(script->boxes().back().title, "warning");
        EXPECT_EQ(script->boxes().back().icon, host::ui::Icon::StopSign);
        EXPECT_EQ(script->boxes().back().text,
                  "Could not create file " + c.file.string() +
                      ".\r\nPlease verify that the correct path and file name!");
    }
    // The export does not create missing folders on the way to the file.
    EXPECT_FALSE(fs::exists(dir / "missing"));
    EXPECT_TRUE(fs::is_empty(dir / "folder"));
}

TEST_F(Export, ReadOnlyFileAndFolder) {
    if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
    auto a = make_report();
    fs::create_directory(dir / "ro");
    const fs::path file = dir / "ro" / "old.xlsx";
    std::ofstream(file) << "old";
    // First the file alone is read-only. The folder would still allow it to be replaced by
    // renaming another over it, yet the export has to refuse.
    fs::permissions(file, fs::perms::owner_read);
    script->answer(1);
    EXPECT_EQ(main.of_mirvolt(a.get(), file.string()), -1);
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    // Now the file is writable but its folder is not, so neither the old name nor a new one can be
    // saved there.
    fs::permissions(dir / "ro", fs::perms::owner_read | fs::perms::owner_exec);
    script->answer(1);
    EXPECT_EQ(main.of_mirvolt(a.get(), file.string()), -1);
    EXPECT_EQ(main.of_mirvolt(a.get(), (dir / "ro" / "new.xlsx").string()), -1);
    // Without write permission the folder's content could not be deleted after the test.
    fs::permissions(dir / "ro", fs::perms::owner_all);
    EXPECT_EQ(contents(file), "old");
    EXPECT_EQ(listing(dir / "ro"), (std::vector<std::string>{"old.xlsx"}));
}

TEST_F(Export, CancelBetweenSheetsKeepsTheOldFile) {
    auto a = make_report(), b = make_report(), c = make_report();
    SheetReceiver receiver;
    // Yielding inside the event gives the scripted Cancel a place to land while the first sheet is
    // being handled.
    receiver.on_sheet = [](uint32_t, n_fenqar_helper&) { host::ui::Yield(); };
    main.of_seteventobject(&receiver);
    const fs::path file = dir / "old.xlsx";
    std::ofstream(file) << "old bytes";
    // Answers are used in the order they are queued: the overwrite question comes before the run,
    // the cancel question during it.
    script->answer(1); // overwrite
    script->answer(1); // cancel: yes
    script->press_cancel_after_yields(1);
    EXPECT_EQ(main.of_mirvolt({a.get(), b.get(), c.get()}, {"A", "B", "C"}, file.string()), 0);
    // The first sheet was delivered before the cancel took hold; B and C were never reached.
    EXPECT_EQ(receiver.positions, (std::vector<long>{1}));
    EXPECT_EQ(contents(file), "old bytes");
    EXPECT_EQ(listing(dir.path()), (std::vector<std::string>{"old.xlsx"}));
    EXPECT_EQ(script->pointers().back(), host::ui::Pointer::Arrow);
}

TEST_F(Export, OptionsAsAReaderSeesThem) {
    auto a = make_report();
    main.of_setshowgridlines(true);
    main.of_setshowzerovalues(false);
    main.of_setlanguage("EN", "Courier New");
    main.of_setfontsize(12);
    // A size of 0 is ignored: the checks below still find 12.
    main.of_setfontsize(0);
    SheetReceiver receiver;
    // A cell of the workbook's default font, away from the report's own cells.
    receiver.on_sheet = [](uint32_t sheet, n_fenqar_helper& api) {
        // Row 100 counted from 0 and column 10 counted from 1 give J101, the cell read back below.
        api.setvalue(api.getcell(sheet, 100, 10), "default");
    };
    main.of_seteventobject(&receiver);
    // Both formats are written by the same main, so the options have to survive the first export
    // and reach either kind of file.
    for (bool ooxml : {true, false}) {
        main.of_settype2007(ooxml);
        // The extension does not decide the format.
        const fs::path file = test::written_path(ooxml ? "options.xlsx" : "options.xls");
        EXPECT_EQ(main.of_mirvolt(a.get(), file.string()), 1);
        // PK opens a zip archive and D0 CF the compound file of the older format, so the first
        // bytes show which one was written.
        EXPECT_EQ(contents(file).substr(0, 2), ooxml ? "PK" : "\xd0\xcf");
        nlohmann::json sheet = test::read_workbook(file)["sheets"][0];
        EXPECT_TRUE(sheet["gridlines"]);
        EXPECT_FALSE(sheet["show_zeros"]);
        EXPECT_EQ(sheet["cells"]["J101"]["font"]["name"], "Courier New");
        EXPECT_EQ(sheet["cells"]["J101"]["font"]["size"], 12.0);
        nlohmann::json font = test::read_workbook(file)["default_font"];
        EXPECT_EQ(font["name"], "Courier New");
        EXPECT_EQ(font["size"], 12.0);
    }
}

// An empty request is no refusal. Unlike a list of reports of which none gives a sheet, it
// succeeds and leaves a workbook with one sheet.
TEST_F(Export, NoReportWritesOneEmptySheet) {
    const fs::path file = test::written_path("empty.xlsx");
    EXPECT_EQ(
        main.of_mirvolt(std::vector<PowerObject*>{}, std::vector<std::string>{}, file.string()), 1);
    nlohmann::json book = test::read_workbook(file);
    ASSERT_EQ(book["sheets"].size(), 1u);
    EXPECT_TRUE(book["sheets"][0]["cells"].empty());
}

TEST_F(Export, FailedSaveIsAFailure) {
    auto a = make_report();
    SheetReceiver receiver;
    receiver.on_sheet = [](uint32_t sheet, n_fenqar_helper& api) {
        // Index 65535 would be the last row that .xls can hold; this is one past it, so the fault
        // arises from the content and not from the path.
        api.setvalue(api.getcell(sheet, 65536, 1), 1.0); // row 65,537: beyond .xls
    };
    main.of_seteventobject(&receiver);
    main.of_settype2007(false);
    const fs::path file = dir / "old.xls";
    std::ofstream(file) << "old bytes";
    script->answer(1);
    EXPECT_EQ(main.of_mirvolt(a.get(), file.string()), -1);
    EXPECT_NE(main.of_getfault().find("65,536 rows"), std::string::npos) << main.of_getfault();
    // The first box is the overwrite question, the second the warning about the failure.
    ASSERT_EQ(script->boxes().size(), 2u);
    EXPECT_EQ(script->boxes()[1].icon, host::ui::Icon::StopSign);
    EXPECT_EQ(script->boxes()[1].title, "warning");
    // The overwrite had been agreed to, but a failed save must still leave the old file whole.
    EXPECT_EQ(contents(file), "old bytes");
    EXPECT_EQ(listing(dir.path()), (std::vector<std::string>{"old.xls"}));
    EXPECT_EQ(script->pointers().back(), host::ui::Pointer::Arrow);
}

TEST_F(Export, ACallDuringTheRunIsRefused) {
    auto a = make_report();
    SheetReceiver receiver;
    // Starting at 0 makes the later -1 proof that the inner call was made and was turned down.
    int inner = 0;
    receiver.on_sheet = [&](uint32_t, n_fenqar_helper&) {
        // The call comes from inside an event of the run, on the same main. It has to be refused
        // without disturbing the outer export, which still returns 1.
        inner = main.of_mirvolt(a.get(), (dir / "inner.xlsx").string());
    };
    main.of_seteventobject(&receiver);
    EXPECT_EQ(main.of_mirvolt(a.get(), test::written_path("outer.xlsx").string()), 1);
    EXPECT_EQ(inner, -1);
    EXPECT_FALSE(fs::exists(dir / "inner.xlsx"));
}

TEST_F(Export, ReceiverWithoutTheEvent) {
    auto a = make_report();
    host::ui::NonVisualObject plain;
    // A receiver that does not define ue_savesheet is no error; the export goes on without it.
    main.of_seteventobject(&plain);
    EXPECT_EQ(main.of_mirvolt(a.get(), test::written_path("plain.xlsx").string()), 1);
}

TEST_F(Export, OfferWithoutSpreadsheetApplication) {
    test::ScopedEnv off("FENQAR_NO_SPREADSHEET_APP", "1");
    auto a = make_report();
    const fs::path file = dir / "offer.xlsx";
    EXPECT_EQ(main.of_mirvolt(a.get(), file.string()), 1);
    EXPECT_TRUE(script->boxes().empty()); // asked only when the option is on

    main.of_setopenexcelfile(true);
    // The first export left the file behind, so the overwrite question now comes before the offer
    // and needs the first answer.
    script->answer(1); // overwrite
    script->answer(2); // do not open
    EXPECT_EQ(main.of_mirvolt(a.get(), file.string()), 1);
    ASSERT_EQ(script->boxes().size(), 2u);
    EXPECT_EQ(script->boxes()[1].title, "Tips");
    EXPECT_EQ(script->boxes()[1].text,
              "The file " + file.string() + " generated success!\r\nDo you want to open it?");
    // A No leaves the option on here, whereas a No given to of_offer_pictures clears it.
    EXPECT_TRUE(main.of_getopenexcelfile());

    script->answer(1);
    script->answer(1); // open: the application cannot start
    // The export still returns 1: the file was written, and failing to show it does not count
    // against the run.
    EXPECT_EQ(main.of_mirvolt(a.get(), file.string()), 1);
    // Two boxes from the run before, then the overwrite question, the offer and the message, which
    // is therefore at index 4.
    ASSERT_EQ(script->boxes().size(), 5u);
    EXPECT_EQ(script->boxes()[4].text, "Unable to run the microsoft excel application!");
    EXPECT_EQ(script->boxes()[4].icon, host::ui::Icon::Information);
}

} // namespace
} // namespace fenqar
