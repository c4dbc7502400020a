// The `fenqar export` command end to end: usage errors, load failures before any file access,
// the overwrite question without a terminal, the formats, the help, the README's first command.
#include "tests/support/support.h"

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace fenqar::test {
namespace {

namespace fs = std::filesystem;

std::string program() {
    return (bin_dir() / "fenqar").string();
}

// Reads in binary so that workbook bytes arrive unchanged. A file that cannot be opened gives an
// empty string, so comparing the result with known text also fails when the file has been deleted.
std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs the program with its error output on a pseudo-terminal (input from /dev/null), as a
// user's shell would; answers everything the terminal showed.
std::string run_on_terminal(const std::vector<std::string>& args,
                            const std::vector<std::string>& env) {
    int master = -1, slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return "no terminal";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Input from /dev/null means nobody can answer a question, while output and error output both
    // go to the terminal side of the pair. What the program writes to either ends up in the
    // returned text.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, slave, 1);
    posix_spawn_file_actions_adddup2(&actions, slave, 2);
    // The child gets no copy of the master end; only this process reads from it.
    posix_spawn_file_actions_addclose(&actions, master);
    // posix_spawn wants arrays of writable char pointers, so the strings are copied and the
    // pointers refer to the copies.
    std::vector<std::string> argv_text = args, env_text = env;
    // The inherited environment is added without its language settings. An LC_ variable can take
    // precedence over LANG, so one left in would override the language the caller asked for.
    for (char** e = environ; *e != nullptr; ++e)
        if (!std::string_view(*e).starts_with("LANG=") && !std::string_view(*e).starts_with("LC_"))
            env_text.emplace_back(*e);
    // The pointers are taken only now that env_text has its final size: growing the vector would
    // move its strings and leave the pointers dangling. Both arrays must end with a null pointer.
    std::vector<char*> argv, envp;
    for (std::string& a : argv_text)
        argv.push_back(a.data());
    for (std::string& e : env_text)
        envp.push_back(e.data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    pid_t pid = 0;
    // argv[0] is used as a path as it stands, without a search through PATH. The function returns
    // an error number and does not set errno; 0 means the child was started.
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // This process must give up its own terminal end before it reads. While it is open the master
    // never reports the end, and the loop below would sit out its whole time limit after the
    // program has finished.
    close(slave);
    std::string shown;
    if (spawned == 0) {
        char buffer[4096];
        // The limit of 60000 ms applies to each wait for more output, not to the run as a whole,
        // so a long export passes as long as it keeps writing.
        pollfd p{master, POLLIN, 0};
        // The terminal ends (EIO) once the program has closed it.
        while (poll(&p, 1, 60000) > 0) {
            const ssize_t n = read(master, buffer, sizeof buffer);
            if (n <= 0) break;
            shown.append(buffer, static_cast<size_t>(n));
        }
        int status = 0;
        // Collects the finished child so that it does not stay behind as a zombie. The status is
        // dropped, and callers have to judge the run by the text or by the file it wrote.
        waitpid(pid, &status, 0);
    }
    close(master);
    return shown;
}

// A copy of the bundled examples, so that their database is built where the test owns it.
class ExportCommand : public ::testing::Test {
protected:
    // Database files are left out, so one that an earlier run left among the examples is never
    // used: each test starts with the SQL script and builds its own.
    void SetUp() override {
        for (const auto& e : fs::directory_iterator(source_dir() / "examples"))
            if (e.path().extension() != ".db")
                fs::copy(e.path(), dir / e.path().filename().string());
    }
    // Only joins the path. The file need not exist, which the tests for missing input and refused
    // output rely on.
    std::string at(const char* name) const { return (dir / name).string(); }
    std::string db() const { return at("sales.db"); }
    // GoogleTest creates a new fixture object for each test, so every test gets its own folder and
    // may damage or delete the copied files.
    TempDir dir;
};

// Each case must be refused with exit code 2 and must leave the files alone. --yes is passed
// throughout, so an overwrite question cannot be what keeps a file from being written.
TEST_F(ExportCommand, UsageErrors) {
    const std::string list = at("d_employee_list.srd");
    const std::string composite = at("d_sales_composite.srd");
    const std::string out = at("out.xlsx");
    struct Case {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{list}, "no output file"},
        {{list, "-o", " "}, "no output file"},
        {{"-o", out}, "no DEFINITION"},
        {{list, list, "-s", "A", "-o", out}, "1 --sheet name given for 2 DEFINITIONs"},
        // The name's extension must be the format's.
        {{list, "-o", at("e.csv")},
         "'" + at("e.csv") + "' ends in neither .xlsx nor .xls: name it '" + at("e.xlsx") + "'"},
        {{list, "-o", at("book")}, "name it '" + at("book.xlsx") + "'"},
        {{list, "--xls", "-o", at("e.csv")}, "name it '" + at("e.xls") + "'"},
        {{list, "--xls", "-o", at("n.xlsx")},
         "--xls writes an .xls workbook, but '" + at("n.xlsx") + "' ends in .xlsx: name it '" +
             at("n.xls") + "', or leave out --xls"},
        {{list, composite, "--split", "-o", out}, "--split takes one DEFINITION"},
        {{composite, "--split", "--sheet", "A", "-o", out}, "--split takes one DEFINITION"},
        {{list, "--font-size", "0", "-o", out}, "--font-size"},
        {{list, "--font-size=410", "-o", out}, "--font-size"},
        {{list, "--font-size", "12pt", "-o", out}, "--font-size"},
        {{list, "--language", "DE", "-o", out}, "--language"},
        {{list, "--arg", "1", "-o", out}, "--arg needs --db"},
        {{list, "--colour", "-o", out}, "unknown option '--colour'"},
        {{list, "-o"}, "needs a value"},
        {{list, "--split=yes", "-o", out}, "takes no value"},
    };
    // The output name of two cases already exists with known contents. If the extension were
    // checked only after the file had been opened for writing, the comparison at the end would
    // fail.
    std::ofstream(dir / "e.csv") << "a,b\n";
    for (const Case& c : cases) {
        std::vector<std::string> argv = {program(), "export", "--yes"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        RunResult r = run(argv);
        EXPECT_EQ(r.exit_code, 2) << c.message;
        EXPECT_TRUE(r.err.starts_with("fenqar: ")) << r.err;
        // The cases give just the telling part of the message, which may stand anywhere after the
        // "fenqar: " prefix.
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    EXPECT_TRUE(!fs::exists(out));
    // book and n.xlsx are names that were asked for and refused; e.xlsx and e.xls are names the
    // messages propose. A proposal must not be carried out either.
    for (const char* name : {"book", "n.xlsx", "e.xlsx", "e.xls"})
        EXPECT_FALSE(fs::exists(dir / name)) << name;
    EXPECT_EQ(contents(dir / "e.csv"), "a,b\n"); // even with --yes
}

TEST_F(ExportCommand, LoadFailuresComeBeforeAnyFileAccess) {
    const fs::path out = dir / "old.xlsx";
    // An existing output file, together with --yes, would be replaced by any run that got as far
    // as writing. Its text "old" therefore has to survive every case.
    std::ofstream(out) << "old";
    fs::create_directory(dir / "folder.srd");
    struct Case {
        std::vector<std::string> args;
        // 1 stands for input that cannot be loaded; 2 for retrieval arguments that are missing, of
        // the wrong type or too many.
        int code;
        std::string message;
    } cases[] = {
        {{at("nosuch.srd")}, 1, "fenqar: cannot open '" + at("nosuch.srd") + "': no such file"},
        {{at("folder.srd")}, 1, "fenqar: cannot read '" + at("folder.srd") + "': is a directory"},
        {{"--db", at("missing/none.db"), at("d_employee_list.srd")}, 1, "folder does not exist"},
        {{"--db", (dir / "other.db").string(), at("d_employee_list.srd")}, 1, "no such file"},
        {{"--db", at("sales.sql"), at("d_employee_list.srd")},
         1,
         "cannot open database: file is not a database: " + at("sales.sql")},
        {{"--db", db(), at("d_sales_crosstab.srd")},
         2,
         "retrieval argument 1 (al_year, number) is missing"},
        {{"--db", db(), at("d_sales_crosstab.srd"), "--arg", "x"},
         2,
         "d_sales_crosstab.srd: retrieval argument 1 (al_year) takes a number, not 'x'"},
        {{"--db", db(), "--arg", "2024", "--arg", "1", at("d_sales_crosstab.srd")},
         2,
         "takes 1 retrieval argument, 2 given"},
    };
    for (const Case& c : cases) {
        // The output options come first, so a case may end in options of its own, as the one with
        // "--arg x" does.
        std::vector<std::string> argv = {program(), "export", "--yes", "-o", out.string()};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        RunResult r = run(argv);
        EXPECT_EQ(r.exit_code, c.code) << c.message << ": " << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("already exists"), std::string::npos) << r.err; // no question
        EXPECT_TRUE(contents(out) == "old");
    }
    // A mistyped --db must create neither the folder nor an empty database file.
    EXPECT_FALSE(fs::exists(dir / "missing"));
    EXPECT_FALSE(fs::exists(dir / "other.db"));
    if (geteuid() != 0) { // permissions do not bind the superuser
        std::ofstream(dir / "locked.srd") << "release 9;\n";
        fs::permissions(dir / "locked.srd", fs::perms::none);
        RunResult r = run({program(), "export", at("locked.srd"), "-o", out.string()});
        EXPECT_EQ(r.exit_code, 1);
        // --yes is missing here and the output file exists, so a refused overwrite would give exit
        // code 1 as well. Only the message shows that the definition was read first.
        EXPECT_NE(r.err.find("locked.srd': permission denied"), std::string::npos) << r.err;
    }
}

TEST_F(ExportCommand, ExistingFileWithoutATerminal) {
    const fs::path out = dir / "old.xlsx";
    std::ofstream(out) << "old";
    // Refused for want of a terminal: the question, its No, and what would answer Yes.
    RunResult no =
        run({program(), "export", "--db", db(), at("d_employee_list.srd"), "-o", out.string()});
    EXPECT_EQ(no.exit_code, 1);
    // The whole error output is compared, so a further line or a changed order fails the test as
    // well.
    EXPECT_EQ(no.err, "warning\nThe file " + out.string() +
                          " already exists,\nDo you wish to overwrite it?\nNo\n"
                          "fenqar: no terminal to ask, so the answer is No; --yes answers Yes\n");
    EXPECT_TRUE(contents(out) == "old");

    RunResult cn = run(
        {program(), "export", "--language", "cn", at("d_employee_list.srd"), "-o", out.string()});
    // The language changes the text of the question but not its outcome: without a terminal the
    // answer is still No. The code is given in lower case here and in capitals in the progress
    // test, and both are accepted.
    EXPECT_EQ(cn.exit_code, 1);
    EXPECT_NE(cn.err.find("文件 " + out.string() + " 已经存在,是否继续?"), std::string::npos)
        << cn.err;

    // Answered by --yes: the user has said so, nothing is printed.
    RunResult yes = run(
        {program(), "export", "-y", "--db", db(), at("d_employee_list.srd"), "-o", out.string()});
    EXPECT_EQ(yes.exit_code, 0) << yes.err;
    EXPECT_EQ(yes.err, "");
    // An .xlsx workbook is a ZIP archive and starts with "PK", which shows that "old" has been
    // replaced by a real one.
    EXPECT_TRUE(contents(out).starts_with("PK"));
}

TEST_F(ExportCommand, RefusedSheetNamesSayWhy) {
    // Two names for two definitions pass the count check among the usage errors. They are refused
    // because sheet names that differ only in case count as the same, and with exit code 1 instead
    // of 2.
    RunResult r = run({program(), "export", at("d_employee_list.srd"), at("d_product_grid.srd"),
                       "-s", "Staff", "-s", "staff", "-o", at("out.xlsx")});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("'Staff' and 'staff' are alike"), std::string::npos) << r.err;
    // The slash makes the name unacceptable, even though it is the only name and cannot clash with
    // another.
    r = run({program(), "export", at("d_employee_list.srd"), "-s", "a/b", "-o", at("out.xlsx")});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("sheet name 'a/b' is not accepted"), std::string::npos) << r.err;
    // --split has one definition and no sheet name, so the command line is in order. The kind of
    // the report is known only after loading, which is why this is a 1 and not the 2 of a usage
    // error.
    r = run({program(), "export", "--split", at("d_employee_list.srd"), "-o", at("out.xlsx")});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("d_employee_list.srd is a free-form or tabular report (processing 0), "
                         "not a composite report (processing 5): --split needs a composite"),
              std::string::npos)
        << r.err;
    // One check serves all three runs, since they name the same output file.
    EXPECT_FALSE(fs::exists(dir / "out.xlsx"));
}

