// The automation client and the "Excel.Application" server, driven as the export drives them,
// on workbooks the workbook library wrote; read back with the test readers.
#include "host/automation/clipboard.h"
#include "host/automation/ole.h"
#include "host/automation/server.h"
#include "host/workbook/fenqar_workbook.h"
#include "tests/support/support.h"

#include <algorithm>
#include <cairo.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <unistd.h>

namespace fenqar::test {
namespace {

namespace fs = std::filesystem;
using host::automation::ClipboardImage;
using host::automation::OleAny;
using host::automation::OLEObject;
using host::automation::OleStatus;
using nlohmann::json;

// A w x h PNG filled with one colour.
std::string png(int w, int h, double r = 0.2, double g = 0.4, double b = 0.8) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, r, g, b);
    cairo_paint(cr);
    cairo_destroy(cr);
    std::string out;
    cairo_surface_write_to_png_stream(
        s,
        [](void* closure, const unsigned char* data, unsigned int n) {
            static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), n);
            return CAIRO_STATUS_SUCCESS;
        },
        &out);
    cairo_surface_destroy(s);
    return out;
}

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A w x h GIF: the top half red, the rest blue; interlaced rows when asked. The codes are
// written without compression (a clear code every 100), as minimal encoders do.
std::string gif(int w, int h, bool interlaced) {
    std::string g = "GIF89a";
    auto u16 = [&](int v) {
        g += static_cast<char>(v & 0xFF);
        g += static_cast<char>(v >> 8);
    };
    u16(w);
    u16(h);
    g += '\xF6'; // a global table of 128 colours
    g += '\0';
    g += '\0';
    std::string table(128 * 3, '\0');
    table[0] = '\xFF';     // 0 red
    table[3 + 2] = '\xFF'; // 1 blue
    g += table;
    g += ',';
    u16(0);
    u16(0);
    u16(w);
    u16(h);
    g += interlaced ? '\x40' : '\0';
    g += '\x07';
    std::vector<int> order;
    if (interlaced) {
        for (int y = 0; y < h; y += 8)
            order.push_back(y);
        for (int y = 4; y < h; y += 8)
            order.push_back(y);
        for (int y = 2; y < h; y += 4)
            order.push_back(y);
        for (int y = 1; y < h; y += 2)
            order.push_back(y);
    } else {
        for (int y = 0; y < h; ++y)
            order.push_back(y);
    }
    std::string codes;
    int n = 0;
    for (int y : order)
        for (int x = 0; x < w; ++x) {
            if (n++ % 100 == 0) codes += '\x80'; // clear
            codes += static_cast<char>(y < h / 2 ? 0 : 1);
        }
    codes += '\x81'; // end
    for (size_t at = 0; at < codes.size(); at += 255) {
        std::string part = codes.substr(at, 255);
        g += static_cast<char>(part.size());
        g += part;
    }
    g += '\0';
    g += ';';
    return g;
}

fs::path write_file(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
}

// A workbook of two sheets with varied widths and heights, written by the workbook library.
fs::path write_book(const fs::path& file, bool ooxml) {
    uint32_t wb = ooxml ? AddWorkBookOOXML() : AddWorkBook();
    uint32_t s1 = AddWorkSheet(wb, "Report");
    uint32_t s2 = AddWorkSheet(wb, "Second");
    SetColumnWidth(s1, 1, 10 * 256);
    SetColumnWidth(s1, 2, 3 * 256);
    SetColumnWidth(s1, 3, 0); // hidden
    SetColumnWidth(s1, 4, 20 * 256 + 100);
    SetRowHeight(s1, 1, 600); // twips: 30 points
    SetRowHeight(s1, 2, 195);
    SetRowHeight(s1, 4, 1000);
    for (int r = 0; r < 6; ++r)
        SetValueString(GetCell(s1, r, 1), "row");
    SetValueString(GetCell(s2, 0, 1), "second");
    EXPECT_EQ(SaveWorkBook(wb, file.c_str()), 1);
    DestroyWorkBook(wb);
    return file;
}

