// Two report shapes whose cost grows with something other than the rows: a nested report (10,000
// parents, 10 child rows each, every child instance retrieved from an SQLite database built for
// the run) and a report of 16,384 columns (the widest sheet). Each is exported to .xlsx by the
// whole export and written by a baseline that produces the same cells straight through
// libxlsxwriter; runs alternate between the two, each in a child process of its own so that each
// peak resident set is its own, and the medians are compared.
#include "bench/bench_child.h"
#include "fenqar/front/n_fenqar_main.h"
#include "host/datawindow/library.h"
#include "host/datawindow/report.h"
#include "host/datawindow/sql/transaction.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sqlite3.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <xlsxwriter.h>

namespace fs = std::filesystem;

namespace fenqar {
namespace {

// Together these give 100,000 child rows. nested_export checks the parent count after retrieving,
// and build_database derives both tables from the two constants.
constexpr long kParents = 10000;
constexpr long kChildRows = 10;
// FENQAR_BENCH_WIDE_COLUMNS narrows the wide report, to profile it in parts.
const int kWideColumns = [] {
    // Read once, before main, so the definition, the baseline and the export all use the same
    // width. Unset, non-numeric, zero or negative values fall back to 16384, and larger ones are
    // cut to it: 500 stays 500, 20000 becomes 16384.
    const char* n = std::getenv("FENQAR_BENCH_WIDE_COLUMNS");
    return n && std::atoi(n) > 0 ? std::min(std::atoi(n), 16384) : 16384;
}();
constexpr int kWideRows = 20;

// ---------------------------------------------------------------------------------------
// Child processes

using bench::Measure;

// A run without results of its own to tell.
Measure in_child(const std::function<int()>& work) {
    // Adapts work that reports only an exit code to the bench helper, whose callback also receives
    // a FILE*; that stream is ignored here.
    return bench::in_child([&](FILE*) { return work(); });
}

// The vector is taken by value, so sorting leaves the caller's order alone. It must not be empty.
// Five values give the third smallest; an even count gives the upper of the two middle ones, not
// their mean.
template <class T>
T median(std::vector<T> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The medians of `times` runs of each, the two alternating.
void compare(const char* what, int times, const std::function<int()>& baseline,
             const std::function<int()>& exporter) {
    // Times and peaks are kept apart and each gets its own median, so the printed seconds and KiB
    // of one side may come from different runs.
    std::vector<double> bt, et;
    std::vector<long> bm, em;
    // Baseline and export run in pairs, so a slow drift in the machine's load touches both sides
    // about equally.
    for (int i = 0; i < times; ++i) {
        Measure b = in_child(baseline);
        Measure e = in_child(exporter);
        bt.push_back(b.seconds), bm.push_back(b.peak_kib);
        et.push_back(e.seconds), em.push_back(e.peak_kib);
    }
    const double b_s = median(bt), e_s = median(et);
    const long b_k = median(bm), e_k = median(em);
    std::printf("%s, medians of %d alternating runs\n", what, times);
    std::printf("  %-34s %8.3f s %9ld KiB\n", "baseline (libxlsxwriter)", b_s, b_k);
    std::printf("  %-34s %8.3f s %9ld KiB\n", "export (.xlsx)", e_s, e_k);
    // Above 1 the export costs more than the baseline: 3 s against 2 s prints 1.50x.
    std::printf("  ratio export/baseline: time %.2fx, memory %.2fx\n", e_s / b_s,
                double(e_k) / double(b_k));
}

// ---------------------------------------------------------------------------------------
// Nested: orders with their lines

const char kParent[] = R"srd(release 9;
datawindow(units=0 timer_interval=0 color=16777215 processing=0 print.margin.left=110 print.margin.right=110 print.margin.top=96 print.margin.bottom=96 print.paper.size=9 )
header(height=0 color="536870912" )
summary(height=0 color="536870912" )
footer(height=0 color="536870912" )
detail(height=164 color="536870912" )
table(column=(type=long updatewhereclause=yes key=yes name=order_id dbname="order_id" )
 column=(type=char(40) updatewhereclause=yes name=customer dbname="customer" )
 retrieve="SELECT order_id, customer FROM bench_order ORDER BY order_id" )
column(band=detail id=1 alignment="1" tabsequence=32766 border="0" color="0" x="0" y="0" height="64" width="366" format="0" name=order_id font.face="Arial" font.height="-10" font.weight="700" background.mode="1" background.color="536870912" )
column(band=detail id=2 alignment="0" tabsequence=32766 border="0" color="0" x="366" y="0" height="64" width="1097" format="[general]" name=customer font.face="Arial" font.height="-10" font.weight="700" background.mode="1" background.color="536870912" )
report(band=detail dataobject="d_bench_line" x="0" y="64" height="100" width="1463" border="0" height.autosize=yes criteria="" nest_arguments=(("order_id")) trail_footer=yes name=dw_lines visible="1" )
)srd";

// main writes this text to d_bench_line.srd, the name the parent's report object gives as its
// dataobject. The parent passes order_id as the nested argument, which arrives here as al_order.
// The column edges at 0, 366, 1097 and 1280 set the sheet's columns, and the parent's customer
// column starts at 366 and spans the last three. nested_baseline repeats these widths, formats and
// weights by hand, so a change here has to be made there too.
const char kChild[] = R"srd(release 9;
datawindow(units=0 timer_interval=0 color=16777215 processing=0 )
header(height=0 color="536870912" )
summary(height=0 color="536870912" )
footer(height=0 color="536870912" )
detail(height=64 color="536870912" )
table(column=(type=long updatewhereclause=yes name=line_no dbname="line_no" )
 column=(type=char(40) updatewhereclause=yes name=item dbname="item" )
 column=(type=long updatewhereclause=yes name=quantity dbname="quantity" )
 column=(type=decimal(2) updatewhereclause=yes name=price dbname="price" )
 retrieve="SELECT line_no, item, quantity, price FROM bench_line WHERE order_id = :al_order ORDER BY line_no" arguments=(("al_order", number)) )
column(band=detail id=1 alignment="1" tabsequence=32766 border="0" color="0" x="0" y="0" height="64" width="366" format="0" name=line_no font.face="Arial" font.height="-10" font.weight="400" background.mode="1" background.color="536870912" )
column(band=detail id=2 alignment="0" tabsequence=32766 border="0" color="0" x="366" y="0" height="64" width="731" format="[general]" name=item font.face="Arial" font.height="-10" font.weight="400" background.mode="1" background.color="536870912" )
column(band=detail id=3 alignment="1" tabsequence=32766 border="0" color="0" x="1097" y="0" height="64" width="183" format="#,##0" name=quantity font.face="Arial" font.height="-10" font.weight="400" background.mode="1" background.color="536870912" )
column(band=detail id=4 alignment="1" tabsequence=32766 border="0" color="0" x="1280" y="0" height="64" width="183" format="#,##0.00" name=price font.face="Arial" font.height="-10" font.weight="400" background.mode="1" background.color="536870912" )
)srd";

int build_database(const std::string& file) {
    const std::string sql =
        "CREATE TABLE bench_order (order_id INTEGER PRIMARY KEY, customer TEXT);"
        "CREATE TABLE bench_line (order_id INTEGER, line_no INTEGER, item TEXT, quantity INTEGER,"
        " price REAL, PRIMARY KEY (order_id, line_no));"
        "INSERT INTO bench_order WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n"
        " WHERE i < " +
        std::to_string(kParents) +
        ") SELECT i, 'Customer ' || (i % 997 + 1) FROM n;"
        "INSERT INTO bench_line WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n"
        " WHERE i < " +
        std::to_string(kParents * kChildRows - 1) + ") SELECT i / " + std::to_string(kChildRows) +
        " + 1, i % " + std::to_string(kChildRows) +
        " + 1, 'Item ' || (i % 211 + 1), 1 + i % 13, round(1.5 + (i % 50) * 0.75, 2) FROM n;";
    return bench::build_database(file, sql);
}

int nested_baseline(const std::string& db_file, const std::string& file) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(db_file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return 1;
    sqlite3_stmt* parents = nullptr;
    sqlite3_stmt* lines = nullptr;
    // Both statements are prepared once. The second is reset and bound again for each parent, so
    // parsing the SQL is not paid 10,000 times.
    sqlite3_prepare_v2(db, "SELECT order_id, customer FROM bench_order ORDER BY order_id", -1,
                       &parents, nullptr);
    sqlite3_prepare_v2(db,
                       "SELECT line_no, item, quantity, price FROM bench_line WHERE order_id = ?"
                       " ORDER BY line_no",
                       -1, &lines, nullptr);
    lxw_workbook* wb = workbook_new(file.c_str());
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Sheet1");
    auto format = [&](const char* num, lxw_format_alignments align, bool bold) {
        return bench::arial_format(wb, num, align, bold);
    };
    lxw_format* id = format("0", LXW_ALIGN_RIGHT, true);
    lxw_format* customer = format(nullptr, LXW_ALIGN_LEFT, true);
    lxw_format* line_no = format("0", LXW_ALIGN_RIGHT, false);
    lxw_format* item = format(nullptr, LXW_ALIGN_LEFT, false);
    lxw_format* quantity = format("#,##0", LXW_ALIGN_RIGHT, false);
    lxw_format* price = format("#,##0.00", LXW_ALIGN_RIGHT, false);
    // Report widths turn into pixels by 7/32 with integer division: 366 gives 80, 731 gives 159
    // and 183 gives 40.
    const int widths[4] = {366, 731, 183, 183};
    for (int c = 0; c < 4; ++c)
        worksheet_set_column_pixels(ws, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c),
                                    static_cast<uint32_t>(widths[c] * 7 / 32), nullptr);
    // A height of 64 is 16 pixels, and at 0.75 points per pixel that is 12 points.
    const double row_points = 64 / 4 * 0.75;
    lxw_row_t r = 0;
    // SQLite returns a null pointer for a NULL value, which becomes an empty string here. The text
    // belongs to the statement and lasts only until its next step or reset, so it is handed to the
    // writer at once.
    auto text = [](sqlite3_stmt* st, int i) {
        const unsigned char* t = sqlite3_column_text(st, i);
        return t ? reinterpret_cast<const char*>(t) : "";
    };
    // The row counter r is shared by both loops, so each parent row is followed directly by its
    // lines. 10,000 parents and 100,000 lines make 110,000 sheet rows, within the format's limit
    // of 1,048,576.
    while (sqlite3_step(parents) == SQLITE_ROW) {
        worksheet_set_row(ws, r, row_points, nullptr);
        worksheet_write_number(ws, r, 0, sqlite3_column_double(parents, 0), id);
        // The customer field is 1097 wide, which is 731 + 183 + 183, so it covers sheet columns 1
        // to 3 of the child rows below.
        worksheet_merge_range(ws, r, 1, r, 3, text(parents, 1), customer);
        ++r;
        // A statement that has been stepped must be reset before SQLite accepts a new binding.
        // Parameters count from 1, while result columns count from 0.
        sqlite3_reset(lines);
        sqlite3_bind_int64(lines, 1, sqlite3_column_int64(parents, 0));
        while (sqlite3_step(lines) == SQLITE_ROW) {
            worksheet_set_row(ws, r, row_points, nullptr);
            worksheet_write_number(ws, r, 0, sqlite3_column_double(lines, 0), line_no);
            worksheet_write_string(ws, r, 1, text(lines, 1), item);
            worksheet_write_number(ws, r, 2, sqlite3_column_double(lines, 2), quantity);
            worksheet_write_number(ws, r, 3, sqlite3_column_double(lines, 3), price);
            ++r;
        }
    }
    // Both statements are finalized before the close, because sqlite3_close refuses a connection
    // that still has open statements.
    sqlite3_finalize(parents);
    sqlite3_finalize(lines);
    sqlite3_close(db);
    // workbook_close is what writes the file, and it also frees the workbook with its sheet and
    // formats, so nothing may use them afterwards. Its result becomes the exit code.
    return workbook_close(wb) == LXW_NO_ERROR ? 0 : 1;
}