TEST_F(ExportCommand, TheReadmeCommand) {
    const fs::path out = written_path("sales.xlsx");
    // One --arg serves both reports: it supplies the year the crosstab needs, and the employee
    // list, which takes no argument, does not object.
    RunResult r = run({program(), "export", "--db", db(), at("d_employee_list.srd"),
                       at("d_sales_crosstab.srd"), "--arg", "2024", "--sheet", "Employees",
                       "--sheet", "Sales", "-o", out.string()});
    // ASSERT stops the test here, because reading a workbook that was not written would only hide
    // the message that explains the failure.
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    nlohmann::json book = read_workbook(out);
    // The size must be settled before the sheets are reached by index. Sheets follow the order of
    // the definitions on the command line, and so do their names.
    ASSERT_EQ(book["sheets"].size(), 2u);
    EXPECT_EQ(book["sheets"][0]["name"], "Employees");
    EXPECT_EQ(book["sheets"][1]["name"], "Sales");
    for (const auto& sheet : book["sheets"]) {
        // These are the defaults: grid lines hidden and zeros shown. The test of the options turns
        // both round.
        EXPECT_FALSE(sheet["gridlines"]);
        EXPECT_TRUE(sheet["show_zeros"]);
    }
}

TEST_F(ExportCommand, TheDatabaseServesOnlyReportsThatRetrieve) {
    // A report whose rows are in its definition is exported beside retrieved ones, rows kept.
    const fs::path out = written_path("mixed.xlsx");
    RunResult r = run({program(), "export", "--db", db(), at("d_employee_list.srd"),
                       at("d_texts_intl.srd"), "-o", out.string()});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    nlohmann::json book = read_workbook(out);
    ASSERT_EQ(book["sheets"].size(), 2u);
    // dump() leaves characters outside ASCII as UTF-8 by default, so the text can be searched for
    // as it is written here.
    EXPECT_NE(book["sheets"][1].dump().find("上海"), std::string::npos) << book["sheets"][1].dump();
    // Arguments for a report that takes none are still an error.
    r = run({program(), "export", "--db", db(), at("d_texts_intl.srd"), "--arg", "1", "-o",
             (dir / "x.xlsx").string()});
    // With no other report on the command line to take the argument, it is an error, and no file
    // is left behind.
    EXPECT_EQ(r.exit_code, 2) << r.err;
    EXPECT_FALSE(fs::exists(dir / "x.xlsx"));
}