// The widths of the images LibreOffice prints when it converts `file` to PDF, sorted.
std::vector<int> printed_image_widths(const fs::path& file) {
    TempDir dir;
    RunResult lo =
        run({"soffice", "-env:UserInstallation=file://" + (dir / "profile").string(), "--headless",
             "--norestore", "--convert-to", "pdf", "--outdir", dir.path().string(), file.string()});
    EXPECT_EQ(lo.exit_code, 0) << lo.err;
    std::string pdf = slurp(dir / (file.stem().string() + ".pdf"));
    std::vector<int> widths;
    const std::string key = "/Subtype/Image/Width ";
    for (size_t at = pdf.find(key); at != std::string::npos; at = pdf.find(key, at + 1))
        widths.push_back(std::atoi(pdf.c_str() + at + key.size()));
    std::sort(widths.begin(), widths.end());
    return widths;
}

double num(const OleAny& v) {
    EXPECT_TRUE(v.ok()) << v.error();
    return v.number().value_or(-1);
}

TEST(AutomationClient, ConnectAnswersTheRuntimeCodes) {
    struct Case {
        const char* name;
        const char* switched_off;
        int code;
    } cases[] = {
        {"Excel.Application", nullptr, 0}, {"excel.application", nullptr, 0},
        {"Word.Application", nullptr, -2}, {"", nullptr, -1},
        {"Excel.Application", "1", -3},    {"Excel.Application", "0", 0},
    };
    for (const Case& c : cases) {
        ScopedEnv off("FENQAR_NO_SPREADSHEET_APP", c.switched_off);
        OLEObject ole;
        EXPECT_EQ(ole.ConnectToNewObject(c.name), c.code) << c.name;
        EXPECT_EQ(ole.connected(), c.code == 0);
        EXPECT_EQ(ole.DisconnectObject(), c.code == 0 ? 0 : -1);
    }
}

TEST(AutomationClient, FaultsAreStatusesTheCallerSees) {
    OLEObject none;
    EXPECT_EQ(none.get("workbooks").status(), OleStatus::not_connected);

    OLEObject ole;
    ASSERT_EQ(ole.ConnectToNewObject("Excel.Application"), 0);
    // Names compare without regard to case; "application" is the application itself.
    EXPECT_TRUE(ole.get("Application").get("APPLICATION").get("Workbooks").ok());
    // No workbook open: a connection is still accepted, the active sheet is empty.
    EXPECT_TRUE(ole.get("activesheet").is_empty());
    OleAny chained = ole.get("activesheet").call("cells", {1, 1}).call("select");
    EXPECT_FALSE(chained.ok());

    OleAny missing = ole.get("workbooks").call("frobnicate");
    EXPECT_EQ(missing.status(), OleStatus::unknown_member);
    EXPECT_NE(missing.error().find("frobnicate"), std::string::npos);
    // The first fault of a chain is the one reported.
    EXPECT_EQ(ole.get("nosuch").get("workbooks").call("open", {"/x"}).status(),
              OleStatus::unknown_member);
    EXPECT_EQ(ole.set("nosuch", 1).status(), OleStatus::unknown_member);
    EXPECT_EQ(ole.get("workbooks").call("open").status(), OleStatus::bad_arguments);

    TempDir dir;
    OleAny books = ole.get("workbooks");
    EXPECT_EQ(books.call("open", {(dir / "absent.xlsx").string()}).status(), OleStatus::failed);
    EXPECT_EQ(books.call("open", {"relative.xlsx"}).status(), OleStatus::failed);
    fs::path text = write_file(dir / "text.xlsx", "no workbook here");
    EXPECT_EQ(books.call("open", {text.string()}).status(), OleStatus::failed);
    EXPECT_EQ(num(books.get("count")), 0);

    // quit ends the server: its objects are gone, the client stays connected to nothing.
    OleAny app = ole.get("application");
    EXPECT_TRUE(app.call("quit").ok());
    EXPECT_EQ(app.get("workbooks").status(), OleStatus::object_gone);
    EXPECT_EQ(books.call("count").status(), OleStatus::object_gone);
}

