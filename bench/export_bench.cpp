// The whole export on a large report: a grouped tabular report of 100,000 rows retrieved from an
// SQLite database built for the run and exported to .xlsx, against a baseline that reads the same
// rows and writes the same cells (values, formats, merges, borders, row heights, column widths)
// straight through libxlsxwriter. Every run is a child process of its own, so that each peak
// resident set is its own. Prints the time and memory ratios, the scaling from 10,000 to 100,000
// rows, the .xls figures and where the export's time goes; then the same report at 1,000,000
// rows and a report of 20,000 rows by 50 columns, each against its raw writer
// (FENQAR_BENCH_QUICK=1 leaves those two out).
#include "bench/bench_child.h"
#include "fenqar/front/n_fenqar_main.h"
#include "fenqar/front/n_fenqar_progress.h"
#include "fenqar/platform/n_fenqar_helper.h"
#include "fenqar/report/n_fenqar_requestor.h"
#include "host/datawindow/report.h"
#include "host/datawindow/sql/transaction.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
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

// The 100,000 rows fall into 4 regions and 100 customers, so the baseline's sheet has 2 heading
// rows, 100,000 detail rows, 2 rows for each group and a grand total: 100,211 rows. The same sum
// for 50,000 rows gives 50,211, which an .xls sheet can hold.
constexpr long kRows = 100000;
constexpr long kSmallRows = 10000;
constexpr long kHugeRows = 1000000;
// An .xls sheet holds 65,536 rows: the old format's figures come from a report that fits.
constexpr long kXlsRows = 50000;

// Ten columns (texts, numbers with display formats, a date, a computed field), grouped by
// region and customer with trailer sums, a header of a title and the column headings, lines
// under the headings and over the sums, boxed sums and a boxed computed field on every row.
// Objects abut, so the report's columns are the sheet's columns.
const char kDefinition[] = R"srd(release 9;
datawindow(units=0 timer_interval=0 color=16777215 processing=0 print.margin.left=110 print.margin.right=110 print.margin.top=96 print.margin.bottom=96 print.paper.size=9 print.orientation=1 )
header(height=144 color="536870912" )
summary(height=64 color="536870912" )
footer(height=0 color="536870912" )
detail(height=64 color="536870912" )
table(column=(type=long updatewhereclause=yes key=yes name=sale_id dbname="sale_id" )
 column=(type=date updatewhereclause=yes name=sale_date dbname="sale_date" )
 column=(type=char(10) updatewhereclause=yes name=region dbname="region" )
 column=(type=char(40) updatewhereclause=yes name=customer dbname="customer" )
 column=(type=char(40) updatewhereclause=yes name=product dbname="product" )
 column=(type=char(40) updatewhereclause=yes name=rep dbname="rep" )
 column=(type=long updatewhereclause=yes name=quantity dbname="quantity" )
 column=(type=decimal(2) updatewhereclause=yes name=unit_price dbname="unit_price" )
 column=(type=decimal(2) updatewhereclause=yes name=amount dbname="amount" )
 retrieve="SELECT sale_id, sale_date, region, customer, product, rep, quantity, unit_price, amount FROM bench_sale WHERE sale_id <= :al_rows ORDER BY region, customer, sale_id" arguments=(("al_rows", number)) )
