// The report runtime's per-row work as the exporter asks for it: property expressions evaluated
// through Describe("Evaluate('…', row)") for every row, and items read by column.
#include "host/datawindow/report.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

// Column order matters: import_string fills id, name, amount and dept from tab-separated fields in
// this order, and main reads amount as column 3. The group on dept gives sum(amount for group 1)
// its range.
std::string definition() {
    return "release 9;\n"
           "datawindow(units=0 processing=0 )\n"
           "header(height=72 )\n"
           "detail(height=84 )\n"
           "table(column=(type=long name=id dbname=\"id\" )\n"
           " column=(type=char(20) name=name dbname=\"name\" )\n"
           " column=(type=number name=amount dbname=\"amount\" )\n"
           " column=(type=long name=dept dbname=\"dept\" ) )\n"
           "group(level=1 header.height=76 trailer.height=76 by=(\"dept\" ) )\n"
           "compute(band=detail expression=\"amount * 1.1\" x=\"1\" y=\"1\" height=\"10\" "
           "width=\"10\" name=c_gross )\n";
}

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv) {
    const long rows = argc > 1 ? std::atol(argv[1]) : 100000;
    fenqar::host::DataStore report;
    if (report.create(definition()) != 1) return 1;
    std::string data;
    // Row 250 becomes id 250, "name 250", amount 250.25 and dept 2. Dept rises only every 100
    // rows, so each group's rows lie together; the first group has 99 rows because r starts at 1.
    for (long r = 1; r <= rows; ++r)
        data += std::to_string(r) + "\tname " + std::to_string(r % 977) + "\t" +
                std::to_string((r * 37) % 1000) + ".25\t" + std::to_string(r / 100) + "\n";
    auto start = Clock::now();
    if (report.import_string(data) != rows) return 1;
    std::printf("report: %ld rows imported in %.3f s\n", rows, seconds_since(start));

    // The expressions are placed between single quotes in Evaluate('...'), so a quote inside one
    // is written ~'.
    const char* expressions[] = {
        "if(amount > 500, 255, 0)",
        "string(id) + ~' ~' + name",
        "c_gross",
        "sum(amount for group 1)",
        "if(mod(getrow(), 2) = 0, rgb(240,240,240), 536870912)",
    };
    for (const char* e : expressions) {
        std::string head = "Evaluate('";
        head += e;
        head += "', ";
        std::string request;
        start = Clock::now();
        // Adding up the result lengths uses every answer, and the printed total lets two runs be
        // checked for equal output.
        size_t bytes = 0;
        for (long r = 1; r <= rows; ++r)
            bytes += report.describe(head + std::to_string(r) + ")").size();
        double s = seconds_since(start);
        std::printf("  %-58s %8.0f evaluations/s (%zu bytes)\n", e, static_cast<double>(rows) / s,
                    bytes);
    }
    start = Clock::now();
    double sum = 0;
    // Rows and columns count from 1 here. A missing value adds 0 to the sum.
    for (long r = 1; r <= rows; ++r)
        sum += report.get_item_number(r, 3).value_or(0);
    std::printf("  %-58s %8.0f reads/s (%.0f)\n", "get_item_number by column",
                static_cast<double>(rows) / seconds_since(start), sum);
    return 0;
}