TEST(SpreadsheetServer, PlacesPicturesAndAPastedImageInAnXlsx) {
    TempDir dir;
    fs::path file = write_book(written_path("pictures.xlsx"), true);
    fs::path picture = write_file(dir / "logo.png", png(40, 20));
    OLEObject ole;
    ASSERT_EQ(ole.ConnectToNewObject("Excel.Application"), 0);
    ASSERT_TRUE(ole.get("workbooks").call("open", {file.string()}).ok());

    OLEObject sheet;
    ASSERT_EQ(sheet.SetAutomationPointer(
                  ole.get("application").get("activeworkbook").get("worksheets").call("item", {1})),
              0);
    // As the export places a picture: select the cell, insert, size through the selection.
    ASSERT_TRUE(sheet.call("cells", {3, 2}).call("select").ok());
    OleAny pic = sheet.get("pictures").call("insert", {picture.string()});
    ASSERT_TRUE(pic.ok()) << pic.error();
    // Inserted at the active cell, at the image's natural size (96 dpi).
    EXPECT_DOUBLE_EQ(num(pic.get("left")), num(sheet.call("cells", {3, 2}).get("left")));
    EXPECT_DOUBLE_EQ(num(pic.get("width")), 30);
    EXPECT_DOUBLE_EQ(num(pic.get("height")), 15);
    ASSERT_TRUE(pic.call("select").ok());
    OleAny shape = ole.get("application").get("selection").get("shaperange");
    ASSERT_TRUE(shape.set("lockaspectratio", false).ok());
    double left = num(sheet.call("cells", {3, 2}).get("left"));
    double top = num(sheet.call("cells", {3, 2}).get("top"));
    EXPECT_TRUE(shape.set("left", left + 4).ok());
    EXPECT_TRUE(shape.set("top", top + 3).ok());
    EXPECT_TRUE(shape.set("width", 120).ok());
    EXPECT_TRUE(shape.set("height", 45).ok());

    // A graph: pasted from the clipboard at the active cell, and selected.
    host::automation::SetClipboardImage(ClipboardImage{png(200, 100), 200, 100, 192});
    ASSERT_TRUE(sheet.call("cells", {5, 4}).call("select").ok());
    ASSERT_TRUE(ole.get("application").get("activesheet").call("paste").ok());
    OleAny pasted = ole.get("application").get("selection").get("shaperange");
    EXPECT_DOUBLE_EQ(num(pasted.get("width")), 75); // 200 pixels rendered at 192 dpi
    ASSERT_TRUE(pasted.set("lockaspectratio", false).ok());
    ASSERT_TRUE(pasted.set("left", -10).ok()); // below 0 is placed at 0
    ASSERT_TRUE(pasted.set("top", num(sheet.call("cells", {5, 4}).get("top"))).ok());
    ASSERT_TRUE(pasted.set("width", 150).ok());
    ASSERT_TRUE(pasted.set("height", 60).ok());

    ASSERT_TRUE(sheet.call("cells", {1, 1}).call("select").ok());
    OleAny saved = ole.get("activeworkbook").call("save");
    ASSERT_TRUE(saved.ok()) << saved.error();
    EXPECT_TRUE(ole.get("workbooks").call("close").ok());
    EXPECT_TRUE(ole.get("application").call("quit").ok());

    json wb = read_workbook(file);
    ASSERT_EQ(wb["sheets"].size(), 2u);
    const json& pics = wb["sheets"][0]["pictures"];
    ASSERT_EQ(pics.size(), 2u) << wb.dump();
    EXPECT_EQ(pics[0]["cell"], "B3");
    EXPECT_EQ(pics[0]["offset"], json::array({4.0, 3.0}));
    EXPECT_EQ(pics[0]["size"], json::array({120.0, 45.0}));
    EXPECT_EQ(pics[0]["image"], json::array({40, 20}));
    EXPECT_EQ(pics[1]["cell"], "A5"); // moved to the sheet's left edge
    EXPECT_EQ(pics[1]["offset"], json::array({0.0, 0.0}));
    EXPECT_EQ(pics[1]["size"], json::array({150.0, 60.0}));
    EXPECT_EQ(pics[1]["image"], json::array({200, 100}));
    EXPECT_EQ(wb["sheets"][0]["active_cell"], "A1");
    EXPECT_EQ(wb["sheets"][1]["pictures"].size(), 0u);
    EXPECT_EQ(wb["sheets"][0]["cells"]["A1"]["value"], "row"); // the data stays
    // LibreOffice prints both pictures.
    EXPECT_EQ(printed_image_widths(file), (std::vector<int>{40, 200}));
}