group(level=1 header.height=64 trailer.height=64 by=("region" ) header.color="536870912" trailer.color="536870912" )
group(level=2 header.height=64 trailer.height=64 by=("customer" ) header.color="536870912" trailer.color="536870912" )
text(band=header alignment="0" text="Sales by region and customer" border="0" color="0" x="0" y="0" height="80" width="3704" name=title_t font.face="Arial" font.height="-12" font.weight="700" background.mode="1" background.color="536870912" )
text(band=header alignment="1" text="Sale" border="0" color="0" x="0" y="80" height="64" width="229" name=sale_id_t font.face="Arial" font.height="-10" font.weight="700" background.mode="1" background.color="536870912" )
text(band=header alignment="2" text="Date" border="0" color="0" x="229" y="80" height="64" width="320" name=sale_date_t font.face="Arial" font.height="-10" font.weight="700" background.mode="1" background.color="536870912" )
text(band=header alignment="0" text="Region" border="0" color="0" x="549" y="80" height="64" width="320" name=region_t font.face="Arial" font.height="-10" font.weight="700" background.mode="1" background.color="536870912" )
text(band=header alignment="0" text="Customer" border="0" color="0" x="869" y="80" height="64" width="640" name=customer_t font.face="Arial" font.height="-10" font.weight="700" background.mode="1" background.color="536870912" )
text(band=header alignment="0" text="Product" border="0" color="0" x="1509" y="80" height="64" width="457" name=product_t font.face="Arial" font.height="-10" font.weight="700" background.mode="1" background.color="536870912" )
text(band=header alignment="0" text="Sales rep" border="0" color="0" x="1966" y="80" height="64" width="457" name=rep_t font.face="Arial" font.height="-10" font.weight="700" background.mode="1" background.color="536870912" )
text(band=header alignment="1" text="Quantity" border="0" color="0" x="2423" y="80" height="64" width="229" name=quantity_t font.face="Arial" font.height="-10" font.weight="700" background.mode="1" background.color="536870912" )
text(band=header alignment="1" text="Price" border="0" color="0" x="2652" y="80" height="64" width="320" name=unit_price_t font.face="Arial" font.height="-10" font.weight="700" background.mode="1" background.color="536870912" )
text(band=header alignment="1" text="Amount" border="0" color="0" x="2972" y="80" height="64" width="366" name=amount_t font.face="Arial" font.height="-10" font.weight="700" background.mode="1" background.color="536870912" )
text(band=header alignment="1" text="Tax" border="0" color="0" x="3338" y="80" height="64" width="366" name=c_tax_t font.face="Arial" font.height="-10" font.weight="700" background.mode="1" background.color="536870912" )
line(band=header x1="0" y1="143" x2="3704" y2="143" pen.style="0" pen.width="5" pen.color="0" background.mode="2" background.color="16777215" name=l_header )
column(band=header.1 id=3 alignment="0" tabsequence=32766 border="0" color="0" x="0" y="0" height="64" width="869" format="[general]" name=region_h font.face="Arial" font.height="-10" font.weight="700" background.mode="1" background.color="536870912" )
column(band=header.2 id=4 alignment="0" tabsequence=32766 border="0" color="0" x="229" y="0" height="64" width="1280" format="[general]" name=customer_h font.face="Arial" font.height="-10" font.weight="400" font.italic="1" background.mode="1" background.color="536870912" )
column(band=detail id=1 alignment="1" tabsequence=32766 border="0" color="0" x="0" y="0" height="64" width="229" format="0" name=sale_id font.face="Arial" font.height="-10" font.weight="400" background.mode="1" background.color="536870912" )
column(band=detail id=2 alignment="2" tabsequence=32766 border="0" color="0" x="229" y="0" height="64" width="320" format="yyyy-mm-dd" name=sale_date font.face="Arial" font.height="-10" font.weight="400" background.mode="1" background.color="536870912" )
column(band=detail id=3 alignment="0" tabsequence=32766 border="0" color="0" x="549" y="0" height="64" width="320" format="[general]" name=region font.face="Arial" font.height="-10" font.weight="400" background.mode="1" background.color="536870912" )
column(band=detail id=4 alignment="0" tabsequence=32766 border="0" color="0" x="869" y="0" height="64" width="640" format="[general]" name=customer font.face="Arial" font.height="-10" font.weight="400" background.mode="1" background.color="536870912" )
column(band=detail id=5 alignment="0" tabsequence=32766 border="0" color="0" x="1509" y="0" height="64" width="457" format="[general]" name=product font.face="Arial" font.height="-10" font.weight="400" background.mode="1" background.color="536870912" )
column(band=detail id=6 alignment="0" tabsequence=32766 border="0" color="0" x="1966" y="0" height="64" width="457" format="[general]" name=rep font.face="Arial" font.height="-10" font.weight="400" background.mode="1" background.color="536870912" )
column(band=detail id=7 alignment="1" tabsequence=32766 border="0" color="0" x="2423" y="0" height="64" width="229" format="#,##0" name=quantity font.face="Arial" font.height="-10" font.weight="400" background.mode="1" background.color="536870912" )
column(band=detail id=8 alignment="1" tabsequence=32766 border="0" color="0" x="2652" y="0" height="64" width="320" format="#,##0.00" name=unit_price font.face="Arial" font.height="-10" font.weight="400" background.mode="1" background.color="536870912" )
column(band=detail id=9 alignment="1" tabsequence=32766 border="0" color="0" x="2972" y="0" height="64" width="366" format="#,##0.00" name=amount font.face="Arial" font.height="-10" font.weight="400" background.mode="1" background.color="536870912" )
compute(band=detail alignment="1" expression="amount * 0.19" border="2" color="0" x="3338" y="0" height="64" width="366" format="#,##0.00" name=c_tax font.face="Arial" font.height="-10" font.weight="400" background.mode="1" background.color="536870912" )
text(band=trailer.2 alignment="1" text="Customer total" border="0" color="0" x="1509" y="0" height="64" width="914" name=cust_total_t font.face="Arial" font.height="-10" font.weight="400" background.mode="1" background.color="536870912" )
compute(band=trailer.2 alignment="1" expression="sum(quantity for group 2)" border="0" color="0" x="2423" y="0" height="64" width="229" format="#,##0" name=c_cust_quantity font.face="Arial" font.height="-10" font.weight="400" background.mode="1" background.color="536870912" )
compute(band=trailer.2 alignment="1" expression="sum(amount for group 2)" border="0" color="0" x="2972" y="0" height="64" width="366" format="#,##0.00" name=c_cust_amount font.face="Arial" font.height="-10" font.weight="400" background.mode="1" background.color="536870912" )
line(band=trailer.2 x1="2423" y1="0" x2="3704" y2="0" pen.style="0" pen.width="5" pen.color="0" background.mode="2" background.color="16777215" name=l_cust_total )
text(band=trailer.1 alignment="1" text="Region total" border="0" color="0" x="1509" y="0" height="64" width="914" name=region_total_t font.face="Arial" font.height="-10" font.weight="700" background.mode="1" background.color="536870912" )
compute(band=trailer.1 alignment="1" expression="sum(quantity for group 1)" border="2" color="0" x="2423" y="0" height="64" width="229" format="#,##0" name=c_region_quantity font.face="Arial" font.height="-10" font.weight="700" background.mode="1" background.color="536870912" )
compute(band=trailer.1 alignment="1" expression="sum(amount for group 1)" border="2" color="0" x="2972" y="0" height="64" width="366" format="#,##0.00" name=c_region_amount font.face="Arial" font.height="-10" font.weight="700" background.mode="1" background.color="536870912" )
text(band=summary alignment="1" text="Grand total" border="0" color="0" x="1509" y="0" height="64" width="914" name=total_t font.face="Arial" font.height="-10" font.weight="700" background.mode="1" background.color="536870912" )
compute(band=summary alignment="1" expression="sum(quantity for all)" border="0" color="0" x="2423" y="0" height="64" width="229" format="#,##0" name=c_total_quantity font.face="Arial" font.height="-10" font.weight="700" background.mode="1" background.color="536870912" )
compute(band=summary alignment="1" expression="sum(amount for all)" border="0" color="0" x="2972" y="0" height="64" width="366" format="#,##0.00" name=c_total_amount font.face="Arial" font.height="-10" font.weight="700" background.mode="1" background.color="536870912" )
)srd";

// The report's columns: left edge and width in report units, as the definition places them.
struct ColumnSpec {
    // In report units; a width becomes pixels only when the baseline sets its column widths.
    int x, width;
};
// Each left edge is the sum of the widths before it, as in 229 + 320 = 549, and the last column
// ends at 3338 + 366 = 3704, the width of the title. A change to the detail objects in the
// definition has to be repeated here, or the baseline writes other column widths than the report
// has.
constexpr ColumnSpec kColumns[10] = {{0, 229},    {229, 320},  {549, 320},  {869, 640},
                                     {1509, 457}, {1966, 457}, {2423, 229}, {2652, 320},
                                     {2972, 366}, {3338, 366}};

// ---------------------------------------------------------------------------------------
// Child processes

using bench::in_child;
using bench::Measure;

