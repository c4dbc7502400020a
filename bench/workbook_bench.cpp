// Writes the same 1,000,000 cells (20 columns x 50,000 rows, half texts, a few formats, some
// borders) through the flat interface and straight through libxlsxwriter, each in a child
// process of its own, and prints the ratios of the times and of the peak memory.
#include "host/workbook/fenqar_workbook.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <xlsxwriter.h>

namespace {

// Both loops run on these two sizes, but the report line spells out "1,000,000 cells" as text, so
// a change here needs one there too.
constexpr int32_t kRows = 50000;
constexpr int16_t kCols = 20;

// The cell's text; half of the columns hold texts, some of them repeating.
std::string text_of(int32_t r, int16_t c) {
    // The number repeats after 20,000 rows within a column: rows 0 and 20,000 of column 1 both
    // give "Item 1 / 1". The column suffix keeps texts of different columns distinct.
    return "Item " + std::to_string((r * 31 + c) % 20000) + " / " + std::to_string(c);
}
double number_of(int32_t r, int16_t c) {
    return r * 1.25 + c;
}
bool is_text(int16_t c) {
    return c % 2 == 1;
}
bool is_bordered(int32_t r) {
    return r % 10 == 0;
}

void run_flat_kind(const char* file, uint32_t (*add_workbook)()) {
    uint32_t wb = add_workbook();
    uint32_t sh = AddWorkSheet(wb, "Bench");
    // Prototype cells give the format records the rest copy, as report output does.
    uint32_t proto_text = GetCell(sh, kRows + 1, 1);
    SetFontName(proto_text, "Arial");
    SetFontSize(proto_text, 10);
    uint32_t proto_number = GetCell(sh, kRows + 1, 2);
    // Taking over the text format first carries the font along; the next two calls then change
    // only what differs for numbers.
    SetXF(proto_number, GetXF(proto_text));
    SetFormat(proto_number, "#,##0.00");
    SetHAlignment(proto_number, 3);
    int16_t xf_text = GetXF(proto_text), xf_number = GetXF(proto_number);
    for (int32_t r = 0; r < kRows; ++r) {
        for (int16_t c = 1; c <= kCols; ++c) {
            uint32_t cell = GetCell(sh, r, c);
            if (is_text(c)) {
                SetValueString(cell, text_of(r, c).c_str());
                SetXF(cell, xf_text);
            } else {
                SetValueDouble(cell, number_of(r, c));
                SetXF(cell, xf_number);
            }
            // The border has to follow SetXF, which replaces the cell's whole format and would
            // drop a line set earlier.
            if (is_bordered(r)) SetBorder2(cell, 3, 1, 0);
        }
        if (r % 1000 == 0) SetFontBold(GetCell(sh, r, 1), 1);
    }
    SaveWorkBook(wb, file);
    DestroyWorkBook(wb);
}

void run_flat(const char* file) {
    run_flat_kind(file, AddWorkBookOOXML);
}
void run_flat_xls(const char* file) {
    run_flat_kind(file, AddWorkBook);
}

void run_libxlsxwriter(const char* file) {
    lxw_workbook* wb = workbook_new(file);
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Bench");
    // Each combination of settings gets one format, built before the loops and shared by all cells
    // that use it.
    auto make = [&](bool number, bool border, bool bold) {
        lxw_format* f = workbook_add_format(wb);
        format_set_font_name(f, "Arial");
        format_set_font_size(f, 10);
        if (number) {
            format_set_num_format(f, "#,##0.00");
            format_set_align(f, LXW_ALIGN_RIGHT);
        }
        if (border) {
            format_set_bottom(f, LXW_BORDER_THIN);
            format_set_bottom_color(f, LXW_COLOR_BLACK);
        }
        if (bold) format_set_bold(f);
        return f;
    };
    lxw_format* text = make(false, false, false);
    lxw_format* number = make(true, false, false);
    lxw_format* text_b = make(false, true, false);
    lxw_format* number_b = make(true, true, false);
    lxw_format* bold_b = make(false, true, true);
    for (int32_t r = 0; r < kRows; ++r) {
        for (int16_t c = 1; c <= kCols; ++c) {
            auto row = static_cast<lxw_row_t>(r);
            // The loop counts columns from 1 as the flat run does, while libxlsxwriter counts from
            // 0, so 1 to 20 become 0 to 19.
            auto col = static_cast<lxw_col_t>(c - 1);
            bool b = is_bordered(r);
            if (is_text(c)) {
                // Every row divisible by 1000 is also divisible by 10, so a bold cell is always
                // bordered and no bold format without a border is needed.
                lxw_format* f = (c == 1 && r % 1000 == 0) ? bold_b : (b ? text_b : text);
                worksheet_write_string(ws, row, col, text_of(r, c).c_str(), f);
            } else {
                worksheet_write_number(ws, row, col, number_of(r, c), b ? number_b : number);
            }
        }
    }
    // Closing assembles and writes the file and frees the workbook with its formats, so this cost
    // falls inside the measured time.
    workbook_close(wb);
}

struct Measure {
    // The huge start value lets the first run's time win the minimum.
    double seconds = 1e100;
    long peak_kib = 0;
};

// Runs `work` in a child process `times` times: the best time and the largest peak memory.
Measure measure(const std::function<void(const char*)>& work, const char* file, int times) {
    Measure m;
    for (int i = 0; i < times; ++i) {
        auto start = std::chrono::steady_clock::now();
        pid_t pid = fork();
        if (pid == 0) {
            work(file);
            // _exit skips the flushing of stdio buffers copied from the parent; a normal exit
            // could print the parent's pending report lines a second time.
            _exit(0);
        }
        int status = 0;
        rusage use{};
        // wait4 reports the usage of this one child, so an earlier run's peak can't leak into a
        // later one.
        wait4(pid, &status, 0, &use);
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "a benchmark run failed\n");
            std::exit(1);
        }
        // Time and memory may come from different runs: 2.0 s and 1.8 s with peaks of 90 and 95
        // KiB give 1.8 s and 95 KiB.
        m.seconds = std::min(m.seconds, s);
        m.peak_kib = std::max(m.peak_kib, use.ru_maxrss);
    }
    return m;
}

} // namespace