// Each step that fails returns its own code from 2 to 5, which tells where the run stopped. The
// order counts: the folder holding the child definition is set and the connection opened before
// the parent is created and retrieved.
int nested_export(const std::string& db_file, const fs::path& dir, const std::string& file) {
    host::DefinitionLibrary::instance().set_folders({dir});
    host::sql::Transaction& sqlca = host::SQLCA();
    sqlca.DBMS = "SQLite";
    sqlca.Database = db_file;
    if (sqlca.Connect() != 0) return 2;
    host::DataStore ds;
    if (ds.create(kParent) != 1) return 3;
    ds.set_trans_object(&sqlca);
    // Anything but the full 10,000 parents ends the run, so a short retrieve can't pass for a fast
    // export.
    if (ds.retrieve() != kParents) return 4;
    // Successive runs share one output path, so the previous run's workbook is removed first. On
    // the first run there is nothing to delete, and the result is ignored.
    unlink(file.c_str());
    n_fenqar_main main;
    main.of_settype2007(true);
    return main.of_mirvolt(&ds, file) == 1 ? 0 : 5;
}

// ---------------------------------------------------------------------------------------
// Wide: one column object per sheet column

std::string wide_definition() {
    // Builds the table columns first and then one visual column for each, tied to it by a 1-based
    // id. Every column is 64 wide and starts where the one before ends, so column 3 sits at x =
    // 128 and each one gets a sheet column of its own.
    std::string s = "release 9;\ndatawindow(units=0 processing=0 )\nheader(height=0 )\n"
                    "summary(height=0 )\nfooter(height=0 )\ndetail(height=64 )\ntable(";
    for (int c = 1; c <= kWideColumns; ++c)
        s += "column=(type=long name=c" + std::to_string(c) + " dbname=\"c" + std::to_string(c) +
             "\" )\n";
    s += ")\n";
    for (int c = 1; c <= kWideColumns; ++c)
        s += "column(band=detail id=" + std::to_string(c) + " alignment=\"1\" border=\"0\" x=\"" +
             std::to_string((c - 1) * 64) +
             "\" y=\"0\" height=\"64\" width=\"64\" format=\"0\" name=c" + std::to_string(c) +
             " font.face=\"Arial\" font.height=\"-10\" background.mode=\"1\" )\n";
    return s;
}