// Best time and largest peak of `times` runs.
Measure best_of(int times, const std::function<int(FILE* out)>& work) {
    Measure best;
    for (int i = 0; i < times; ++i) {
        Measure m = in_child(work);
        // The first run is taken unconditionally, because `best` starts at 0 seconds and no
        // measured time would fall below that. The child's text comes from the same run as the
        // time.
        if (i == 0 || m.seconds < best.seconds) {
            best.seconds = m.seconds;
            best.said = m.said;
        }
        // The peak is the largest of all the runs and may belong to another run than the time kept
        // above.
        best.peak_kib = std::max(best.peak_kib, m.peak_kib);
    }
    return best;
}

// Medians of `times` runs of `a` and `b`, alternating, so that both meet the same machine.
std::pair<Measure, Measure> medians_alternating(int times, const std::function<int(FILE* out)>& a,
                                                const std::function<int(FILE* out)>& b) {
    // One run of `a` and one of `b` in each round, so that a slow spell of the machine falls on
    // both sides instead of on one.
    std::vector<Measure> as, bs;
    for (int i = 0; i < times; ++i) {
        as.push_back(in_child(a));
        bs.push_back(in_child(b));
    }
    // Seconds and peaks are sorted apart, so the two medians may come from different runs. What
    // the children wrote is not carried over, and `said` stays empty.
    auto median = [](std::vector<Measure> v) {
        Measure m;
        std::vector<double> secs;
        std::vector<long> peaks;
        for (const Measure& x : v) {
            secs.push_back(x.seconds);
            peaks.push_back(x.peak_kib);
        }
        std::sort(secs.begin(), secs.end());
        std::sort(peaks.begin(), peaks.end());
        // The middle of an odd number of runs, index 2 of 5; of an even number the upper of the
        // two middle ones, index 2 of 4. There must be at least one run, which main ensures by
        // raising `times` to 1.
        m.seconds = secs[secs.size() / 2];
        m.peak_kib = peaks[peaks.size() / 2];
        return m;
    };
    return {median(as), median(bs)};
}

