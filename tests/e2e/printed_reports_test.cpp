// The workbooks of the examples' README, printed by a spreadsheet application to PDF and read
// back as text: every value a report's box holds shows whole in its cell.
#include "tests/e2e/e2e_fixture.h"

#include <filesystem>
#include <string>
#include <vector>

namespace fenqar {
namespace {

using namespace fenqar::test;
namespace fs = std::filesystem;

struct Word {
    std::string text;
    double x_min = 0, y_min = 0, x_max = 0, y_max = 0;
};

// The first word of the text on the PDF's first page, after `after` words of that text.
std::optional<Word> word(const nlohmann::json& pdf, const std::string& text, int after = 0) {
    for (const auto& w : pdf["words"]) {
        if (w[0] != text || w[5] != 1) continue;
        if (after-- > 0) continue;
        return Word{text, w[1], w[2], w[3], w[4]};
    }
    return std::nullopt;
}

bool runs(const std::vector<std::string>& argv) {
    return run(argv).exit_code != -1;
}

class PrintedReports : public E2e {};

TEST_F(PrintedReports, ShowWhatTheirBoxesHold) {
    if (!runs({"soffice", "--version"}) || !runs({"pdftotext", "-v"}))
        GTEST_SKIP() << "LibreOffice (soffice) and pdftotext are needed to print the workbooks; "
                        "scripts/setup installs them";
    struct Export {
        const char* file;
        std::vector<std::string> args;
    };
    const std::vector<Export> exports = {
        {"employees.xlsx", {"{examples}/d_employee_list.srd"}},
        {"by_dept.xlsx",
         {"{examples}/d_employee_by_dept.srd", "--arg", "A", "--arg", "2020-01-01"}},
        {"regions.xlsx", {"{examples}/d_sales_by_region.srd", "--arg", "2024"}},
        {"styles.xlsx",
         {"{examples}/d_employee_card.srd", "{examples}/d_employee_3up.srd",
          "{examples}/d_sales_sparse.srd", "{examples}/d_product_grid.srd"}},
        {"crosstab_nested.xls",
         {"{examples}/d_sales_crosstab.srd", "--arg", "2024",
          "{examples}/d_department_nested.srd"}},
        {"composite.xlsx", {"{examples}/d_sales_composite.srd"}},
        {"split.xlsx", {"{examples}/d_sales_composite.srd", "--split"}},
        {"graphs.xlsx",
         {"{examples}/d_sales_graph.srd", "--arg", "2024", "{examples}/d_sales_summary_graph.srd",
          "--arg", "2024"}},
        {"units.xlsx",
         {"{examples}/d_units_pixels.srd", "{examples}/d_units_inch.srd",
          "{examples}/d_units_cm.srd"}},
        {"texts.xlsx", {"{examples}/d_texts_intl.srd"}},
    };
    std::vector<std::string> argv = {"/usr/bin/python3", (here() / "check_workbook.py").string(),
                                     "--pdf-words"};
    for (const Export& e : exports) {
        const fs::path file = written_path(e.file);
        fs::remove(file);
        std::vector<std::string> args = {"--db", "{db}"};
        args.insert(args.end(), e.args.begin(), e.args.end());
        args.insert(args.end(), {"-o", file.string()});
        RunResult r = export_with(args);
        ASSERT_EQ(r.exit_code, 0) << e.file << "\n" << r.err;
        argv.push_back(file.string());
    }
    RunResult printed = run(argv);
    ASSERT_EQ(printed.exit_code, 0) << printed.err;
    const nlohmann::json pdfs = nlohmann::json::parse(printed.out);
    for (size_t i = 3; i < argv.size(); ++i) {
        const nlohmann::json& pdf = pdfs[argv[i]];
        ASSERT_FALSE(pdf.is_null()) << "no PDF printed of " << argv[i];
        // A number or date the column cannot hold prints as a row of #.
        EXPECT_EQ(pdf["text"].get<std::string>().find("###"), std::string::npos)
            << argv[i] << ":\n"
            << pdf["text"].get<std::string>();
    }

    // The employee list: "Terminated" ends inside the Status column (E). The column's right
    // edge is where the right-aligned Salary heading of column F ends, less F's width; a
    // width in characters takes the points that the left-aligned Name and Title headings give.
    {
        const std::string file = argv[3];
        const nlohmann::json& pdf = pdfs[file];
        const nlohmann::json widths = read_workbook(file)["sheets"][0]["col_widths"];
        std::optional<Word> terminated = word(pdf, "Terminated"), salary = word(pdf, "Salary"),
                            name = word(pdf, "Name"), title = word(pdf, "Title");
        ASSERT_TRUE(terminated && salary && name && title) << pdf["text"];
        const double per_char =
            (title->x_min - name->x_min) / (widths["2"].get<double>() + widths["3"].get<double>());
        const double status_end = salary->x_max - widths["6"].get<double>() * per_char;
        EXPECT_LE(terminated->x_max, status_end) << "\"Terminated\" is cut by its neighbour";
    }

    // The texts: each note lies within its row, below the row above and above the row below;
    // the one the report wraps takes two lines.
    {
        const nlohmann::json& pdf = pdfs[argv.back()];
        struct Note {
            const char *first, *last, *above, *below;
            bool two_lines;
        };
        const Note notes[] = {
            {"Nordlicht", "célèbre", "Stadt", "Köln", false},
            {"Château", "côté", "Shanghai", "Cape", true},
        };
        for (const Note& n : notes) {
            SCOPED_TRACE(n.first);
            std::optional<Word> first = word(pdf, n.first), last = word(pdf, n.last),
                                above = word(pdf, n.above), below = word(pdf, n.below);
            ASSERT_TRUE(first && last && above && below) << pdf["text"];
            EXPECT_GE(first->y_min, above->y_max);
            EXPECT_LE(last->y_max, below->y_min);
            if (n.two_lines) {
                EXPECT_GE(last->y_min, (first->y_min + first->y_max) / 2);
            }
        }
    }
}

} // namespace
} // namespace fenqar