TEST(SpreadsheetServer, AnXlsStaysAnXlsWithItsPicturesAsDrawingRecords) {
    TempDir dir;
    fs::path file = write_book(written_path("pictures.xls"), false);
    fs::path picture = write_file(dir / "logo.png", png(40, 20));
    OLEObject ole;
    ASSERT_EQ(ole.ConnectToNewObject("Excel.Application"), 0);
    OleAny opened = ole.get("workbooks").call("open", {file.string()});
    ASSERT_TRUE(opened.ok()) << opened.error();
    OleAny sheet = ole.get("activeworkbook").get("worksheets").call("item", {1});
    // Column B is 3 characters wide and row 4 is 50 points high: 66 whole pixels.
    double b_left = num(sheet.call("cells", {1, 2}).get("left"));
    double c_width = num(sheet.call("cells", {1, 3}).get("width"));
    EXPECT_EQ(c_width, 0); // hidden
    EXPECT_DOUBLE_EQ(num(sheet.call("cells", {5, 1}).get("top")),
                     num(sheet.call("cells", {4, 1}).get("top")) + 49.5);
    EXPECT_DOUBLE_EQ(num(sheet.call("cells", {1, 4}).get("left")),
                     b_left + num(sheet.call("cells", {1, 2}).get("width")));

    ASSERT_TRUE(sheet.call("cells", {3, 2}).call("select").ok());
    OleAny pic = sheet.get("pictures").call("insert", {picture.string()});
    ASSERT_TRUE(pic.ok()) << pic.error();
    ASSERT_TRUE(pic.call("select").ok());
    OleAny shape = ole.get("selection").get("shaperange");
    ASSERT_TRUE(shape.set("lockaspectratio", false).ok());
    ASSERT_TRUE(shape.set("top", num(sheet.call("cells", {4, 1}).get("top")) + 25).ok());
    ASSERT_TRUE(shape.set("width", 60).ok());
    EXPECT_DOUBLE_EQ(num(shape.get("height")), 15); // the aspect is no longer kept
    host::automation::SetClipboardImage(ClipboardImage{png(64, 32, 0.9, 0.1, 0.1), 64, 32, 192});
    ASSERT_TRUE(sheet.call("cells", {6, 4}).call("select").ok());
    // The picture store of an .xls holds no GIF: it goes in as PNG.
    fs::path animated = write_file(dir / "old.gif", gif(30, 10, false));
    ASSERT_TRUE(sheet.get("pictures").call("insert", {animated.string()}).ok());
    ASSERT_TRUE(ole.get("activesheet").call("paste").ok());
    ASSERT_TRUE(sheet.call("cells", {1, 1}).call("select").ok());
    OleAny saved = ole.get("activeworkbook").call("save");
    ASSERT_TRUE(saved.ok()) << saved.error();
    // A second save starts again from the file as opened: no picture twice.
    ASSERT_TRUE(ole.get("activeworkbook").call("save").ok());
    ole.DisconnectObject();
    // Opened again, the file keeps its pictures through a save; more cannot be added to it.
    {
        OLEObject again;
        ASSERT_EQ(again.ConnectToNewObject("Excel.Application"), 0);
        ASSERT_TRUE(again.get("workbooks").call("open", {file.string()}).ok());
        EXPECT_TRUE(again.get("activeworkbook").call("save").ok());
        ASSERT_TRUE(
            again.get("activesheet").get("pictures").call("insert", {picture.string()}).ok());
        EXPECT_EQ(again.get("activeworkbook").call("save").status(), OleStatus::failed);
    }

    json wb = read_workbook(file);
    ASSERT_EQ(wb["sheets"].size(), 2u) << wb.dump();
    EXPECT_EQ(wb["sheets"][0]["cells"]["A1"]["value"], "row");
    EXPECT_EQ(wb["sheets"][1]["cells"]["A1"]["value"], "second");
    const json& pics = wb["sheets"][0]["pictures"];
    ASSERT_EQ(pics.size(), 3u) << wb.dump();
    EXPECT_EQ(pics[0]["cell"], "B4");
    EXPECT_EQ(pics[0]["anchor"][1], 129); // 25 points of the row's 49.5
    EXPECT_EQ(pics[0]["image"], json::array({40, 20}));
    EXPECT_EQ(pics[0]["format"], "png");
    EXPECT_EQ(pics[1]["cell"], "D6");
    EXPECT_EQ(pics[1]["image"], json::array({30, 10}));
    EXPECT_EQ(pics[1]["format"], "png");
    EXPECT_EQ(pics[2]["cell"], "D6");
    EXPECT_EQ(pics[2]["anchor"], json::array({0, 0}));
    EXPECT_EQ(pics[2]["image"], json::array({64, 32}));
    EXPECT_EQ(wb["sheets"][0]["active_cell"], "A1");
    EXPECT_EQ(wb["active_sheet"], 0);
    // The GIF, stored with its alpha, prints with a mask of its own size.
    EXPECT_EQ(printed_image_widths(file), (std::vector<int>{30, 30, 40, 64}));
}

