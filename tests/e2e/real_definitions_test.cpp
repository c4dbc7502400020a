// Definitions as report painters write them, exported by the command and read back: every
// declaration a painter adds loads, every value and text reaches a visible cell of its own, and
// character columns show what the report shows (asterisks for a password, the mask's text).
#include "tests/e2e/e2e_fixture.h"

#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace fenqar {
namespace {

using namespace fenqar::test;
namespace fs = std::filesystem;
using Rows = std::vector<std::vector<std::string>>;

fs::path definition(const std::string& name) {
    return here() / "definitions" / (name + ".srd");
}

// "B12" as (row 12, column 2).
std::pair<int, int> cell_of(const std::string& ref) {
    size_t i = 0;
    int col = 0;
    for (; i < ref.size() && std::isalpha(static_cast<unsigned char>(ref[i])); ++i)
        col = col * 26 + (ref[i] - 'A' + 1);
    return {std::stoi(ref.substr(i)), col};
}

// The values a reader shows, row by row from the left, trimmed of their indents: cells inside
// a merge other than its first cell show nothing.
Rows shown_rows(const nlohmann::json& sheet) {
    struct Block {
        std::pair<int, int> from, to;
    };
    std::vector<Block> merges;
    for (const auto& m : sheet["merges"]) {
        const std::string r = m.get<std::string>();
        const size_t colon = r.find(':');
        merges.push_back({cell_of(r.substr(0, colon)), cell_of(r.substr(colon + 1))});
    }
    std::map<int, std::map<int, std::string>> rows;
    for (const auto& [ref, cell] : sheet["cells"].items()) {
        const auto& v = cell["value"];
        if (v.is_null()) continue;
        const auto [row, col] = cell_of(ref);
        bool hidden = false;
        for (const Block& b : merges)
            hidden =
                hidden || (row >= b.from.first && row <= b.to.first && col >= b.from.second &&
                           col <= b.to.second && (row != b.from.first || col != b.from.second));
        if (hidden) continue;
        std::string text;
        if (v.is_number()) {
            const double d = v.get<double>();
            text =
                d == std::floor(d) ? std::to_string(static_cast<long long>(d)) : std::to_string(d);
        } else {
            text = v.get<std::string>();
            text.erase(0, text.find_first_not_of(' '));
        }
        if (!text.empty()) rows[row][col] = text;
    }
    Rows out;
    for (const auto& [row, cols] : rows) {
        out.emplace_back();
        for (const auto& [col, text] : cols)
            out.back().push_back(text);
    }
    return out;
}

std::string printed(const Rows& rows) {
    std::string s;
    for (const auto& row : rows) {
        for (const auto& t : row)
            s += "[" + t + "]";
        s += "\n";
    }
    return s;
}

class RealDefinitions : public E2e {
protected:
    // Exports the definition as .xlsx and .xls; answers the first sheet of each, read back.
    std::vector<nlohmann::json> export_both(const std::string& name) {
        std::vector<nlohmann::json> sheets;
        for (const char* ext : {".xlsx", ".xls"}) {
            const fs::path file = written_path(name + ext);
            fs::remove(file);
            RunResult r = export_with({definition(name).string(), "-o", file.string()});
            EXPECT_EQ(r.exit_code, 0) << name << ext << "\n" << r.err;
            if (r.exit_code == 0) sheets.push_back(read_workbook(file)["sheets"][0]);
        }
        return sheets;
    }
};

// A definition of a late painter release, CRLF and all, holding every declaration the painters
// write and two that no release has (one of them an object in the detail band): it loads,
// exports, and keeps every declaration in the syntax it answers.
TEST_F(RealDefinitions, EveryDeclarationAPainterWritesLoads) {
    for (const nlohmann::json& sheet : export_both("declarations"))
        EXPECT_EQ(shown_rows(sheet), (Rows{{"Code", "Label"}, {"A1", "first"}, {"B2", "second"}}))
            << printed(shown_rows(sheet));
    EXPECT_EQ(lost_values(), "");
    RunResult r = run({fenqar_command(), "describe", definition("declarations").string(),
                       "DataWindow.Syntax", "f_1.Type"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    for (const char* kept :
         // describe prints a line break inside an answer as \n
         {"\\nhtmltable(", "\\nhtmlgen(", "\\nxhtmlgen(", "\\ncssgen(", "\\nxsltgen(",
          "\\njsgen(", "\\nxmlgen(", "\\nexport.xml(", "\\nimport.xml(", "\\nexport.pdf(",
          "\\nexport.xhtml(", "\\nnetscapelayers(", "\\nfuture(version=2 ",
          "\\nfuture(band=detail "})
        EXPECT_NE(r.out.find(kept), std::string::npos) << kept;
    EXPECT_TRUE(r.out.ends_with("\nfuture\n")) << r.out;
}

// Forms painted from x = 0, a group-summary report without detail objects, a heading beside
// its value, a shading bar, overlapping columns, narrow code columns side by side and a grid
// text stacked under a column at its left edge: each value and text shows in a cell of its
// own, in the order of the page.
TEST_F(RealDefinitions, EveryValueKeepsAVisibleCellOfItsOwn) {
    struct Case {
        const char* name;
        Rows rows;
    };
    const std::vector<Case> cases = {
        {"label_at_zero", {{"Name:", "alpha"}, {"Name:", "beta"}}},
        {"no_detail_band", {{"Region", "Total"}, {"East", "30"}, {"West", "5"}}},
        {"header_pair", {{"Customer:", "ACME"}, {"first note"}, {"second note"}}},
        {"shading_text", {{"A head", "B head"}, {"a1", "b1"}, {"a2", "b2"}}},
        {"overlapping_columns", {{"left text", "right"}, {"L", "right 2"}}},
        {"close_left_edges",
         {{"Codes", "Name"}, {"A", "B", "C", "first"}, {"D", "E", "F", "second"}}},
        {"grid_stacked", {{"Code", "Price"}, {"A1", "12.5"}, {"B2", "0.25"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const nlohmann::json& sheet : export_both(c.name)) {
            EXPECT_EQ(shown_rows(sheet), c.rows) << printed(shown_rows(sheet));
            if (std::string(c.name) == "shading_text") {
                // The bar gives its background to the line it lies under.
                EXPECT_EQ(sheet["cells"]["A2"]["fill"], "F0F0F0");
                EXPECT_EQ(sheet["cells"]["B2"]["fill"], "F0F0F0");
            }
        }
        EXPECT_EQ(lost_values(), "");
    }
}

// A password column shows one asterisk per character and its value is nowhere in the file; a
// character column with a display format or an edit mask shows the text the report shows, as
// text; a general format leaves the text as it is.
TEST_F(RealDefinitions, CharacterColumnsShowWhatTheReportShows) {
    struct Case {
        const char* name;
        Rows rows;
        const char* secret;
    };
    const std::vector<Case> cases = {
        {"password_and_mask", {{"(555) 123-4567", "*******"}}, "secret1"},
        {"masks", {{"(555) 123-4567", "12-3456", "********", "0042"}}, "sswort"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const nlohmann::json& sheet : export_both(c.name)) {
            EXPECT_EQ(shown_rows(sheet), c.rows) << printed(shown_rows(sheet));
            for (const auto& [ref, cell] : sheet["cells"].items()) {
                if (!cell["value"].is_null()) {
                    EXPECT_EQ(cell["type"], "s") << ref;
                }
            }
        }
        EXPECT_EQ(lost_values(), "");
        for (const char* ext : {".xlsx", ".xls"}) {
            const fs::path file = written_path(std::string(c.name) + ext);
            RunResult r = run({"/usr/bin/python3", "-c",
                               "import sys, zipfile\n"
                               "p = sys.argv[1]\n"
                               "data = open(p, 'rb').read()\n"
                               "if p.endswith('.xlsx'):\n"
                               "    z = zipfile.ZipFile(p)\n"
                               "    data = b''.join(z.read(n) for n in z.namelist())\n"
                               "print(sys.argv[2].encode() in data or "
                               "sys.argv[2].encode('utf-16-le') in data)\n",
                               file.string(), c.secret});
            EXPECT_EQ(r.out, "False\n") << file << r.err;
        }
    }
}

} // namespace
} // namespace fenqar
