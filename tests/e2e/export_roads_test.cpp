// The roads on which `fenqar export` refuses, fails or is cancelled, and one layout given in
// three report units, through the command a user runs.
#include "tests/e2e/e2e_fixture.h"

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fenqar {
namespace {

using namespace fenqar::test;
namespace fs = std::filesystem;

// A database of `rows` employees in one department, for exports that take a while.
void make_employees(const fs::path& file, int rows) {
    RunResult made = run(
        {"/usr/bin/python3", "-c",
         "import sqlite3, sys\n"
         "db = sqlite3.connect(sys.argv[1])\n"
         "db.execute('CREATE TABLE employee (emp_id INTEGER PRIMARY KEY, emp_fname TEXT, "
         "emp_lname TEXT, dept_id INTEGER, title TEXT, status TEXT, salary REAL, hire_date TEXT, "
         "birth_date TEXT, start_time TEXT)')\n"
         "db.execute('CREATE TABLE department (dept_id INTEGER PRIMARY KEY, dept_name TEXT, "
         "region_id TEXT, manager_id INTEGER)')\n"
         "db.execute(\"INSERT INTO department VALUES (100, 'Sales', 'N', NULL)\")\n"
         "db.executemany('INSERT INTO employee VALUES (?,?,?,100,?,?,?,?,?,?)', ((i, 'First', "
         "'Last %06d' % i, 'Clerk', 'A', 1000.0 + i, '2020-01-01', '1990-01-01', '08:00:00') "
         "for i in range(1, int(sys.argv[2]) + 1)))\n"
         "db.commit()\n",
         file.string(), std::to_string(rows)});
    ASSERT_EQ(made.exit_code, 0) << made.err;
}

// Starts `fenqar export` on the large list into `target` and waits until its save has begun
// (its staged file stands beside the target); the process id, or 0 when it ended before.
pid_t start_saving(const fs::path& db, const fs::path& target) {
    const std::string command = fenqar_command();
    const std::string db_arg = "--db=" + db.string();
    const std::string definition = (examples() / "d_employee_list.srd").string();
    const std::string out_arg = "--output=" + target.string();
    std::vector<const char*> argv = {command.c_str(), "export",           "--no-progress", "--yes",
                                     db_arg.c_str(),  definition.c_str(), out_arg.c_str(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, command.c_str(), nullptr, nullptr, const_cast<char* const*>(argv.data()),
                    environ) != 0)
        return 0;
    const std::string staged = "." + target.filename().string() + ".fenqar-";
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        for (const std::string& name : listing(target.parent_path()))
            if (name.starts_with(staged)) return pid;
        usleep(500);
    }
    return 0;
}

// Whether `signal` waits to be taken by process `pid`.
bool signal_pending(pid_t pid, int signal) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (!line.starts_with("SigPnd:") && !line.starts_with("ShdPnd:")) continue;
        const unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
        if (mask & (1ULL << (signal - 1))) return true;
    }
    return false;
}

// One layout given in pixels, thousandths of an inch and thousandths of a centimetre gives one
// sheet: the same column widths, row heights and margins.
TEST_F(E2e, ReportUnitsGiveOneSheet) {
    std::vector<nlohmann::json> sheets;
    for (const char* units : {"pixels", "inch", "cm"}) {
        const fs::path file = written_path(std::string("units_") + units + ".xlsx");
        fs::remove(file);
        RunResult r = export_with(
            {"--db", "{db}", "{examples}/d_units_" + std::string(units) + ".srd", "-o", file});
        ASSERT_EQ(r.exit_code, 0) << r.err;
        sheets.push_back(read_workbook(file)["sheets"][0]);
    }
    for (size_t i = 1; i < sheets.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(sheets[i]["col_widths"], sheets[0]["col_widths"]);
        EXPECT_EQ(sheets[i]["row_heights"], sheets[0]["row_heights"]);
        EXPECT_EQ(sheets[i]["merges"], sheets[0]["merges"]);
        for (const char* side : {"left", "right", "top", "bottom"})
            EXPECT_NEAR(sheets[i]["page"]["margins"][side].get<double>(),
                        sheets[0]["page"]["margins"][side].get<double>(), 0.01)
                << side;
    }
}