// The steady clock does not follow changes of the system time, so a phase cannot come out
// negative.
double seconds_since(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

// ---------------------------------------------------------------------------------------
// The database

int build_database(const std::string& file, long rows) {
    // Every value is computed from the row number i, so each build gives the same data. Row 7 is
    // dated 2020-01-08, in region West, for Customer 007, with Product 8 and Rep 8, quantity 8 at
    // 11.25, amount 90. The customer number leaves the same remainder by 4 as i does, which ties
    // each customer to one region and gives every region 25 customers. The recursion starts with
    // row 1 whatever `rows` is, so the table is never empty.
    const std::string sql =
        "CREATE TABLE bench_sale (sale_id INTEGER PRIMARY KEY, sale_date TEXT, region TEXT,"
        " customer TEXT, product TEXT, rep TEXT, quantity INTEGER, unit_price REAL,"
        " amount REAL);"
        "INSERT INTO bench_sale WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n"
        " WHERE i < " +
        std::to_string(rows) +
        ") SELECT i, date('2020-01-01', '+' || (i % 1800) || ' days'),"
        " CASE i % 4 WHEN 0 THEN 'North' WHEN 1 THEN 'East' WHEN 2 THEN 'South' ELSE 'West' END,"
        " 'Customer ' || printf('%03d', ((i / 4) % 25) * 4 + i % 4),"
        " 'Product ' || (i % 20 + 1), 'Rep ' || (i % 30 + 1), 1 + i % 17,"
        " round(2.5 + (i % 40) * 1.25, 2), round((1 + i % 17) * (2.5 + (i % 40) * 1.25), 2)"
        " FROM n;";
    return bench::build_database(file, sql);
}

// ---------------------------------------------------------------------------------------
// The baseline: the same rows read with SQLite, the same cells written by libxlsxwriter

double serial_of(const char* ymd) {
    // Turns a date such as 2020-01-01 into the day number a sheet stores, here 43831. Text that
    // does not hold three numbers parted by hyphens, an empty one included, gives 0.
    int y = 0, m = 0, d = 0;
    if (std::sscanf(ymd, "%d-%d-%d", &y, &m, &d) != 3) return 0;
    // Days from civil (proleptic Gregorian), counted from 1899-12-30.
    y -= m <= 2;
    // Years are counted from March here, so January and February belong to the year before and a
    // leap day comes last in its year. The era is a block of 400 years; the subtraction of 399
    // makes the division round down for negative years too.
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    // Days since 1 March. With March as month 0, (153 * month + 2) / 5 gives the days before each
    // month: 0, 31, 61, 92 and so on. January is month 10 and starts at day 306.
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era has 146,097 days. Subtracting 719,468 moves the count to 1970-01-01, and adding
    // 25,569 moves it on to 1899-12-30. For 2020-01-01 the era is 5 and the day within it 7245, so
    // 730,485 + 7245 - 719,468 + 25,569 = 43,831.
    return era * 146097 + doe - 719468 + 25569;
}

// Reads the rows in group order and writes each as it arrives, keeping only the current group
// names and the running sums itself. Headings and trailers are written when a name changes, which
// replaces the grouping that the definition asks of the report. Returns 0 when the workbook was
// written and 1 otherwise, which in_child takes as a failed run.
int run_baseline(const std::string& db_file, const std::string& file, long rows) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(db_file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return 1;
    sqlite3_stmt* st = nullptr;
    // The columns, the condition and the order are those of the definition's retrieve statement,
    // so both sides give the database the same work. The order also carries the grouping below:
    // rows of a region or customer that were not adjacent would open the same group again.
    sqlite3_prepare_v2(db,
                       "SELECT sale_id, sale_date, region, customer, product, rep, quantity,"
                       " unit_price, amount FROM bench_sale WHERE sale_id <= ?"
                       " ORDER BY region, customer, sale_id",
                       -1, &st, nullptr);
    // Sale ids run from 1 without gaps, so this limit is also the number of rows read.
    sqlite3_bind_int64(st, 1, rows);

    lxw_workbook* wb = workbook_new(file.c_str());
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Sheet1");
    // Builds a cell format on top of the shared Arial one. `box` is a border style for all four
    // sides, with 0 for none, and `top` a medium line above the cell; no call below asks for both.
    auto format = [&](const char* num, lxw_format_alignments align, bool bold, bool italic, int box,
                      bool top) {
        lxw_format* f = bench::arial_format(wb, num, align, bold);
        if (italic) format_set_italic(f);
        if (box) format_set_border(f, static_cast<uint8_t>(box));
        if (top) format_set_top(f, LXW_BORDER_MEDIUM);
        return f;
    };
    lxw_format* title = format(nullptr, LXW_ALIGN_LEFT, true, false, 0, false);
    // Replaces the size 10 that the shared format sets, as the title's font height in the
    // definition is 12.
    format_set_font_size(title, 12);
    lxw_format* heading[10];
    lxw_format* cell[10];
    for (int c = 0; c < 10; ++c) {
        // Follows the alignments in the definition: the date centred, the sale id and the columns
        // from the quantity on to the right, the texts to the left. Headings use the alignment of
        // their column.
        auto al = c == 1 ? LXW_ALIGN_CENTER : (c >= 6 || c == 0 ? LXW_ALIGN_RIGHT : LXW_ALIGN_LEFT);
        heading[c] = format(nullptr, al, true, false, 0, false);
        // Stands for the line the definition draws at the foot of the header band.
        format_set_bottom(heading[c], LXW_BORDER_MEDIUM);
        // In column order; a null leaves the cell in the general format, which the four text
        // columns use.
        static const char* const kFormats[10] = {"0",        "yyyy-mm-dd", nullptr, nullptr,
                                                 nullptr,    nullptr,      "#,##0", "#,##0.00",
                                                 "#,##0.00", "#,##0.00"};
        // Only the computed tax, the last column, is boxed on every row.
        cell[c] = format(kFormats[c], al, false, false, c == 9 ? LXW_BORDER_THIN : 0, false);
    }
    lxw_format* region_h = format(nullptr, LXW_ALIGN_LEFT, true, false, 0, false);
    lxw_format* customer_h = format(nullptr, LXW_ALIGN_LEFT, false, true, 0, false);
    lxw_format* cust_label = format(nullptr, LXW_ALIGN_RIGHT, false, false, 0, false);
    lxw_format* cust_qty = format("#,##0", LXW_ALIGN_RIGHT, false, false, 0, true);
    lxw_format* cust_amount = format("#,##0.00", LXW_ALIGN_RIGHT, false, false, 0, true);
    // For cells of the customer's total row that hold no value but lie under the line over the
    // sums. That line runs from 2423 to 3704, across the last four columns, while only the
    // quantity and the amount have a sum.
    lxw_format* cust_gap = format(nullptr, LXW_ALIGN_RIGHT, false, false, 0, true);
    // Serves the grand total's label as well, since both labels are bold, right-aligned and
    // without a border.
    lxw_format* reg_label = format(nullptr, LXW_ALIGN_RIGHT, true, false, 0, false);
    lxw_format* reg_qty = format("#,##0", LXW_ALIGN_RIGHT, true, false, LXW_BORDER_THIN, false);
    lxw_format* reg_amount =
        format("#,##0.00", LXW_ALIGN_RIGHT, true, false, LXW_BORDER_THIN, false);
    lxw_format* total_qty = format("#,##0", LXW_ALIGN_RIGHT, true, false, 0, false);
    lxw_format* total_amount = format("#,##0.00", LXW_ALIGN_RIGHT, true, false, 0, false);

    // Column widths and row heights from the report units: 7/32 pixel horizontally, 1/4 down.
    for (int c = 0; c < 10; ++c)
        worksheet_set_column_pixels(
            ws, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c),
            static_cast<uint32_t>(std::lround(kColumns[c].width * 7 / 32.0)), nullptr);
    // 64 report units are 16 pixels, and at 0.75 points a pixel the row is 12 points high. The
    // column widths above are rounded to whole pixels: 229 units make 50.09, so 50.
    const double row_points = 64 / 4 * 0.75;
    // Margins are given in inches, left, right, top, bottom: units to pixels as above, then 96
    // pixels to the inch. The 110 units at the sides make about 0.25 inch, the 96 units above and
    // below exactly 0.25.
    worksheet_set_margins(ws, 110 * 7 / 32.0 / 96, 110 * 7 / 32.0 / 96, 96 / 4.0 / 96,
                          96 / 4.0 / 96);
    worksheet_set_paper(ws, 9);
    worksheet_set_portrait(ws);
    // The title and the column headings fill the first two rows. They are repeated on each printed
    // page and stay in view while the sheet scrolls, so both calls must change if another row is
    // put above the data.
    worksheet_repeat_rows(ws, 0, 1);
    worksheet_freeze_panes(ws, 2, 0);

    // The next free sheet row. It moves on after every row written, inside the trailer functions
    // as well, so headings, details and sums follow each other without gaps.
    lxw_row_t r = 0;
    // The title is 80 units high, which makes 20 pixels or 15 points.
    worksheet_set_row(ws, r, 80 / 4 * 0.75, nullptr);
    worksheet_merge_range(ws, r, 0, r, 9, "Sales by region and customer", title);
    ++r;
    static const char* const kHeadings[10] = {"Sale",    "Date",      "Region",   "Customer",
                                              "Product", "Sales rep", "Quantity", "Price",
                                              "Amount",  "Tax"};
    worksheet_set_row(ws, r, row_points, nullptr);
    for (int c = 0; c < 10; ++c)
        worksheet_write_string(ws, r, static_cast<lxw_col_t>(c), kHeadings[c], heading[c]);
    ++r;

    std::string region, customer;
    // Quantity and amount at three levels: customer, region and the whole report. The first two
    // are set back to zero by their trailers, the last runs to the end.
    double cust_q = 0, cust_a = 0, reg_q = 0, reg_a = 0, all_q = 0, all_a = 0;
    // False until a row has been read. The first row has to open both groups whatever its names
    // are, and no trailer may come before it.
    bool any = false;
    // Writes the sums of the customer just finished and clears them for the next one. The label
    // spans the product and sales rep columns, as its text in the definition runs from 1509 to
    // 2423. The blank cells carry the line over the sums across the columns without one.
    auto customer_trailer = [&] {
        worksheet_set_row(ws, r, row_points, nullptr);
        worksheet_merge_range(ws, r, 4, r, 5, "Customer total", cust_label);
        worksheet_write_number(ws, r, 6, cust_q, cust_qty);
        worksheet_write_blank(ws, r, 7, cust_gap);
        worksheet_write_number(ws, r, 8, cust_a, cust_amount);
        worksheet_write_blank(ws, r, 9, cust_gap);
        ++r;
        cust_q = cust_a = 0;
    };
    // Must follow the last customer's trailer, as the region's total stands below it. Its sums are
    // boxed one by one, so the cells between them need no format.
    auto region_trailer = [&] {
        worksheet_set_row(ws, r, row_points, nullptr);
        worksheet_merge_range(ws, r, 4, r, 5, "Region total", reg_label);
        worksheet_write_number(ws, r, 6, reg_q, reg_qty);
        worksheet_write_number(ws, r, 8, reg_a, reg_amount);
        ++r;
        reg_q = reg_a = 0;
    };
    while (sqlite3_step(st) == SQLITE_ROW) {
        // Gives an empty text for a null column. The pointer belongs to SQLite and holds only
        // until the next step, so a text needed for longer has to be copied.
        auto text = [&](int i) {
            const unsigned char* t = sqlite3_column_text(st, i);
            return t ? reinterpret_cast<const char*>(t) : "";
        };
        // Copies, because the names are compared with those of the next row after the statement
        // has moved on.
        std::string reg = text(2), cust = text(3);
        bool new_region = !any || reg != region;
        // A new region always begins a new customer too, even if the customer's name were the same
        // as in the row before.
        bool new_customer = new_region || cust != customer;
        // Groups close from the inside out and open from the outside in. Both trailers come before
        // this row's values are added, so the sums hold the finished groups only.
        if (any && new_customer) customer_trailer();
        if (any && new_region) region_trailer();
        if (new_region) {
            worksheet_set_row(ws, r, row_points, nullptr);
            // Spans the first three columns: 229 + 320 + 320 = 869, the width of the region
            // heading in the definition.
            worksheet_merge_range(ws, r, 0, r, 2, reg.c_str(), region_h);
            ++r;
        }
        if (new_customer) {
            worksheet_set_row(ws, r, row_points, nullptr);
            // Starts at the second column and spans three: 320 + 320 + 640 = 1280 units from 229
            // on.
            worksheet_merge_range(ws, r, 1, r, 3, cust.c_str(), customer_h);
            ++r;
        }
        // The names are moved only after the comparisons and headings above have used them; the
        // cells below read them from `region` and `customer`.
        region = std::move(reg);
        customer = std::move(cust);
        any = true;
        double qty = sqlite3_column_double(st, 6), amount = sqlite3_column_double(st, 8);
        worksheet_set_row(ws, r, row_points, nullptr);
        worksheet_write_number(ws, r, 0, sqlite3_column_double(st, 0), cell[0]);
        // The database holds the date as text. Written as a day number with a date format it
        // becomes a real date in the sheet.
        worksheet_write_number(ws, r, 1, serial_of(text(1)), cell[1]);
        worksheet_write_string(ws, r, 2, region.c_str(), cell[2]);
        worksheet_write_string(ws, r, 3, customer.c_str(), cell[3]);
        worksheet_write_string(ws, r, 4, text(4), cell[4]);
        worksheet_write_string(ws, r, 5, text(5), cell[5]);
        worksheet_write_number(ws, r, 6, qty, cell[6]);
        worksheet_write_number(ws, r, 7, sqlite3_column_double(st, 7), cell[7]);
        worksheet_write_number(ws, r, 8, amount, cell[8]);
        // Repeats the definition's computed field and is written as a value, not as a formula: an
        // amount of 90 gives 17.10.
        worksheet_write_number(ws, r, 9, amount * 0.19, cell[9]);
        ++r;
        // Each row counts at all three levels at once, so no level has to be summed up from the
        // one below it.
        cust_q += qty, cust_a += amount, reg_q += qty, reg_a += amount, all_q += qty,
            all_a += amount;
    }
    // No later row closes the last customer and region, so that happens here. Without any rows
    // both trailers are left out, and only the grand total follows, with zeros.
    if (any) customer_trailer(), region_trailer();
    worksheet_set_row(ws, r, row_points, nullptr);
    worksheet_merge_range(ws, r, 4, r, 5, "Grand total", reg_label);
    worksheet_write_number(ws, r, 6, all_q, total_qty);
    worksheet_write_number(ws, r, 8, all_a, total_amount);
    // The statement goes first, because sqlite3_close refuses to close a connection that still has
    // one open.
    sqlite3_finalize(st);
    sqlite3_close(db);
    // Closing is what writes the .xlsx file and frees the workbook, so its time belongs to the run
    // and its result tells whether the file was written.
    return workbook_close(wb) == LXW_NO_ERROR ? 0 : 1;
}