// LibreOffice, given pictures anchored at cells, writes their absolute positions when it saves
// the file again: those are its own cell positions, to compare with the server's.
// A picture in a detail band is placed once per row: one stored image serves them all, and the
// shape ids of an .xls go on past their first cluster of 1024.
TEST(SpreadsheetServer, ThePicturesOfEveryRowShareOneStoredImage) {
    TempDir dir;
    fs::path picture = write_file(dir / "logo.png", png(16, 16));
    for (bool ooxml : {true, false}) {
        SCOPED_TRACE(ooxml ? "xlsx" : "xls");
        fs::path file = write_book(written_path(ooxml ? "rows.xlsx" : "rows.xls"), ooxml);
        OLEObject ole;
        ASSERT_EQ(ole.ConnectToNewObject("Excel.Application"), 0);
        ASSERT_TRUE(ole.get("workbooks").call("open", {file.string()}).ok());
        OleAny sheet = ole.get("activesheet");
        constexpr int rows = 1100;
        for (int r = 1; r <= rows; ++r) {
            ASSERT_TRUE(sheet.call("cells", {r, 5}).call("select").ok());
            ASSERT_TRUE(sheet.get("pictures").call("insert", {picture.string()}).ok());
        }
        ASSERT_TRUE(ole.get("activeworkbook").call("save").ok());
        ole.DisconnectObject();
        json wb = read_workbook(file);
        const json& pics = wb["sheets"][0]["pictures"];
        ASSERT_EQ(pics.size(), static_cast<size_t>(rows));
        EXPECT_EQ(pics[0]["cell"], "E1");
        EXPECT_EQ(pics[rows - 1]["cell"], "E1100");
        EXPECT_EQ(pics[rows - 1]["image"], json::array({16, 16}));
        if (ooxml) {
            std::string media = python(R"py(
import sys, zipfile
print(sum(n.startswith("xl/media/") for n in zipfile.ZipFile(sys.argv[1]).namelist()))
)py",
                                       {file.string()});
            EXPECT_EQ(media, "1\n");
        } else {
            EXPECT_LT(fs::file_size(file), 200000u); // one image, not 1100
        }
    }
}

// A save that fails leaves the file as the export saved it, and says so.
TEST(SpreadsheetServer, AFailedSaveLeavesTheFileAsItWas) {
    TempDir dir;
    // A GIF whose header reads but whose image does not: .xls can only store it decoded.
    std::string broken = gif(30, 10, false);
    broken.resize(broken.size() / 2);
    fs::path picture = write_file(dir / "broken.gif", broken);
    fs::path file = write_book(dir / "book.xls", false);
    const std::string before = slurp(file);
    OLEObject ole;
    ASSERT_EQ(ole.ConnectToNewObject("Excel.Application"), 0);
    ASSERT_TRUE(ole.get("workbooks").call("open", {file.string()}).ok());
    ASSERT_TRUE(ole.get("activesheet").get("pictures").call("insert", {picture.string()}).ok());
    OleAny saved = ole.get("activeworkbook").call("save");
    EXPECT_EQ(saved.status(), OleStatus::failed);
    EXPECT_NE(saved.error().find("GIF"), std::string::npos) << saved.error();
    EXPECT_EQ(slurp(file), before);

    // The target turned into a folder: the rename fails and no temporary file stays behind.
    fs::path xlsx = write_book(dir / "book.xlsx", true);
    ASSERT_TRUE(ole.get("workbooks").call("open", {xlsx.string()}).ok());
    fs::remove(xlsx);
    fs::create_directory(xlsx);
    EXPECT_EQ(ole.get("activeworkbook").call("save").status(), OleStatus::failed);
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(dir.path()))
        left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"book.xls", "book.xlsx", "broken.gif"}));
}