// The roads on which the command refuses or fails: a clear message, the documented exit code,
// and an existing target left exactly as it was (and no target made where there was none).
TEST_F(E2e, ErrorRoadsLeaveTheTargetAsItWas) {
    TempDir scratch;
    const fs::path bad_syntax = scratch / "d_bad.srd";
    std::ofstream(bad_syntax) << "release 9;\ndatawindow(units=0 processing=0\ntxet(band=detail\n";
    const fs::path refused_style = scratch / "d_style2.srd";
    {
        std::ifstream in(examples() / "d_texts_intl.srd");
        std::ostringstream s;
        s << in.rdbuf();
        std::string text = s.str();
        text.replace(text.find("processing=0"), 12, "processing=2");
        std::ofstream(refused_style) << text;
    }
    const fs::path missing_table = scratch / "d_missing.srd";
    {
        std::ifstream in(examples() / "d_product_grid.srd");
        std::ostringstream s;
        s << in.rdbuf();
        std::string text = s.str();
        text.replace(text.find("FROM product p"), 14, "FROM no_such p");
        std::ofstream(missing_table) << text;
    }
    const fs::path existing = scratch / "existing.xlsx";
    const std::string before = "an earlier workbook, kept as it is";
    const fs::path folder_target = scratch / "a folder.xlsx";
    fs::create_directory(folder_target);

    struct Case {
        const char* what;
        std::vector<std::string> args; // the target is appended with -o
        fs::path target;
        int exit_code;
        const char* says; // a part of the message on standard error
    };
    const std::string list = (examples() / "d_employee_list.srd").string();
    const std::vector<Case> cases = {
        {"a definition that does not parse", {bad_syntax.string()}, existing, 1, "d_bad.srd"},
        {"a refused style", {refused_style.string()}, existing, 1, ""},
        {"a missing table", {"--db", "{db}", missing_table.string()}, existing, 1, "no_such"},
        {"a wrong argument type",
         {"--db", "{db}", (examples() / "d_sales_by_region.srd").string(), "--arg", "twenty"},
         existing,
         2,
         "twenty"},
        {"a folder that does not exist",
         {"--db", "{db}", list},
         scratch / "no/such/x.xlsx",
         1,
         "x.xlsx"},
        {"a target that is a folder", {"--db", "{db}", list}, folder_target, 1, "a folder.xlsx"},
        {"an existing target, the question answered No",
         {"--db", "{db}", list},
         existing,
         1,
         "existing.xlsx"},
        {"no output named", {"--db", "{db}", list}, fs::path(), 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(existing, std::ios::binary | std::ios::trunc) << before;
        std::vector<std::string> args = c.args;
        if (!c.target.empty()) args.insert(args.end(), {"-o", c.target.string()});
        RunResult r = export_with(args);
        EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
        EXPECT_FALSE(r.err.empty());
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(contents(existing), before);
        EXPECT_TRUE(fs::is_directory(folder_target));
        EXPECT_FALSE(fs::exists(scratch / "no"));
    }
}

// Ctrl-C in the middle of a large report, with no terminal to ask, cancels the export: exit 3,
// the existing target as it was.
TEST_F(E2e, CancelInTheMiddleOfALargeReport) {
    TempDir scratch;
    const fs::path big_db = scratch / "big.db";
    ASSERT_NO_FATAL_FAILURE(make_employees(big_db, 50000));
    const fs::path existing = scratch / "big.xlsx";
    const std::string before = "an earlier workbook";
    std::ofstream(existing, std::ios::binary) << before;
    const std::string command = fenqar_command();
    const std::string db_arg = "--db=" + big_db.string();
    const std::string definition = (examples() / "d_employee_list.srd").string();
    const std::string out_arg = "--output=" + existing.string();
    std::vector<const char*> argv = {command.c_str(), "export",           "--no-progress", "--yes",
                                     db_arg.c_str(),  definition.c_str(), out_arg.c_str(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, command.c_str(), nullptr, nullptr,
                          const_cast<char* const*>(argv.data()), environ),
              0);
    // Ctrl-C once the export runs: when the command catches SIGINT, its progress window is open.
    bool caught = false;
    int status = 0;
    while (!caught && waitpid(pid, &status, WNOHANG) == 0) {
        std::ifstream proc("/proc/" + std::to_string(pid) + "/status");
        for (std::string line; std::getline(proc, line);)
            if (line.starts_with("SigCgt:"))
                caught = (std::stoull(line.substr(7), nullptr, 16) >> (SIGINT - 1)) & 1;
        if (!caught) usleep(1000);
    }
    ASSERT_TRUE(caught) << "the export ended before it could be cancelled";
    kill(pid, SIGINT);
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 3);
    EXPECT_EQ(contents(existing), before);
}