// ---------------------------------------------------------------------------------------
// The wide report: 20,000 rows of 50 columns, texts and numbers alternating, under one heading
// row, against the same cells through libxlsxwriter

constexpr long kWideRows = 20000;
constexpr int kWideColumns = 50;
// Fifty of these place the last column's right edge at 11,450 units.
constexpr int kWideWidth = 229; // report units per column

// Builds the table's columns, the select list and the objects in one loop, because they have to
// agree: an object's id is the position of its column in the table, and the select list delivers
// the values in that same order.
std::string wide_definition() {
    std::string table, objects, select;
    for (int k = 1; k <= kWideColumns; ++k) {
        const std::string c = "c" + std::to_string(k);
        // Odd columns are numbers and even ones texts. The table builder and the baseline follow
        // the same rule, and a change has to be made in all three.
        const bool number = k % 2 == 1;
        table += std::string(k == 1 ? "table(" : " ") +
                 "column=(type=" + (number ? "long" : "char(20)") +
                 " updatewhereclause=yes name=" + c + " dbname=\"" + c + "\" )\n";
        select += (k == 1 ? "" : ", ") + c;
        // Columns abut without gaps: the third starts at 2 * 229 = 458.
        const std::string x = std::to_string((k - 1) * kWideWidth);
        // Ends the object as well, with the closing bracket and the line break.
        const std::string font = " font.face=\"Arial\" font.height=\"-10\" font.weight=\"400\" "
                                 "background.mode=\"1\" background.color=\"536870912\" )\n";
        objects += "text(band=header alignment=\"2\" text=\"" + c +
                   "\" border=\"0\" color=\"0\" x=\"" + x + "\" y=\"0\" height=\"64\" width=\"" +
                   std::to_string(kWideWidth) + "\" name=" + c + "_t" + font;
        objects += "column(band=detail id=" + std::to_string(k) + " alignment=\"" +
                   (number ? "1" : "0") + "\" tabsequence=32766 border=\"0\" color=\"0\" x=\"" + x +
                   "\" y=\"0\" height=\"64\" width=\"" + std::to_string(kWideWidth) +
                   "\" format=\"" + (number ? "#,##0" : "[general]") + "\" name=" + c + font;
    }
    // The retrieve clause comes after the last column and closes the table's bracket. It declares
    // no arguments, so the report is retrieved without any.
    return "release 9;\n"
           "datawindow(units=0 timer_interval=0 color=16777215 processing=0 )\n"
           "header(height=64 color=\"536870912\" )\n"
           "summary(height=0 color=\"536870912\" )\n"
           "footer(height=0 color=\"536870912\" )\n"
           "detail(height=64 color=\"536870912\" )\n" +
           table + " retrieve=\"SELECT " + select + " FROM bench_wide ORDER BY c1\" )\n" + objects;
}