TEST(SpreadsheetServer, GifPicturesDecodeForTheXlsStore) {
    for (bool interlaced : {false, true}) {
        std::string png_data;
        ASSERT_TRUE(host::automation::detail::gif_to_png(gif(30, 10, interlaced), png_data));
        struct Reader {
            const std::string* data;
            size_t at = 0;
        } reader{&png_data};
        cairo_surface_t* s = cairo_image_surface_create_from_png_stream(
            [](void* closure, unsigned char* out, unsigned int n) {
                auto* r = static_cast<Reader*>(closure);
                if (r->at + n > r->data->size()) return CAIRO_STATUS_READ_ERROR;
                std::copy_n(r->data->data() + r->at, n, out);
                r->at += n;
                return CAIRO_STATUS_SUCCESS;
            },
            &reader);
        ASSERT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS);
        EXPECT_EQ(cairo_image_surface_get_width(s), 30);
        EXPECT_EQ(cairo_image_surface_get_height(s), 10);
        const unsigned char* px = cairo_image_surface_get_data(s);
        int stride = cairo_image_surface_get_stride(s);
        for (int y = 0; y < 10; ++y)
            for (int x : {0, 29}) {
                uint32_t p = *reinterpret_cast<const uint32_t*>(px + y * stride + x * 4);
                EXPECT_EQ(p, y < 5 ? 0xFFFF0000u : 0xFF0000FFu)
                    << interlaced << " " << x << "," << y;
            }
        cairo_surface_destroy(s);
    }
    std::string ignored;
    EXPECT_FALSE(host::automation::detail::gif_to_png("GIF89a\x01", ignored));
}

TEST(SpreadsheetServer, CellPositionsAreLibreOfficesOwn) {
    TempDir dir;
    fs::path file = dir / "positions.xlsx";
    SetDefFontName("Arial");
    SetDefFontSize(10);
    uint32_t wb = AddWorkBookOOXML();
    SetDefFontName("");
    SetDefFontSize(0);
    uint32_t s = AddWorkSheet(wb, "Grid");
    const uint16_t widths[] = {10 * 256, 3 * 256, 0, 20 * 256 + 100, 256, 0, 40 * 256, 0, 7 * 256};
    for (int c = 0; c < 9; ++c)
        if (widths[c] != 0) SetColumnWidth(s, c + 1, widths[c]);
    const uint16_t heights[] = {600, 195, 0, 1000, 0, 0, 400, 2000, 0, 250};
    for (int r = 0; r < 10; ++r)
        if (heights[r] != 0) SetRowHeight(s, r + 1, heights[r]);
    SetValueString(GetCell(s, 0, 1), "x");
    ASSERT_EQ(SaveWorkBook(wb, file.c_str()), 1);
    DestroyWorkBook(wb);

    fs::path picture = write_file(dir / "dot.png", png(8, 8));
    const int cells[][2] = {{1, 1}, {2, 2}, {3, 3},  {5, 4},  {8, 5},
                            {9, 6}, {4, 7}, {12, 8}, {11, 10}};
    std::vector<std::pair<double, double>> ours;
    {
        OLEObject ole;
        ASSERT_EQ(ole.ConnectToNewObject("Excel.Application"), 0);
        ASSERT_TRUE(ole.get("workbooks").call("open", {file.string()}).ok());
        OleAny sheet = ole.get("activesheet");
        for (const auto& [r, c] : cells) {
            OleAny cell = sheet.call("cells", {r, c});
            ASSERT_TRUE(cell.call("select").ok());
            ASSERT_TRUE(sheet.get("pictures").call("insert", {picture.string()}).ok());
            ours.emplace_back(num(cell.get("left")), num(cell.get("top")));
        }
        ASSERT_TRUE(ole.get("activeworkbook").call("save").ok());
    }
    fs::path out = dir / "lo";
    RunResult lo =
        run({"soffice", "-env:UserInstallation=file://" + (dir / "profile").string(), "--headless",
             "--norestore", "--convert-to", "xlsx", "--outdir", out.string(), file.string()});
    ASSERT_EQ(lo.exit_code, 0) << lo.err;
    std::string positions = python(R"py(
import re, sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
xml = z.read("xl/drawings/drawing1.xml").decode()
for x, y in re.findall(r'<a:off x="(\d+)" y="(\d+)"', xml):
    print(int(x) / 12700.0, int(y) / 12700.0)
)py",
                                   {(out / "positions.xlsx").string()});
    std::istringstream in(positions);
    for (const auto& [left, top] : ours) {
        double x = -1, y = -1;
        in >> x >> y;
        // LibreOffice keeps positions in twips and 1/100 mm: within a point of ours.
        EXPECT_NEAR(x, left, 1.0) << positions;
        EXPECT_NEAR(y, top, 1.0) << positions;
    }
}