// A signal while the workbook is saved: SIGTERM ends the command with 143 and takes the staged
// file with it; after a SIGKILL the staged file stays until the next export to the same file.
// Two Ctrl-Cs end it with 3, as a cancel. The old file stays as it was every time.
TEST_F(E2e, SignalsDuringTheSaveKeepTheOldFile) {
    TempDir scratch;
    const fs::path big_db = scratch / "big.db";
    ASSERT_NO_FATAL_FAILURE(make_employees(big_db, 8000));
    fs::create_directory(scratch / "out");
    const fs::path target = scratch / "out" / "big.xlsx";
    const std::string before = "an earlier workbook";
    struct Case {
        int signal;
        int times;
        int exit_code; // -1: killed
    } cases[] = {{SIGTERM, 1, 128 + SIGTERM}, {SIGINT, 2, 3}, {SIGKILL, 1, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.signal);
        std::ofstream(target, std::ios::binary | std::ios::trunc) << before;
        const pid_t pid = start_saving(big_db, target);
        ASSERT_NE(pid, 0) << "the export ended before its save could be stopped";
        for (int i = 0; i < c.times; ++i) {
            // Two signals, not one pending signal: the next goes once the last was taken.
            while (i > 0 && signal_pending(pid, c.signal))
                usleep(100);
            kill(pid, c.signal);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        if (c.exit_code < 0) {
            EXPECT_TRUE(WIFSIGNALED(status));
            EXPECT_EQ(listing(scratch / "out").size(), 2u) << "the killed save's staged file";
        } else {
            ASSERT_TRUE(WIFEXITED(status)) << status;
            EXPECT_EQ(WEXITSTATUS(status), c.exit_code);
            EXPECT_EQ(listing(scratch / "out"), (std::vector<std::string>{"big.xlsx"}));
        }
        EXPECT_EQ(contents(target), before);
    }
    // The next export to the same file clears what the killed one left.
    RunResult r = export_with({"--yes", "--db", db(), (examples() / "d_employee_list.srd").string(),
                               "-o", target.string()});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(listing(scratch / "out"), (std::vector<std::string>{"big.xlsx"}));
}

// Where the file cannot be written, the message box names the file and one line says why.
TEST_F(E2e, AFileThatCannotBeWrittenSaysWhy) {
    TempDir scratch;
    fs::create_directory(scratch / "folder.xlsx");
    const std::string list = (examples() / "d_employee_list.srd").string();
    struct Case {
        const char* what;
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {"a folder", {list, "-o", (scratch / "folder.xlsx").string()}, "Is a directory"},
        {"a missing folder",
         {list, "-o", (scratch / "no" / "x.xlsx").string()},
         "No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunResult r = export_with(c.args);
        EXPECT_EQ(r.exit_code, 1) << r.err;
        EXPECT_NE(r.err.find("Could not create file"), std::string::npos) << r.err;
        const size_t line = r.err.find("\nfenqar: ");
        ASSERT_NE(line, std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.says, line), std::string::npos) << r.err;
    }
    EXPECT_EQ(listing(scratch.path()), (std::vector<std::string>{"folder.xlsx"}));
}

// -o naming a symbolic link writes through it: the file it leads to is replaced (asked for as
// any existing file), the link stays.
TEST_F(E2e, ALinkIsWrittenThrough) {
    TempDir scratch;
    const fs::path real = scratch / "real.xlsx";
    const fs::path link = scratch / "link.xlsx";
    std::ofstream(real) << "an earlier workbook";
    fs::create_symlink("real.xlsx", link);
    const std::string list = (examples() / "d_employee_list.srd").string();
    RunResult no = export_with({"--db", db(), list, "-o", link.string()});
    EXPECT_EQ(no.exit_code, 1) << "an existing file behind the link is asked for";
    EXPECT_EQ(contents(real), "an earlier workbook");
    RunResult yes = export_with({"--yes", "--db", db(), list, "-o", link.string()});
    ASSERT_EQ(yes.exit_code, 0) << yes.err;
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(read_workbook(real)["sheets"].size(), 1u);
    EXPECT_EQ(listing(scratch.path()), (std::vector<std::string>{"link.xlsx", "real.xlsx"}));
}

// A file-size limit (SIGXFSZ ignored, so that writes fail) that the workbook alone stays under
// but the workbook with its picture does not: the picture step fails, and so does the export;
// the old file stays and nothing is left beside it. Under a limit the first save reaches, the
// save fails the same way.
TEST_F(E2e, AFailingPictureStepFailsTheExport) {
    TempDir scratch;
    const fs::path picture = scratch / "big.png";
    RunResult made = run({"/usr/bin/python3", "-c",
                          "import os, struct, sys, zlib\n"
                          "w = h = 400\n"
                          "raw = b''.join(b'\\0' + os.urandom(w * 3) for _ in range(h))\n"
                          "def chunk(t, d):\n"
                          "    c = t + d\n"
                          "    return struct.pack('>I', len(d)) + c + "
                          "struct.pack('>I', zlib.crc32(c) & 0xffffffff)\n"
                          "open(sys.argv[1], 'wb').write(b'\\x89PNG\\r\\n\\x1a\\n' + "
                          "chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 2, 0, 0, 0)) + "
                          "chunk(b'IDAT', zlib.compress(raw, 0)) + chunk(b'IEND', b''))\n",
                          picture.string()});
    ASSERT_EQ(made.exit_code, 0) << made.err;
    const fs::path definition = scratch / "d_card.srd";
    {
        std::string text = contents(examples() / "d_employee_card.srd");
        const std::string logo = "\"fenqar_logo.png\"";
        text.replace(text.find(logo), logo.size(), "\"" + picture.string() + "\"");
        std::ofstream(definition) << text;
        // The status marks are found beside the definition.
        for (const char* mark : {"status_active.png", "status_leave.png"})
            fs::copy_file(examples() / mark, scratch / mark);
    }
    fs::create_directory(scratch / "out");
    const fs::path target = scratch / "out" / "card.xlsx";
    for (const char* limit : {"262144", "4096"}) {
        SCOPED_TRACE(limit);
        std::ofstream(target, std::ios::trunc) << "an earlier workbook";
        RunResult r = run({"/usr/bin/python3", "-c",
                           "import os, resource, signal, sys\n"
                           "signal.signal(signal.SIGXFSZ, signal.SIG_IGN)\n"
                           "n = int(sys.argv[1])\n"
                           "resource.setrlimit(resource.RLIMIT_FSIZE, (n, n))\n"
                           "os.execv(sys.argv[2], sys.argv[2:])\n",
                           limit, fenqar_command(), "export", "--no-progress", "--yes", "--db",
                           db(), definition.string(), "-o", target.string()});
        EXPECT_EQ(r.exit_code, 1) << r.err;
        EXPECT_NE(r.err.find("\nfenqar: "), std::string::npos) << r.err;
        EXPECT_EQ(contents(target), "an earlier workbook");
        EXPECT_EQ(listing(scratch / "out"), (std::vector<std::string>{"card.xlsx"}));
    }
    // Without the limit the picture is in the one file that replaces the old one.
    RunResult r = export_with({"--yes", "--db", db(), definition.string(), "-o", target.string()});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_FALSE(read_workbook(target)["sheets"][0]["pictures"].empty());
    EXPECT_EQ(listing(scratch / "out"), (std::vector<std::string>{"card.xlsx"}));
}

} // namespace
} // namespace fenqar