TEST_F(ExportCommand, OptionsReachTheWorkbook) {
    // "-o x.xls" selects .xls; options anywhere, in both long forms and the short ones.
    const fs::path xls = written_path("options.XLS");
    // The path is attached to -o without a blank and ends in capitals, so the choice of format
    // must ignore the case of the extension. The definition stands between options.
    RunResult r =
        run({program(), "export", "--grid-lines", at("d_employee_list.srd"), "-o" + xls.string(),
             "--hide-zeros", "-s", "Staff", "--font=Courier New", "--font-size", "12",
             "--no-progress", "--no-freeze", "--no-sparse", "--no-background"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // An .xls workbook is a compound file that starts with these four bytes, where an .xlsx would
    // start with "PK".
    EXPECT_TRUE(contents(xls).starts_with("\xd0\xcf\x11\xe0"));
    nlohmann::json sheet = read_workbook(xls)["sheets"][0];
    EXPECT_EQ(sheet["name"], "Staff");
    // --grid-lines and --hide-zeros reverse the defaults. For the font and the --no- options this
    // test shows only that they are accepted.
    EXPECT_TRUE(sheet["gridlines"]);
    EXPECT_FALSE(sheet["show_zeros"]);

    const fs::path xls_named = written_path("forced.xls");
    r = run(
        {program(), "export", "--xls", "--", at("d_employee_list.srd"), "-o", xls_named.string()});
    // After "--" even "-o" is a DEFINITION.
    EXPECT_EQ(r.exit_code, 2) << r.err;
    // The same arguments with -o ahead of the "--" work. In the run before, "-o" and the path were
    // read as two more definitions, which left the command without an output file.
    r = run(
        {program(), "export", "--xls", "-o", xls_named.string(), "--", at("d_employee_list.srd")});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(contents(xls_named).starts_with("\xd0\xcf\x11\xe0"));
}

TEST_F(ExportCommand, SplitsAComposite) {
    const fs::path out = written_path("composite.xlsx");
    RunResult r = run({program(), "export", "--db", db(), "--split", at("d_sales_composite.srd"),
                       "-o", out.string()});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // The crosstab is passed over by name and kind; the departments, which hold reports of
    // their own, get their sheet.
    EXPECT_EQ(r.err, "fenqar: " + at("d_sales_composite.srd") +
                         ": nested report 'dw_sales' passed over: it is a crosstab report "
                         "(processing 4); --split exports free-form, tabular and grid reports "
                         "only\n");
    nlohmann::json book = read_workbook(out);
    // The crosstab that was passed over leaves no empty sheet behind. Without --sheet, which
    // --split does not allow, the sheets are named Sheet1 and Sheet2.
    ASSERT_EQ(book["sheets"].size(), 2u);
    EXPECT_EQ(book["sheets"][0]["name"], "Sheet1");
    EXPECT_EQ(book["sheets"][1]["name"], "Sheet2");
    EXPECT_NE(book["sheets"][1].dump().find("Departments and their employees"), std::string::npos);
}

TEST_F(ExportCommand, PicturesGoThroughTheSpreadsheetApplication) {
    const fs::path with = written_path("card.xlsx"), without = written_path("card_plain.xlsx");
    RunResult r =
        run({program(), "export", "--db", db(), at("d_employee_card.srd"), "-o", with.string()});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // Serves as the control for the next run: the same report does have pictures, so an empty list
    // there comes from the environment variable.
    EXPECT_FALSE(read_workbook(with)["sheets"][0]["pictures"].empty());
    // Where no spreadsheet application runs, the pictures are left out and the rest is written.
    r = run({program(), "export", "--db", db(), at("d_employee_card.srd"), "-o", without.string()},
            "", {"FENQAR_NO_SPREADSHEET_APP=1"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    nlohmann::json sheet = read_workbook(without)["sheets"][0];
    EXPECT_TRUE(sheet["pictures"].empty());
    // Guards against a workbook that has no pictures merely because nothing was written to it.
    EXPECT_FALSE(sheet["cells"].empty());
    // --open asks after the picture pass; --yes accepts (silently: the user has said so) and
    // the application shows the file.
    r = run({program(), "export", "--yes", "--open", "--db", db(), at("d_employee_card.srd"), "-o",
             with.string()},
            "", {"FENQAR_DESKTOP_OPENER=/bin/true"});
    // The workbook already exists from the first run, so --yes answers the overwrite question as
    // well as the one about opening. /bin/true stands for the opener: it succeeds at once and
    // shows no window.
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // Without a desktop opener nothing could show it: the command says so.
    for (bool pictures : {true, false}) {
        std::vector<std::string> env = {"FENQAR_DESKTOP_OPENER="};
        // The warning must be the same for the report with pictures and for the plain employee
        // list.
        r = run({program(), "export", "--yes", "--open", "--db", db(),
                 at(pictures ? "d_employee_card.srd" : "d_employee_list.srd"), "-o", with.string()},
                "", env);
        // Not being able to show the file is only a warning; the export itself has succeeded, so
        // the exit code stays 0.
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(r.err, "fenqar: warning: no desktop opener (xdg-open) to show " + with.string() +
                             " with\n");
    }
}

TEST_F(ExportCommand, PicturesLieBesideTheirDefinition) {
    // The copied examples sit far from the program: their pictures are found beside them.
    const fs::path card = written_path("card_copied.xlsx");
    RunResult r =
        run({program(), "export", "--db", db(), at("d_employee_card.srd"), "-o", card.string()});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // More than one picture must be placed, so that the empty list further down is a real change.
    const size_t all = read_workbook(card)["sheets"][0]["pictures"].size();
    EXPECT_GT(all, 1u);

    // Unreadable pictures: each named once, however many rows name it; the rest is placed.
    std::ofstream(dir / "fenqar_logo.png") << "no picture at all";
    // The file has to go before a directory of the same name can be created. The three pictures
    // now fail in three ways: wrong contents, a directory in place of a file, and no file at all.
    fs::remove(dir / "status_leave.png");
    fs::create_directory(dir / "status_leave.png");
    fs::remove(dir / "status_active.png");
    const fs::path some = written_path("card_unreadable.xlsx");
    r = run({program(), "export", "--db", db(), at("d_employee_card.srd"), "-o", some.string()});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // The exact comparison proves that each picture is reported once, and it also fixes the order
    // of the warnings.
    EXPECT_EQ(r.err, "fenqar: warning: picture '" + at("fenqar_logo.png") +
                         "': not a picture (PNG, JPEG, GIF or BMP); left out\n"
                         "fenqar: warning: picture '" +
                         at("status_active.png") +
                         "': no such file; left out\n"
                         "fenqar: warning: picture '" +
                         at("status_leave.png") + "': is a directory; left out\n");
    nlohmann::json sheet = read_workbook(some)["sheets"][0];
    // The three spoiled files account for every picture of the card, so none is left, but the
    // cells must still be there.
    EXPECT_TRUE(sheet["pictures"].empty());
    EXPECT_FALSE(sheet["cells"].empty());
}

TEST_F(ExportCommand, ReportsOfWhichNoneGivesASheetLeaveTheFileAsItWas) {
    // Label (processing 2) and rich-text (7) reports give no sheet.
    for (const char* processing : {"2", "7"}) {
        // Opening the stream truncates the file, so the second round replaces the label by a
        // rich-text report. That one is still in place after the loop, where the mixed export uses
        // it.
        std::ofstream(dir / "label_style.srd")
            << "release 9;\ndatawindow(units=0 processing=" << processing
            << " )\nheader(height=80)\ndetail(height=76)\n"
               "table(column=(type=long name=a dbname=\"a\") )\n"
               "column(band=detail id=1 x=\"9\" y=\"4\" height=\"64\" width=\"160\" name=a )\n"
               "data(1,2,)\n";
        const fs::path keep = dir / "keep.xlsx";
        // Written anew in each round. --yes permits replacing it, so only the lack of a sheet can
        // be what protects it.
        std::ofstream(keep) << "PRECIOUS\n";
        RunResult r =
            run({program(), "export", at("label_style.srd"), "-o", keep.string(), "--yes"});
        EXPECT_EQ(r.exit_code, 1) << r.err;
        const std::string kind = processing[0] == '2' ? "a label" : "a rich-text";
        // Two lines are expected: the reason for the report, then the consequence for the output
        // file.
        EXPECT_EQ(r.err, "fenqar: " + at("label_style.srd") + ": no sheet: it is " + kind +
                             " report (processing " + processing +
                             "), which cannot be exported\nfenqar: " + keep.string() +
                             ": not written: no report gives a sheet\n");
        EXPECT_EQ(contents(keep), "PRECIOUS\n");
        EXPECT_FALSE(fs::exists(dir / "new.xlsx"));
        // Here the output file does not exist yet, so no question arises and --yes is not needed.
        // The failed export must not leave an empty file behind.
        r = run({program(), "export", at("label_style.srd"), "-o", at("new.xlsx")});
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_FALSE(fs::exists(dir / "new.xlsx"));
    }
    // Beside a report that gives one, the export is done and the other named.
    const fs::path mixed = written_path("mixed_label.xlsx");
    RunResult r = run({program(), "export", "--db", db(), at("label_style.srd"),
                       at("d_employee_list.srd"), "-o", mixed.string()});
    // One report that gives a sheet is enough for success; the error output still names the one
    // that gave none.
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.err.find("label_style.srd: no sheet: it is a rich-text report"), std::string::npos)
        << r.err;
    EXPECT_EQ(read_workbook(mixed)["sheets"].size(), 1u);
}

TEST_F(ExportCommand, ReportsThatRetrieveWithoutADatabaseAreNamed) {
    std::ofstream(dir / "rows.txt") << "1\tAnn\n";
    struct Case {
        std::vector<std::string> args;
        // An empty text is not searched for, as it would be found in any output; it demands
        // silence instead.
        std::string warning; // "" when none is due
    } cases[] = {
        {{at("d_employee_list.srd")},
         "fenqar: warning: " + at("d_employee_list.srd") +
             ": exported without rows: its rows come from a database; give it with --db FILE\n"},
        {{at("d_sales_composite.srd")}, "d_sales_composite.srd: exported without rows"},
        {{at("d_texts_intl.srd")}, ""}, // its rows are in the definition
        {{"--db", db(), at("d_employee_list.srd")}, ""},
    };
    for (const Case& c : cases) {
        // All cases write the same file, so from the second one on it exists and --yes is needed
        // to replace it.
        std::vector<std::string> argv = {program(), "export", "-o", at("rows.xlsx"), "--yes"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        RunResult r = run(argv);
        EXPECT_EQ(r.exit_code, 0) << r.err;
        if (c.warning.empty())
            EXPECT_EQ(r.err, "");
        else
            EXPECT_NE(r.err.find(c.warning), std::string::npos) << r.err;
    }
}

TEST_F(ExportCommand, EveryFrameOfTheProgressLineSpeaksTheChosenLanguage) {
    // The cases set option and environment against each other: --language en wins over a Chinese
    // LANG, LANG=C alone gives English, and CN wins over LANG=C.
    struct Case {
        std::vector<std::string> options;
        std::vector<std::string> env;
        const char* working;             // the working text of the language
        std::vector<const char*> absent; // the other language's, never shown
    } cases[] = {
        {{"--language", "en"}, {"LANG=zh_CN.UTF-8"}, "Work in processing", {"正在生成", "取消"}},
        {{}, {"LANG=C"}, "Work in processing", {"正在生成", "取消"}},
        {{"--language", "CN"}, {"LANG=C"}, "正在生成", {"Work in processing", "Cancel"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {
            program(), "export",         "--yes", "--db", db(), at("d_employee_list.srd"),
            "-o",      at("frames.xlsx")};
        args.insert(args.end(), c.options.begin(), c.options.end());
        // The progress line is looked for on a terminal, which is why the pseudo-terminal is used
        // here instead of run().
        const std::string shown = run_on_terminal(args, c.env);
        // The captured text keeps every frame, including those that a later one has painted over
        // on the screen. A single frame in the wrong language is therefore enough to fail the
        // search below.
        EXPECT_NE(shown.find(c.working), std::string::npos) << shown;
        for (const char* text : c.absent)
            EXPECT_EQ(shown.find(text), std::string::npos) << text << " in " << shown;
    }
    // run_on_terminal returns no exit code, so the finished workbook is the evidence that
    // exporting worked.
    EXPECT_TRUE(contents(dir / "frames.xlsx").starts_with("PK"));
}

TEST_F(ExportCommand, TheInstalledCommandRunsOnItsOwn) {
    // Installed to a prefix, the program finds its library and pictures beside itself, and the
    // definition's pictures beside the definition.
    TempDir prefix;
    // Installs from the existing build directory into a temporary prefix. If that fails there is
    // no program to start, hence the ASSERT with both outputs of the command.
    RunResult install =
        run({FENQAR_CMAKE, "--install", FENQAR_BUILD_DIR, "--prefix", prefix.path().string()});
    ASSERT_EQ(install.exit_code, 0) << install.out << install.err;
    for (const char* file : {"bin/fenqar", "bin/fenqar.so", "bin/Res/fenqar_File.png"})
        EXPECT_TRUE(fs::exists(prefix / file)) << file;
    const fs::path card = written_path("installed_card.xlsx");
    RunResult r = run({(prefix / "bin/fenqar").string(), "export", "--db", db(),
                       at("d_employee_card.srd"), "-o", card.string()});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // The same bound as for the program in the build directory: being installed must not cost the
    // card its pictures.
    EXPECT_GT(read_workbook(card)["sheets"][0]["pictures"].size(), 1u);
}

// The words of a command line as a shell splits them: blanks separate, quotes group.
std::vector<std::string> words(const std::string& line) {
    // For --font="Courier New" -o x the quote opens in the middle of a word, so the blank inside
    // it is kept, and the result is --font=Courier New, then -o, then x. Backslashes are ordinary
    // characters here; the caller removes those that continue a line.
    std::vector<std::string> out;
    std::string word;
    bool in_word = false;
    char quote = 0;
    for (char c : line) {
        if (quote != 0) {
            if (c == quote)
                quote = 0;
            else
                word += c;
        } else if (c == '"' || c == '\'') {
            quote = c;
            // Set at the quote itself, so that a pair of quotes with nothing between them still
            // counts as a word, an empty one.
            in_word = true;
        } else if (c == ' ') {
            // in_word is false after a blank, so several blanks in a row do not produce empty
            // words.
            if (in_word) out.push_back(word);
            word.clear();
            in_word = false;
        } else {
            word += c;
            in_word = true;
        }
    }
    // The last word has no blank after it and must be added here.
    if (in_word) out.push_back(word);
    return out;
}

TEST(ExamplesReadme, EveryCommandRunsAsItStands) {
    // A copy of the repository's examples, the program in place of ./scripts/run (which
    // builds it first), run from the copy's root as the README says.
    TempDir root;
    fs::create_directories(root / "examples");
    for (const auto& e : fs::directory_iterator(source_dir() / "examples"))
        if (e.path().extension() != ".db")
            fs::copy(e.path(), root / "examples" / e.path().filename());
    std::ifstream readme(source_dir() / "examples/README.md");
    std::string line, command;
    while (std::getline(readme, line)) {
        command += line;
        // A backslash at the end joins the next line on, as in a shell: it is removed and no blank
        // is put in its place. The words separate only through blanks already in the text, such as
        // the indentation of the next line.
        if (!command.empty() && command.back() == '\\') {
            command.pop_back();
            continue;
        }
        const std::vector<std::string> w = words(command);
        // Cleared before the test that skips ordinary text; otherwise every line of prose would be
        // joined to the one after it.
        command.clear();
        if (w.empty() || w[0] != "./scripts/run") continue;
        // With sh -c the first argument after the script becomes $0, here the folder to change to,
        // and the rest become "$@", the program and its arguments. Quoting both keeps paths and
        // names with blanks whole.
        std::vector<std::string> argv = {"/bin/sh", "-c", "cd \"$0\" && exec \"$@\"",
                                         root.path().string(), program()};
        // Leaves out the first word, ./scripts/run, whose place program() has taken.
        argv.insert(argv.end(), w.begin() + 1, w.end());
        RunResult r = run(argv);
        const std::string shown = w.size() > 2 ? w[1] + " " + w[w.size() - 1] : w[1];
        EXPECT_EQ(r.exit_code, 0) << shown << "\n" << r.err;
        // Only the split speaks: it names the crosstab it passes over.
        if (std::find(w.begin(), w.end(), "--split") == w.end()) {
            EXPECT_EQ(r.err, "") << shown;
        }
    }
    // The loop checks nothing if no line of the README is recognised as a command. These two
    // files, written relative to the root, show that commands did run.
    EXPECT_TRUE(fs::exists(root / "split.xlsx"));
    EXPECT_TRUE(fs::exists(root / "crosstab_nested.xls"));
}

TEST_F(ExportCommand, HelpNamesEveryOption) {
    RunResult r = run({program(), "export", "--help"});
    EXPECT_EQ(r.exit_code, 0);
    // Besides the options, the help must contain the heading for the exit codes and the samples of
    // a date and a time.
    for (const char* option :
         {"-o, --output=FILE", "-s, --sheet=NAME", "--db=FILE",    "--arg=VALUE",
          "--import=FILE",     "--split",          "--xls",        "--language=CODE",
          "--font=NAME",       "--font-size=N",    "--hide-zeros", "--grid-lines",
          "--no-background",   "--no-freeze",      "--no-sparse",  "--open",
          "--no-progress",     "-y, --yes",        "-h, --help",   "Exit codes",
          "2024-03-31",        "13:45:30"})
        EXPECT_NE(r.out.find(option), std::string::npos) << option;
    RunResult top = run({program(), "--help"});
    EXPECT_NE(top.out.find("fenqar export"), std::string::npos);
}

} // namespace
} // namespace fenqar::test