TEST(SpreadsheetServer, VisibleHandsTheFileToTheDesktopsOpenerWithoutAShell) {
    TempDir dir;
    fs::path file = write_book(dir / "shown; touch injected.xlsx", true);
    fs::path record = dir / "record.txt";
    fs::path recorder =
        write_file(dir / "opener", "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + record.string() +
                                       ".tmp\"\nmv \"" + record.string() + ".tmp\" \"" +
                                       record.string() + "\"\n");
    fs::permissions(recorder, fs::perms::owner_all);
    ScopedEnv opener("FENQAR_DESKTOP_OPENER", recorder.c_str());
    {
        OLEObject ole;
        ASSERT_EQ(ole.ConnectToNewObject("Excel.Application"), 0);
        ASSERT_TRUE(ole.get("workbooks").call("open", {file.string()}).ok());
        ASSERT_TRUE(ole.get("activewindow").set("windowstate", -4137).ok());
        EXPECT_EQ(num(ole.get("activewindow").get("windowstate")), -4137);
        EXPECT_EQ(ole.get("activewindow").set("windowstate", 7).status(), OleStatus::bad_arguments);
        ASSERT_TRUE(ole.set("visible", true).ok());
        EXPECT_EQ(ole.DisconnectObject(), 0);
    }
    for (int i = 0; i < 200 && !fs::exists(record); ++i)
        usleep(20000);
    EXPECT_EQ(slurp(record), file.string() + "\n"); // one argument, as it stands
    EXPECT_FALSE(fs::exists(dir / "injected.xlsx"));
    EXPECT_FALSE(fs::exists("injected.xlsx"));

    // Without an opener nothing is run, and the request still succeeds.
    fs::remove(record);
    ScopedEnv none("FENQAR_DESKTOP_OPENER", "");
    OLEObject ole;
    ASSERT_EQ(ole.ConnectToNewObject("Excel.Application"), 0);
    ASSERT_TRUE(ole.get("workbooks").call("open", {file.string()}).ok());
    EXPECT_TRUE(ole.set("visible", true).ok());
    usleep(100000);
    EXPECT_FALSE(fs::exists(record));
}

TEST(SpreadsheetServer, StateFollowsTheApplication) {
    fs::path file = write_book(written_path("state.xlsx"), true);
    TempDir dir;
    fs::path text = write_file(dir / "notes.png", "plain text, no picture");
    OLEObject ole;
    ASSERT_EQ(ole.ConnectToNewObject("Excel.Application"), 0);
    OleAny book = ole.get("workbooks").call("open", {file.string()});
    ASSERT_TRUE(book.ok()) << book.error();
    EXPECT_EQ(*ole.get("activesheet").get("name").text(), "Report");
    OleAny second = ole.get("activeworkbook").get("worksheets").call("item", {2});
    // Selecting on a sheet that is not the active one is an error, as in the application.
    EXPECT_EQ(second.call("cells", {1, 1}).call("select").status(), OleStatus::failed);
    EXPECT_EQ(ole.get("activeworkbook").get("worksheets").call("item", {3}).status(),
              OleStatus::failed);
    EXPECT_EQ(second.call("cells", {0, 1}).status(), OleStatus::bad_arguments);
    // A file that is no picture is refused by insert; nothing is placed.
    OleAny sheet = ole.get("activesheet");
    EXPECT_EQ(sheet.get("pictures").call("insert", {text.string()}).status(), OleStatus::failed);
    EXPECT_EQ(sheet.get("pictures").call("insert", {(dir / "absent.png").string()}).status(),
              OleStatus::failed);
    EXPECT_EQ(num(sheet.get("pictures").get("count")), 0);
    // The second sheet becomes active and keeps its active cell through the save.
    ASSERT_TRUE(second.call("activate").ok());
    ASSERT_TRUE(second.call("cells", {4, 3}).call("select").ok());
    EXPECT_EQ(*ole.get("selection").get("address").text(), "C4");
    ASSERT_TRUE(ole.get("activeworkbook").call("save").ok());
    json wb = read_workbook(file);
    EXPECT_EQ(wb["active_sheet"], 1);
    EXPECT_EQ(wb["sheets"][1]["active_cell"], "C4");
    EXPECT_EQ(wb["sheets"][0]["pictures"].size(), 0u);
    // The last connection released, the server ends: objects kept from it are gone.
    ole.DisconnectObject();
    EXPECT_EQ(sheet.get("name").status(), OleStatus::object_gone);
}

} // namespace
} // namespace fenqar::test