// Column and value lists grow side by side, so each value meets its column by position. Row 1000
// gets 1000 in c1, 3000 in c3 and T12 in c4, as 4000 leaves 12 when divided by 997. The text
// columns therefore repeat at most 997 different values each.
int build_wide_table(const std::string& file) {
    std::string columns, values;
    for (int k = 1; k <= kWideColumns; ++k) {
        const std::string c = "c" + std::to_string(k);
        // As an integer primary key c1 is SQLite's own row key, so reading in the order of c1
        // needs no sort.
        columns += (k == 1 ? "" : ", ") + c +
                   (k == 1  ? " INTEGER PRIMARY KEY"
                    : k % 2 ? " INTEGER"
                            : " TEXT");
        values += k == 1  ? std::string("i")
                  : k % 2 ? ", (i * " + std::to_string(k) + ") % 100000"
                          : ", 'T' || ((i * " + std::to_string(k) + ") % 997)";
    }
    const std::string sql = "CREATE TABLE bench_wide (" + columns +
                            ");"
                            "INSERT INTO bench_wide WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
                            "SELECT i + 1 FROM n WHERE i < " +
                            std::to_string(kWideRows) + ") SELECT " + values + " FROM n;";
    return bench::build_database(file, sql);
}

// Writes one heading row and then the rows as they are read, with three formats in all: heading,
// number and text. There are no groups, sums or merged cells, so the run is mostly reading values
// and writing cells.
int run_wide_baseline(const std::string& db_file, const std::string& file) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(db_file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return 1;
    std::string select;
    for (int k = 1; k <= kWideColumns; ++k)
        select += (k == 1 ? "" : ", ") + std::string("c") + std::to_string(k);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, ("SELECT " + select + " FROM bench_wide ORDER BY c1").c_str(), -1, &st,
                       nullptr);
    lxw_workbook* wb = workbook_new(file.c_str());
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Sheet1");
    lxw_format* heading = bench::arial_format(wb, nullptr, LXW_ALIGN_CENTER, false);
    lxw_format* number = bench::arial_format(wb, "#,##0", LXW_ALIGN_RIGHT, false);
    lxw_format* text = bench::arial_format(wb, nullptr, LXW_ALIGN_LEFT, false);
    const double row_points = 64 / 4 * 0.75;
    // One call covers all fifty columns, since they share a width: 229 units, rounded to 50
    // pixels.
    worksheet_set_column_pixels(ws, 0, kWideColumns - 1,
                                static_cast<uint32_t>(std::lround(kWideWidth * 7 / 32.0)), nullptr);
    worksheet_set_row(ws, 0, row_points, nullptr);
    for (int k = 0; k < kWideColumns; ++k)
        worksheet_write_string(ws, 0, static_cast<lxw_col_t>(k),
                               ("c" + std::to_string(k + 1)).c_str(), heading);
    lxw_row_t r = 1;
    while (sqlite3_step(st) == SQLITE_ROW) {
        worksheet_set_row(ws, r, row_points, nullptr);
        for (int k = 0; k < kWideColumns; ++k) {
            // `k` counts from 0 here and from 1 in the definition, so an even `k` is an
            // odd-numbered column, a number.
            if (k % 2 == 0) {
                worksheet_write_number(ws, r, static_cast<lxw_col_t>(k),
                                       sqlite3_column_double(st, k), number);
            } else {
                const unsigned char* t = sqlite3_column_text(st, k);
                worksheet_write_string(ws, r, static_cast<lxw_col_t>(k),
                                       t ? reinterpret_cast<const char*>(t) : "", text);
            }
        }
        ++r;
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return workbook_close(wb) == LXW_NO_ERROR ? 0 : 1;
}

// Code 2 means that the report could not be loaded in full, 3 that the export failed; the parent
// reports either as a failed run.
int run_wide_export(const std::string& db_file, const std::string& file) {
    // The default transaction object is shared within the process, but each run has a process of
    // its own, so these settings do not reach the next one.
    host::sql::Transaction& sqlca = host::SQLCA();
    sqlca.DBMS = "SQLite";
    sqlca.Database = db_file;
    if (sqlca.Connect() != 0) return 2;
    host::DataStore ds;
    if (ds.create(wide_definition()) != 1) return 2;
    ds.set_trans_object(&sqlca);
    // Anything but the full number of rows ends the run, so that a short retrieval is not timed as
    // a fast export.
    if (ds.retrieve() != kWideRows) return 2;
    // The runs share one path, and a file left there would raise the overwrite question.
    unlink(file.c_str());
    n_fenqar_main main;
    return main.of_mirvolt(&ds, file) == 1 ? 0 : 3;
}

// ---------------------------------------------------------------------------------------
// The export

struct Phases {
    // Seconds are those of each step alone. The memory figures are high-water marks of the whole
    // process, so they cannot fall from one step to the next.
    double retrieval = 0, model = 0, output = 0, save = 0;
    long retrieval_kib = 0, model_kib = 0, output_kib = 0, save_kib = 0; // peak so far
};

// Linux gives this figure in KiB, the unit that in_child takes from wait4 as well.
long peak_kib() {
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    return use.ru_maxrss;
}

