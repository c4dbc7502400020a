// The per-row rebuild of a band whose objects move with the data: every report row moves an
// object, so each output rebuilds the band's rows, spans and line cells, then sets its heights.
#include "fenqar/band/n_fenqar_band.h"
#include "fenqar/front/n_fenqar_progress.h"
#include "fenqar/objects/n_fenqar_object.h"
#include "fenqar/platform/n_fenqar_helper.h"
#include "fenqar/report/n_fenqar_requestor.h"
#include "host/datawindow/report.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

// Twelve fields over three lines, boxed by rules; the second line moves down on odd rows.
std::string definition() {
    std::string d = "release 9;\n"
                    "datawindow(units=0 processing=0 )\n"
                    "header(height=80 )\n"
                    "detail(height=260 )\n"
                    "table(column=(type=long name=id dbname=\"id\" )\n"
                    " column=(type=char(20) name=name dbname=\"name\" ) )\n";
    for (int line = 0; line < 3; ++line)
        for (int k = 0; k < 4; ++k) {
            // The part before ~t is the fixed value, the part after it the expression evaluated
            // for each row: id 7 puts the middle line of fields at y 100, id 8 at 84. The other
            // two lines stay at 4 and 180.
            const std::string y = line == 1 ? "\"84~tif(mod(id, 2) = 1, 100, 84)\""
                                            : (line == 0 ? "\"4\"" : "\"180\"");
            // Fields alternate between the two data columns, with left edges at 9, 409, 809 and
            // 1209.
            d += "column(band=detail id=" + std::to_string(k % 2 + 1) + " x=\"" +
                 std::to_string(9 + 400 * k) + "\" y=" + y + " height=\"64\" width=\"380\" name=f" +
                 std::to_string(line) + std::to_string(k) + " )\n";
        }
    // The upright rule at x 800 falls between the second field, which ends at 789, and the third,
    // which starts at 809. A moved field ends at 100 + 64 = 164, still above the rule at 174.
    d += "line(band=detail x1=\"0\" y1=\"78\" x2=\"1600\" y2=\"78\" pen.width=\"4\" name=l1 )\n"
         "line(band=detail x1=\"0\" y1=\"174\" x2=\"1600\" y2=\"174\" pen.width=\"4\" name=l2 )\n"
         "line(band=detail x1=\"800\" y1=\"0\" x2=\"800\" y2=\"260\" pen.width=\"4\" name=l3 )\n";
    return d;
}

} // namespace

int main(int argc, char** argv) {
    const long rows = argc > 1 ? std::atol(argv[1]) : 100000;
    fenqar::host::DataStore report;
    if (report.create(definition()) != 1) return 1;
    // One line per row, id and name parted by a tab in the order of the table's columns.
    std::string data;
    for (long r = 1; r <= rows; ++r)
        data += std::to_string(r) + "\tname " + std::to_string(r) + "\n";
    if (report.import_string(data) != rows) return 1;

    fenqar::n_fenqar_helper api;
    std::unique_ptr<fenqar::n_fenqar_progress> progress;
    fenqar::n_fenqar_requestor adapter;
    adapter.of_setwinapi(&api);
    if (adapter.of_setrequestor(&report, progress) != 1) return 1;
    fenqar::n_fenqar_band* detail = adapter.of_getband("detail");
    // Ends the run unless the band is flagged for rebuilding by row, the case measured here.
    if (!detail->ib_dynamicrowinfo) return 1;

    const auto start = Clock::now();
    // The sheet rows filled so far, and so the first sheet row of the next report row. The band's
    // row count is read after the refresh, which may have changed it.
    long sheet_rows = 0;
    for (long r = 1; r <= rows; ++r) {
        detail->of_refreshrowinfo(r);
        detail->of_writerowheight(r, sheet_rows);
        sheet_rows += detail->of_rowcount();
    }
    const double s = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("band rows: %ld report rows rebuilt in %.3f s (%.0f rows/s, %ld sheet rows, %zu "
                "objects)\n",
                rows, s, static_cast<double>(rows) / s, sheet_rows, detail->inv_objects.size());

    // The construction alone, without the objects' expressions.
    const auto again = Clock::now();
    // Works on the layout the last refresh left, so every round builds the same rows.
    for (long r = 1; r <= rows; ++r)
        detail->of_getcolrowinfo2();
    const double c = std::chrono::duration<double>(Clock::now() - again).count();
    std::printf("band rows: construction alone %.3f s (%.0f rows/s)\n", c,
                static_cast<double>(rows) / c);
    return 0;
}