// Gives each cell a distinct number, since the column never reaches 100000: row 3, column 42 is
// 300042. Both sides call it with 1-based positions, so their cells hold the same values.
long wide_value(int row, int column) {
    return long(row) * 100000 + column;
}

int wide_baseline(const std::string& file) {
    lxw_workbook* wb = workbook_new(file.c_str());
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Sheet1");
    lxw_format* f = bench::arial_format(wb, "0", LXW_ALIGN_RIGHT, false);
    // One call covers all the columns. The 14 pixels are 64 * 7 / 32 and the 12 points below are
    // 64 / 4 * 0.75, the same conversions nested_baseline uses.
    worksheet_set_column_pixels(ws, 0, static_cast<lxw_col_t>(kWideColumns - 1), 14, nullptr);
    for (int r = 0; r < kWideRows; ++r) {
        worksheet_set_row(ws, static_cast<lxw_row_t>(r), 12, nullptr);
        for (int c = 0; c < kWideColumns; ++c)
            worksheet_write_number(ws, static_cast<lxw_row_t>(r), static_cast<lxw_col_t>(c),
                                   double(wide_value(r + 1, c + 1)), f);
    }
    return workbook_close(wb) == LXW_NO_ERROR ? 0 : 1;
}

// Loads the rows as text through import_string instead of a database, so building and parsing that
// text is part of this run's work. Failures return 2 to 4 by step.
int wide_export(const std::string& file) {
    host::DataStore ds;
    if (ds.create(wide_definition()) != 1) return 2;
    std::string data;
    for (int r = 1; r <= kWideRows; ++r) {
        for (int c = 1; c <= kWideColumns; ++c) {
            // Tabs go between values only; one after the last value would start a field beyond the
            // final column.
            if (c > 1) data += '\t';
            data += std::to_string(wide_value(r, c));
        }
        data += '\n';
    }
    if (ds.import_string(data) != kWideRows) return 3;
    unlink(file.c_str());
    n_fenqar_main main;
    main.of_settype2007(true);
    return main.of_mirvolt(&ds, file) == 1 ? 0 : 4;
}

} // namespace
} // namespace fenqar

