// Band outputs of whole small reports, read back from the saved workbook: fills, lines and
// their visibility, the size of an output, cancelling, captured formats and sparse columns.
#include "tests/band/band_output_support.h"

#include <map>

namespace fenqar {
namespace {

using nlohmann::json;
using test::ref;

// A report bound and written as one sheet of the export; the sheet read back.
struct Sheet {
    explicit Sheet(const std::string& syntax, const std::string& file) : bench(syntax) {
        result = bench.adapter.of_output(bench.sheet, 0);
        json sheet = bench.save(file);
        cells = sheet["cells"];
        merges = sheet["merges"];
    }
    json cell(const std::string& r) const { return cells.contains(r) ? cells[r] : json(); }
    json value(const std::string& r) const {
        return cells.contains(r) ? cells[r]["value"] : json();
    }
    json side(const std::string& r, const char* s) const {
        return cells.contains(r) ? cells[r]["border"][s][0] : json();
    }
    test::Bench bench;
    long result = 0;
    json cells, merges;
};

std::string rows_report(const std::string& detail, const std::string& objects,
                        const std::vector<std::string>& values, const std::string& processing = "0",
                        const std::string& extra = "") {
    std::string data;
    for (const std::string& v : values)
        data += "\"" + v + "\",";
    return "release 9;\ndatawindow(units=0 color=16777215 processing=" + processing + " )\n" +
           detail +
           "\ntable(column=(type=char(20) name=v dbname=\"v\" ) )\n"
           "column(band=detail id=1 x=\"9\" y=\"4\" height=\"64\" width=\"400\" name=v )\n" +
           objects + extra + "data(" + data + " )\n";
}

const char kSecondColumn[] =
    "text(band=detail text=\"t\" x=\"420\" y=\"4\" height=\"64\" width=\"300\" name=t_1 "
    "background.mode=\"1\" )\n";

TEST(BandOutputFrame, FillsByBandColour) {
    struct Case {
        const char* colour;
        std::vector<const char*> fills; // row by row, "" for none
    } cases[] = {
        {"0", {"", ""}},
        {"536870912", {"", ""}},
        {"16777215", {"", ""}}, // the report's own colour
        {"255", {"FF0000", "FF0000"}},
        {"16777215~tif(v = 'a', 255, 65280)", {"FF0000", "00FF00"}},
    };
    for (const Case& c : cases) {
        Sheet s(rows_report(std::string("detail(height=72 color=\"") + c.colour + "\" )",
                            kSecondColumn, {"a", "b"}),
                "fill.xlsx");
        for (long row = 0; row < 2; ++row) {
            for (int col : {1, 2}) {
                const json fill = s.cell(ref(row, col))["fill"];
                if (*c.fills[static_cast<size_t>(row)]) {
                    EXPECT_EQ(fill, c.fills[static_cast<size_t>(row)]) << c.colour << ref(row, col);
                } else {
                    EXPECT_TRUE(fill.is_null()) << c.colour << ref(row, col);
                }
            }
        }
    }
}

TEST(BandOutputFrame, LineVisibilityByRow) {
    const std::vector<std::string> values = {"0", "", "abc", "1", "-1", "5"};
    Sheet s(rows_report("detail(height=80 )",
                        "line(band=detail x1=\"9\" y1=\"76\" x2=\"409\" y2=\"76\" pen.style=\"0\" "
                        "pen.width=\"4\" pen.color=\"0\" visible=\"1~tv\" name=l_1 )\n",
                        values),
            "line_visibility.xlsx");
    for (size_t i = 0; i < values.size(); ++i) {
        const bool drawn = i >= 3;
        const json bottom = s.side(ref(static_cast<long>(i)), "bottom");
        // The object under the line is formatted row by row, so the border follows the row.
        EXPECT_EQ(bottom.is_null(), !drawn) << values[i];
    }
}

TEST(BandOutputFrame, SizeOfAnOutputAndCancelling) {
    for (const char* autosize : {"no", "yes"}) {
        // One auto-sized text that is empty in the row.
        test::Bench b(rows_report(
            std::string("detail(height=80 height.autosize=") + autosize + " )", "", {""}));
        for (const auto& o : b.band->inv_objects)
            o->autoheight = true;
        n_fenqar_band& band = *b.band;
        const long rows = band.of_rowcount();
        ASSERT_GE(rows, 1);
        // Nothing written: a fixed band still takes its rows, an auto-sized one none.
        EXPECT_EQ(band.of_output(1, 0), std::string(autosize) == "no" ? rows : 0) << autosize;
        EXPECT_FALSE(band.ib_firstout);
    }
    test::Bench b(rows_report("detail(height=80 )", "", {"a"}));
    b.progress->ib_cancel = true;
    EXPECT_EQ(b.band->of_output(1, 0), -1);
    EXPECT_TRUE(b.band->ib_firstout);
}

TEST(BandOutputFrame, FormatsCapturedOnceWhereTheyCannotChange) {
    const std::string objects =
        "text(band=header text=\"Head\" x=\"9\" y=\"4\" height=\"64\" width=\"400\" name=t_head "
        ")\n"
        "column(band=detail id=1 x=\"420\" y=\"4\" height=\"64\" width=\"300\" name=v_copy "
        "background.mode=\"0\" background.color=\"16777215\" )\n"
        "text(band=detail text=\"z~tif(v = 'c', 'x' + char(13) + 'y', 'z')\" x=\"730\" "
        "y=\"4\" height=\"64\" width=\"300\" name=t_text )\n"
        "compute(band=detail expression=\"v\" x=\"1040\" y=\"4\" height=\"64\" width=\"300\" "
        "name=c_bold font.weight=\"400~tif(v = 'b', 700, 400)\" )\n";
    const std::string syntax =
        "release 9;\ndatawindow(units=0 color=16777215 processing=0 )\n"
        "header(height=72 )\n"
        "detail(height=72 color=\"16777215~tif(mod(getrow(), 2) = 0, "
        "255, 65280)\" )\n"
        "table(column=(type=char(20) name=v dbname=\"v\" ) )\n"
        "column(band=detail id=1 x=\"9\" y=\"4\" height=\"64\" width=\"400\" "
        "name=v )\n" +
        objects + "data(\"a\",\"b\",\"c\",\"d\", )\n";
    Sheet s(syntax, "captured_formats.xlsx");
    std::map<std::string, const n_fenqar_object*> by_name;
    for (const auto& band : s.bench.adapter.of_getbands())
        for (const auto& o : band->inv_objects)
            by_name[o->name] = o.get();
    ASSERT_TRUE(by_name.count("t_head") && by_name.count("v") && by_name.count("c_bold"));
    EXPECT_EQ(by_name["t_head"]->xfindex, -1); // a header never captures
    EXPECT_EQ(by_name["c_bold"]->xfindex, -1); // a font expression varies
    // Transparent on a band whose colour varies: it takes each row's colour.
    EXPECT_EQ(by_name["v"]->xfindex, -1);

    // Row by row (sheet rows 2 to 5): the band's alternating fill on the transparent column,
    // the white column keeps no fill of its own (the report's colour), bold on row "b".
    const char* fills[] = {"00FF00", "FF0000", "00FF00", "FF0000"};
    for (long i = 0; i < 4; ++i) {
        const long row = 1 + i;
        EXPECT_EQ(s.cell(ref(row, 1))["fill"], fills[i]) << row;
        EXPECT_EQ(s.cell(ref(row, 4))["font"]["bold"], i == 1) << row;
    }
    // The text that gains a line break on row "c" wraps there.
    json text = s.value(ref(3, 3));
    ASSERT_TRUE(text.is_string());
    EXPECT_NE(text.get<std::string>().find('\n'), std::string::npos);
    EXPECT_EQ(s.cell(ref(3, 3))["wrap"], true);
}

TEST(BandOutputFrame, StaticFormatsCapturedAfterTheFirstOutput) {
    Sheet s(rows_report("detail(height=72 color=\"255\" )",
                        "column(band=detail id=1 x=\"420\" y=\"4\" height=\"64\" width=\"300\" "
                        "format=\"@\" font.weight=\"700\" name=v_bold )\n",
                        {"a", "b", "c"}),
            "static_formats.xlsx");
    for (const auto& band : s.bench.adapter.of_getbands()) {
        if (band->of_getname() != "detail") continue;
        for (const auto& o : band->inv_objects)
            EXPECT_GE(o->xfindex, 0) << o->name;
    }
    for (long row = 0; row < 3; ++row) {
        EXPECT_EQ(s.value(ref(row, 2)), std::string(1, static_cast<char>('a' + row)));
        EXPECT_EQ(s.cell(ref(row, 2))["font"]["bold"], true) << row;
        EXPECT_EQ(s.cell(ref(row, 2))["fill"], "FF0000") << row;
    }
}

// A, A, B in a sparse column (and a second sparse column after it), in a grid and free-form.
std::string sparse_report(const std::string& processing) {
    return "release 9;\ndatawindow(units=0 color=16777215 processing=" + processing +
           " )\n"
           "detail(height=72 )\n"
           "table(column=(type=char(10) name=a dbname=\"a\" ) column=(type=char(10) name=b "
           "dbname=\"b\" ) column=(type=long name=n dbname=\"n\" ) )\n"
           "column(band=detail id=1 x=\"9\" y=\"4\" height=\"64\" width=\"300\" border=\"0\" "
           "name=a )\n"
           "column(band=detail id=2 x=\"320\" y=\"4\" height=\"64\" width=\"300\" name=b )\n"
           "column(band=detail id=3 x=\"630\" y=\"4\" height=\"64\" width=\"300\" name=n )\n"
           "sparse(names=\"a\tb\tn\")\n"
           "data(\"A\",\"x\",0, \"A\",\"x\",0, \"B\",\"x\",0, \"B\",\"y\",0, )\n";
}

TEST(BandOutputSparse, RepeatsSuppressedInGridAndFreeForm) {
    for (const char* processing : {"1", "0"}) {
        Sheet s(sparse_report(processing), std::string("sparse_") + processing + ".xlsx");
        const bool grid = std::string(processing) == "1";
        // a: A . B .   b: x . x y (a new a writes b again)   n: the first 0 is written, and
        // again whenever a column before it wrote
        const json a[] = {"A", nullptr, "B", nullptr};
        const json b[] = {"x", nullptr, "x", "y"};
        const json n[] = {0.0, nullptr, 0.0, 0.0};
        int header = 0;
        while (header < 3 && s.value(ref(header, 1)) != "A")
            ++header;
        for (long i = 0; i < 4; ++i) {
            const long row = header + i;
            EXPECT_EQ(s.value(ref(row, 1)), a[i]) << processing << " a " << i;
            EXPECT_EQ(s.value(ref(row, 2)), b[i]) << processing << " b " << i;
            EXPECT_EQ(s.value(ref(row, 3)), n[i]) << processing << " n " << i;
        }
        // In a grid a run of repeats reads as one block; free-form keeps its grid lines.
        if (grid) {
            EXPECT_TRUE(s.side(ref(header + 1, 1), "top").is_null());
            EXPECT_TRUE(s.side(ref(header, 1), "bottom").is_null());
            EXPECT_FALSE(s.side(ref(header + 2, 1), "top").is_null() &&
                         s.side(ref(header + 1, 1), "bottom").is_null());
        }
    }
}

} // namespace
} // namespace fenqar