int main(int argc, char** argv) {
    int times = argc > 1 ? std::atoi(argv[1]) : 3;
    // atoi yields 0 for text that isn't a number, which ends up as one run.
    if (times < 1) times = 1;
    std::string dir = "/tmp/fenqar-bench-" + std::to_string(getpid());
    if (::mkdir(dir.c_str(), 0700) != 0) return 1;
    std::string flat = dir + "/flat.xlsx", direct = dir + "/direct.xlsx";

    Measure base = measure(run_libxlsxwriter, direct.c_str(), times);
    Measure api = measure(run_flat, flat.c_str(), times);

    std::printf("workbook: 1,000,000 cells (%d rows x %d columns), best of %d\n", kRows, kCols,
                times);
    std::printf("  %-22s %8.3f s %9ld KiB\n", "libxlsxwriter alone", base.seconds, base.peak_kib);
    std::printf("  %-22s %8.3f s %9ld KiB\n", "flat API (.xlsx)", api.seconds, api.peak_kib);
    std::printf("  ratio flat/libxlsxwriter: time %.2fx (target <= 1.5x), memory %.2fx "
                "(target <= 2x)\n",
                api.seconds / base.seconds, double(api.peak_kib) / double(base.peak_kib));

    std::string xls = dir + "/flat.xls";
    // libxlsxwriter writes no .xls files, so this result stands without a ratio.
    Measure old_format = measure(run_flat_xls, xls.c_str(), times);
    std::printf("  %-22s %8.3f s %9ld KiB\n", "flat API (.xls)", old_format.seconds,
                old_format.peak_kib);

    unlink(xls.c_str());
    unlink(flat.c_str());
    unlink(direct.c_str());
    // rmdir removes only an empty directory, hence the files go first.
    rmdir(dir.c_str());
    return 0;
}