// Retrieves the report into `ds` from the database; the number of rows, or -1.
long retrieve(host::DataStore& ds, const std::string& db_file, long rows) {
    // Connecting and creating have to succeed before the rows are asked for. `rows` becomes the
    // report's al_rows argument, so a small report can be read from the large database. Callers
    // compare the result with the number they asked for, which catches failures and missing rows
    // alike.
    host::sql::Transaction& sqlca = host::SQLCA();
    sqlca.DBMS = "SQLite";
    sqlca.Database = db_file;
    if (sqlca.Connect() != 0) return -1;
    if (ds.create(kDefinition) != 1) return -1;
    ds.set_trans_object(&sqlca);
    return ds.retrieve(static_cast<double>(rows));
}

// The export's steps one by one, timed: what the export run does between its progress window's
// open and close.
int run_export_steps(const std::string& db_file, const std::string& file, long rows, bool xls,
                     Phases& phases) {
    // Returns 0 or the step that failed: 2 for the retrieval, 3 for loading the helper, 4 for the
    // report model, 5 for saving. Each clock reading starts a new phase, so work moved across one
    // of them changes which phase it is counted in.
    auto t = std::chrono::steady_clock::now();
    host::DataStore ds;
    if (retrieve(ds, db_file, rows) != rows) return 2;
    phases.retrieval = seconds_since(t);
    phases.retrieval_kib = peak_kib();

    t = std::chrono::steady_clock::now();
    n_fenqar_helper api;
    if (!api.of_load()) return 3;
    api.setdeffontname("Arial");
    api.setdeffontsize(10);
    uint32_t workbook = xls ? api.addworkbook() : api.addworkbookooxml();
    // Held by pointer so that it can be released before the helper is unloaded at the end. On an
    // early return it is still destroyed before the helper and the report it was given, as both
    // were declared earlier.
    auto adapter = std::make_unique<n_fenqar_requestor>();
    adapter->of_setwinapi(&api);
    // Left empty, so the steps run without a progress window.
    std::unique_ptr<n_fenqar_progress> progress;
    if (adapter->of_setrequestor(&ds, progress) != 1) return 4;
    phases.model = seconds_since(t);
    phases.model_kib = peak_kib();

    t = std::chrono::steady_clock::now();
    uint32_t sheet = api.addworksheet(workbook, "Sheet1");
    api.setshowzerovalues(sheet, true);
    api.setshowgridlines(sheet, false);
    // The per-row work of the export, from the finished model into the sheet, with nothing saved
    // to disk by this function yet.
    adapter->of_output(sheet, 0);
    phases.output = seconds_since(t);
    phases.output_kib = peak_kib();

    t = std::chrono::steady_clock::now();
    // The result is kept and looked at only at the end, so the workbook, the adapter and the
    // helper are released after a failed save too.
    int saved = api.saveworkbook(workbook, file);
    api.destroyworkbook(workbook);
    phases.save = seconds_since(t);
    phases.save_kib = peak_kib();
    // The adapter was given the helper's address, so it goes before the helper is unloaded.
    adapter.reset();
    api.of_unload();
    return saved == 1 ? 0 : 5;
}

// A user's export: the report retrieved, then of_mirvolt with the default options.
int run_export(const std::string& db_file, const std::string& file, long rows, bool xls) {
    // Loading and exporting are timed together, as the baseline's time also includes reading its
    // rows. Returns 2 when the report did not load in full and 3 when the export failed.
    host::DataStore ds;
    if (retrieve(ds, db_file, rows) != rows) return 2;
    // An earlier run's file would raise the overwrite question.
    unlink(file.c_str());
    n_fenqar_main main;
    // Chooses between .xlsx and .xls; the file's name does not decide it here.
    main.of_settype2007(!xls);
    return main.of_mirvolt(&ds, file) == 1 ? 0 : 3;
}

// Sends the figures through the pipe, since the child's variables are lost when it ends. Main
// reads the eight numbers back in this order, seconds first and then KiB, so both formats have to
// change together.
int run_phases(const std::string& db_file, const std::string& file, long rows, FILE* out) {
    Phases p;
    int rc = run_export_steps(db_file, file, rows, false, p);
    std::fprintf(out, "%f %f %f %f %ld %ld %ld %ld", p.retrieval, p.model, p.output, p.save,
                 p.retrieval_kib, p.model_kib, p.output_kib, p.save_kib);
    return rc;
}

// The fixed widths line the figures up from one case to the next.
void print_line(const char* what, const Measure& m) {
    std::printf("  %-34s %8.3f s %9ld KiB\n", what, m.seconds, m.peak_kib);
}

} // namespace
} // namespace fenqar