int main(int argc, char** argv) {
    using namespace fenqar;
    int times = argc > 1 ? std::atoi(argv[1]) : 5;
    // At least five runs are made whatever is asked for: 3 or a non-number gives 5, and 9 stays 9.
    times = std::max(times, 5);
    // mkdtemp writes the generated name over the X characters, so this has to be a writable array
    // and not a pointer to a literal.
    char tmpl[] = "/tmp/fenqar-shapes-bench-XXXXXX";
    if (mkdtemp(tmpl) == nullptr) return 1;
    const fs::path dir = tmpl;
    const std::string db = (dir / "bench.db").string();
    // The database is built in a child as well, which keeps the memory SQLite uses for it out of
    // this process.
    in_child([&] { return build_database(db); });
    // The temporary stream is closed at the end of this statement, so the definition is complete
    // on disk before an export looks for it in the folder.
    std::ofstream(dir / "d_bench_line.srd") << kChild;
    const std::string base_file = (dir / "baseline.xlsx").string();
    const std::string export_file = (dir / "export.xlsx").string();

    // FENQAR_BENCH_ONLY=nested|wide runs that export once, in this process, for a profiler;
    // nested-baseline|wide-baseline runs the baseline.
    if (const char* one = std::getenv("FENQAR_BENCH_ONLY")) {
        // The chosen function's own code becomes the exit status, so a nested export that fails to
        // connect exits with 2. An unknown name exits with 1. The folder is removed in either
        // case.
        const std::string which = one;
        int rc = which == "nested"            ? nested_export(db, dir, export_file)
                 : which == "wide"            ? wide_export(export_file)
                 : which == "nested-baseline" ? nested_baseline(db, base_file)
                 : which == "wide-baseline"   ? wide_baseline(base_file)
                                              : 1;
        fs::remove_all(dir);
        return rc;
    }

    // A second argument picks one case by name.
    const std::string only = argc > 2 ? argv[2] : "";
    // With no second argument both cases run, nested first. A name that matches neither runs
    // nothing, and the program still cleans up and exits with 0.
    if (only.empty() || only == "nested")
        compare(
            "nested: 10,000 parents x 10 child rows", times,
            [&] { return nested_baseline(db, base_file); },
            [&] { return nested_export(db, dir, export_file); });
    if (only.empty() || only == "wide")
        compare(("wide: " + std::to_string(kWideColumns) + " columns x 20 rows").c_str(), times,
                [&] { return wide_baseline(base_file); }, [&] { return wide_export(export_file); });

    // FENQAR_BENCH_KEEP names a folder that receives the workbooks as shapes_baseline.xlsx and
    // shapes_export.xlsx. Both cases write to the same two paths, so after a full run the copies
    // are the wide ones. Passing an error code keeps a failed copy from throwing, so the cleanup
    // below still runs.
    if (const char* keep = std::getenv("FENQAR_BENCH_KEEP")) {
        std::error_code ec;
        for (const std::string& f : {base_file, export_file})
            fs::copy_file(f, fs::path(keep) / ("shapes_" + fs::path(f).filename().string()),
                          fs::copy_options::overwrite_existing, ec);
    }
    fs::remove_all(dir);
    return 0;
}