// Builds the database, runs the cases one after the other and prints their figures, all inside a
// temporary folder that is removed at the end. The first argument is the number of runs for each
// measured case, 5 by default; the breakdown by steps is a single run.
int main(int argc, char** argv) {
    using namespace fenqar;
    int times = argc > 1 ? std::atoi(argv[1]) : 5;
    // Text that is not a number reads as 0 and also becomes 1, the least that a median needs.
    if (times < 1) times = 1;
    // An array and not a pointer to a literal, because mkdtemp writes the folder's final name over
    // the X's.
    char tmpl[] = "/tmp/fenqar-export-bench-XXXXXX";
    if (mkdtemp(tmpl) == nullptr) return 1;
    const fs::path dir = tmpl;
    const std::string db = (dir / "bench.db").string();
    // Built in a child too, which keeps the memory it needs out of this process, and so out of the
    // later children that start as copies of it.
    in_child([&](FILE*) { return build_database(db, kRows); });
    // FENQAR_BENCH_ONLY=export|baseline runs that one 100,000-row case once, in this process,
    // for a profiler.
    if (const char* only = std::getenv("FENQAR_BENCH_ONLY")) {
        // Any other value runs nothing and ends with code 1.
        const std::string which = only;
        int rc = which == "export" ? run_export(db, (dir / "export.xlsx").string(), kRows, false)
                 : which == "baseline" ? run_baseline(db, (dir / "baseline.xlsx").string(), kRows)
                                       : 1;
        // The workbook goes with the folder, so such a run leaves only its exit code and what the
        // profiler recorded.
        fs::remove_all(dir);
        return rc;
    }

    const std::string base_file = (dir / "baseline.xlsx").string();
    const std::string export_file = (dir / "export.xlsx").string();
    const std::string xls_file = (dir / "export.xls").string();

    // The results come back in the order of the two functions, the baseline first.
    auto [base, big] = medians_alternating(
        times, [&](FILE*) { return run_baseline(db, base_file, kRows); },
        [&](FILE*) { return run_export(db, export_file, kRows, false); });
    // Reads the first 10,000 rows of the same database by way of the report's argument, so only
    // the amount of data differs from the large case.
    Measure small =
        best_of(times, [&](FILE*) { return run_export(db, export_file, kSmallRows, false); });
    Measure old = best_of(times, [&](FILE*) { return run_export(db, xls_file, kXlsRows, true); });
    // Runs the steps one by one in a child of its own. Its figures serve the breakdown only and do
    // not enter the ratios.
    Measure steps = in_child([&](FILE* o) { return run_phases(db, export_file, kRows, o); });

    std::printf("export: grouped report of %ld rows, 10 columns, medians of %d alternating runs\n",
                kRows, times);
    print_line("baseline (SQLite + libxlsxwriter)", base);
    print_line("export (.xlsx)", big);
    print_line("export (.xlsx), 10,000 rows", small);
    // Above 1 the export takes more than the baseline, below 1 less.
    std::printf("  ratio export/baseline: time %.2fx (goal <= 1.2), memory %.2fx (goal <= 0.9)\n",
                big.seconds / base.seconds, double(big.peak_kib) / double(base.peak_kib));
    // Ten times the rows would give 10 if time grew exactly in proportion; the goal leaves a tenth
    // more. The large figure is a median, the small one a best time.
    std::printf("  scaling 100,000/10,000 rows: time %.2fx (goal <= 11)\n",
                big.seconds / small.seconds);
    print_line("export (.xls), 50,000 rows", old);

    // Unless all eight numbers can be read back, the breakdown is left out and the rest of the
    // benchmark goes on.
    Phases p;
    if (std::sscanf(steps.said.c_str(), "%lf %lf %lf %lf %ld %ld %ld %ld", &p.retrieval, &p.model,
                    &p.output, &p.save, &p.retrieval_kib, &p.model_kib, &p.output_kib,
                    &p.save_kib) == 8) {
        // The shares are taken of the four steps' sum, not of the child's whole time, which also
        // includes starting the process.
        double all = p.retrieval + p.model + p.output + p.save;
        if (all > 0)
            std::printf("  where the time goes (.xlsx, %ld rows): retrieval %.0f%%, model %.0f%%, "
                        "per-row output %.0f%%, save %.0f%%\n",
                        kRows, 100 * p.retrieval / all, 100 * p.model / all, 100 * p.output / all,
                        100 * p.save / all);
        // The growth from one figure to the next is what a step added to the peak; equal figures
        // mean it stayed within memory already reached.
        std::printf("  peak memory after each step: retrieval %ld KiB, model %ld KiB, output %ld "
                    "KiB, save %ld KiB\n",
                    p.retrieval_kib, p.model_kib, p.output_kib, p.save_kib);
    }
    // The same report at 1,000,000 rows, and a wide one, each against its raw writer.
    if (std::getenv("FENQAR_BENCH_QUICK") == nullptr) {
        // A database of its own, since the first one holds only 100,000 rows. The workbook paths
        // are used again, and the new runs replace the earlier files.
        const std::string huge_db = (dir / "huge.db").string();
        in_child([&](FILE*) { return build_database(huge_db, kHugeRows); });
        auto [huge_base, huge] = medians_alternating(
            times, [&](FILE*) { return run_baseline(huge_db, base_file, kHugeRows); },
            [&](FILE*) { return run_export(huge_db, export_file, kHugeRows, false); });
        // No later case reads it, so its disk space is freed before the wide table is built.
        fs::remove(huge_db);
        std::printf("export: the same report of %ld rows, medians of %d alternating runs\n",
                    kHugeRows, times);
        print_line("baseline (SQLite + libxlsxwriter)", huge_base);
        print_line("export (.xlsx)", huge);
        // The peak comes in KiB, and 1,048,576 of them make one of the units printed: 524,288 KiB
        // show as 0.50.
        std::printf("  ratio export/baseline: time %.2fx (goal <= 1.25); peak %.2f GB (goal <= "
                    "1.0)\n",
                    huge.seconds / huge_base.seconds,
                    static_cast<double>(huge.peak_kib) / 1048576.0);

        const std::string wide_db = (dir / "wide.db").string();
        in_child([&](FILE*) { return build_wide_table(wide_db); });
        // These are the last runs to write the baseline and .xlsx files.
        auto [wide_base, wide] = medians_alternating(
            times, [&](FILE*) { return run_wide_baseline(wide_db, base_file); },
            [&](FILE*) { return run_wide_export(wide_db, export_file); });
        std::printf("export: %ld rows of %d columns, medians of %d alternating runs\n", kWideRows,
                    kWideColumns, times);
        print_line("baseline (SQLite + libxlsxwriter)", wide_base);
        print_line("export (.xlsx)", wide);
        // Printed without goals, unlike the ratios of the grouped report.
        std::printf("  ratio export/baseline: time %.2fx, memory %.2fx\n",
                    wide.seconds / wide_base.seconds,
                    double(wide.peak_kib) / double(wide_base.peak_kib));
    }
    // FENQAR_BENCH_KEEP=folder keeps the workbooks of the last runs there, to compare them.
    if (const char* keep = std::getenv("FENQAR_BENCH_KEEP")) {
        // With an error code copy_file does not throw, so a file that cannot be copied stops
        // neither the others nor the removal of the folder.
        std::error_code ec;
        // After a full run the two .xlsx files hold the wide report. With the quick setting they
        // hold the grouped report of 100,000 rows, the exported one written by the run in steps.
        // The .xls file holds 50,000 rows in both cases.
        for (const std::string& f : {base_file, export_file, xls_file})
            fs::copy_file(f, fs::path(keep) / fs::path(f).filename(),
                          fs::copy_options::overwrite_existing, ec);
    }
    // Comes after the copying, as it takes the databases and workbooks with it.
    fs::remove_all(dir);
    return 0;
}
