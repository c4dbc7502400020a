// Graph objects rendered to the clipboard: each type's image carries its series' colours, the
// data follows the rows the graph covers, and the size follows the graph or its control.
#include "host/automation/clipboard.h"
#include "host/datawindow/graph.h"
#include "host/datawindow/report.h"
#include "host/ui/runtime.h"
#include "host/ui/scripted_front.h"
#include "host/ui/window.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <string>

namespace fenqar::host {
namespace {

using automation::GetClipboardImage;

// Wraps one graph declaration in a complete report, so the tests differ in the graph and not in
// the data. The four rows are East/Apple 10, East/Pear 4, West/Apple 6 and West/Plum 12, grouped
// by region: rows 1 and 2 form the first group, rows 3 and 4 the second. Expected values further
// down are worked out from these rows, so a change here means recalculating them.
std::string definition(const std::string& graph, int processing = 0) {
    return "release 10;\n"
           "datawindow(units=0 processing=" +
           std::to_string(processing) +
           " )\n"
           "header(height=0 )\ndetail(height=80 )\nsummary(height=0 )\n"
           "table(column=(type=char(10) name=region dbname=\"region\" )\n"
           " column=(type=char(10) name=product dbname=\"product\" )\n"
           " column=(type=number name=units dbname=\"units\" ) )\n"
           "group(level=1 header.height=0 trailer.height=0 by=(\"region\" ) )\n"
           "text(band=detail text=\"t\" x=\"0\" y=\"0\" width=\"100\" height=\"60\" name=t_1 )\n"
           "graph(" +
           graph +
           " )\n"
           "data(\"East\",\"Apple\",10, \"East\",\"Pear\",4, \"West\",\"Apple\",6, "
           "\"West\",\"Plum\",12, )\n";
}

// Builds the properties of gr_1 with product as category and region as series. Other tests cut
// pieces out of this text by searching for them and replacing a fixed number of characters, so the
// wording and spacing of band, values and series must stay as they are.
std::string graph_of(int type, const std::string& extra = "") {
    return "band=summary x=\"0\" y=\"0\" width=\"1371\" height=\"800\" name=gr_1 graphtype=\"" +
           std::to_string(type) +
           "\" category=\"product\" values=\"sum(units for graph)\" series=\"region\" "
           "title=\"Units\" category.label=\"Product\" values.label=\"Units\" legend=\"2\" "
           "backcolor=\"16777215\" color=\"0\" font.face=\"Arial\" font.height=\"-8\" " +
           extra;
}

// The clipboard's image decoded, with a count of the pixels of one colour (0x00BBGGRR).
struct Decoded {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels; // 0x00RRGGBB
    // Swaps the red and blue bytes before comparing, because the colours given are 0x00BBGGRR and
    // the pixels are 0x00RRGGBB. For example 0xBD814F is looked up as 0x4F81BD. The mask on each
    // pixel drops its top byte, so whatever stands there cannot spoil a match.
    long count(long colour) const {
        uint32_t want = static_cast<uint32_t>(((colour & 0xFF) << 16) | (colour & 0xFF00) |
                                              ((colour >> 16) & 0xFF));
        long n = 0;
        for (uint32_t p : pixels)
            n += (p & 0xFFFFFF) == want;
        return n;
    }
};

// Decodes the PNG from memory back into pixels, so the tests judge what was really copied. With an
// empty clipboard the result is 0 x 0 without pixels, and each count is then 0.
Decoded clipboard_image() {
    Decoded d;
    auto img = GetClipboardImage();
    if (!img) return d;
    struct Reader {
        const std::string* data;
        size_t at = 0;
    } reader{&img->png};
    cairo_surface_t* s = cairo_image_surface_create_from_png_stream(
        [](void* closure, unsigned char* out, unsigned int n) {
            auto* r = static_cast<Reader*>(closure);
            // Cairo asks for the bytes in pieces. A request past the end of the string becomes a
            // read error, so a truncated image fails to decode instead of reading beyond the
            // buffer.
            if (r->at + n > r->data->size()) return CAIRO_STATUS_READ_ERROR;
            std::copy_n(r->data->data() + r->at, n, out);
            r->at += n;
            return CAIRO_STATUS_SUCCESS;
        },
        &reader);
    // When decoding fails, the width and height stay 0, and the comparisons with the clipboard's
    // own size below report it.
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
        d.width = cairo_image_surface_get_width(s);
        d.height = cairo_image_surface_get_height(s);
        int stride = cairo_image_surface_get_stride(s);
        const unsigned char* data = cairo_image_surface_get_data(s);
        // Rows start stride bytes apart, which may be more than width * 4, so each row is
        // addressed through the stride. The copied pixels are packed without that padding.
        for (int y = 0; y < d.height; ++y)
            for (int x = 0; x < d.width; ++x)
                d.pixels.push_back(*reinterpret_cast<const uint32_t*>(data + y * stride + x * 4));
    }
    cairo_surface_destroy(s);
    EXPECT_EQ(d.width, img->width);
    EXPECT_EQ(d.height, img->height);
    return d;
}

// Written as 0x00BBGGRR, like the colours of the definitions; as red, green and blue they are
// 4F81BD, C0504D and 9BBB59.
constexpr long first_series = 0xBD814F, second_series = 0x4D50C0, third_series = 0x59BB9B;

TEST(DatawindowGraph, EveryTypeDrawsItsSeriesInTheirColours) {
    for (int type = 1; type <= 17; ++type) {
        SCOPED_TRACE("graphtype " + std::to_string(type));
        DataStore ds;
        std::string error;
        ASSERT_EQ(ds.create(definition(graph_of(type)), &error), 1) << error;
        // Without this, a type that copies nothing could pass on the image left by the type before
        // it.
        automation::ClearClipboard();
        ASSERT_EQ(ds.clipboard("gr_1"), 1);
        Decoded img = clipboard_image();
        // 1371 x 800 units are 300 x 200 pixels; rendered at twice that.
        EXPECT_EQ(img.width, 600);
        EXPECT_EQ(img.height, 400);
        bool pie = type == 13 || type == 17;
        // Pies colour their categories (Apple, Pear, Plum), the others their series (East,
        // West); a legend entry alone (about 290 pixels) gives fewer than a drawn series.
        long min_pixels = 600;
        EXPECT_GT(img.count(first_series), min_pixels);
        EXPECT_GT(img.count(second_series), min_pixels);
        if (pie) {
            EXPECT_GT(img.count(third_series), min_pixels);
        }
        EXPECT_GT(img.count(0xFFFFFF), 1000); // the back colour
    }
}

// Checks the graph's numbers without drawing it. A graph in the summary or header covers all four
// rows, one in the detail band covers the current row, and one in a group band covers the current
// row's group. With row 3 current, trailer.1 sees West alone: Apple 6, Plum 12.
TEST(DatawindowGraph, DataFollowsTheRowsTheGraphCovers) {
    struct Case {
        const char* band;
        long row; // the current row set before (0: none)
        std::vector<std::string> categories;
        std::vector<double> first_series;
    } cases[] = {
        {"summary", 0, {"Apple", "Pear", "Plum"}, {10, 4, 0}},
        {"header", 3, {"Apple", "Pear", "Plum"}, {10, 4, 0}},
        {"detail", 0, {"Apple"}, {10}},
        {"detail", 4, {"Plum"}, {12}},
        {"trailer.1", 3, {"Apple", "Plum"}, {6, 12}},
        {"header.1", 2, {"Apple", "Pear"}, {10, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.band) + " row " + std::to_string(c.row));
        DataStore ds;
        std::string g = graph_of(7);
        // The 12 is the length of "band=summary".
        g.replace(g.find("band=summary"), 12, std::string("band=") + c.band);
        ASSERT_EQ(ds.create(definition(g)), 1);
        // Row 0 leaves the current row as create set it; the first detail case then expects row 1,
        // Apple 10.
        if (c.row > 0) ds.set_row(c.row);
        auto d = graph_data(ds, *ds.find_object("gr_1"));
        ASSERT_TRUE(d.has_value());
        EXPECT_EQ(d->categories, c.categories);
        ASSERT_FALSE(d->values.empty());
        // Values are indexed by series first, then by category. Over the whole report the first
        // series is East, which sold no Plum, hence the 0 in {10, 4, 0}.
        EXPECT_EQ(d->values[0], c.first_series);
    }
    // Aggregates other than sum, and several value expressions as series.
    DataStore ds;
    std::string g = graph_of(7);
    // The 45 is the length of the values and series properties together with the blank between
    // them. An empty series makes each value expression a series of its own.
    g.replace(g.find("values=\"sum(units for graph)\" series=\"region\""), 45,
              "values=\"count(units for graph),max(units for graph)\" series=\"\"");
    ASSERT_EQ(ds.create(definition(g)), 1);
    auto d = graph_data(ds, *ds.find_object("gr_1"));
    ASSERT_TRUE(d.has_value());
    ASSERT_EQ(d->series.size(), 2u);
    // Both regions now fall together: Apple has two rows, so its count is 2 and its maximum is 10
    // out of 10 and 6.
    EXPECT_EQ(d->values[0], (std::vector<double>{2, 1, 1}));
    EXPECT_EQ(d->values[1], (std::vector<double>{10, 4, 12}));
}

TEST(DatawindowGraph, ClipboardOfAMissingGraphAnswersMinusOne) {
    DataStore ds;
    ASSERT_EQ(ds.create(definition(graph_of(7))), 1);
    automation::ClearClipboard();
    EXPECT_EQ(ds.clipboard("no_such_graph"), -1);
    EXPECT_EQ(ds.clipboard("t_1"), -1); // a text object is no graph
    // Must come before the successful copy below, which fills the clipboard; it shows that a
    // refused request puts nothing there.
    EXPECT_FALSE(GetClipboardImage().has_value());
    EXPECT_EQ(ds.clipboard("GR_1"), 1); // names compare without regard to case
}

TEST(DatawindowGraph, AGraphReportInAControlTakesTheControlsSize) {
    DataWindow dw;
    // Processing 3 makes this a graph-style report, whose graph fills the control; the same
    // definition with processing 0 serves as the counterpart below.
    ASSERT_EQ(dw.create(definition(graph_of(12), 3)), 1);
    EXPECT_EQ(dw.set_redraw(true), 1);
    ASSERT_EQ(dw.resize(686, 400), 1);
    ASSERT_EQ(dw.clipboard("gr_1"), 1);
    auto img = GetClipboardImage();
    ASSERT_TRUE(img.has_value());
    EXPECT_EQ(img->width, 300); // 686 x 400 units: 150 x 100 pixels, twice
    EXPECT_EQ(img->height, 200);
    EXPECT_EQ(img->dpi, 192);
    // Not graph-style: the graph's own size.
    DataWindow tabular;
    ASSERT_EQ(tabular.create(definition(graph_of(12))), 1);
    tabular.resize(686, 400);
    ASSERT_EQ(tabular.clipboard("gr_1"), 1);
    EXPECT_EQ(GetClipboardImage()->width, 600);
}

// The graph road of the picture pass: a control opened on the progress window, sized, built
// from the report's syntax, filled with its rows, drawn, copied and closed.
TEST(DatawindowGraph, AControlOpenedOnAWindowCopiesItsGraph) {
    // The front is shared by the whole process, so the previous one is kept and put back after the
    // window has closed, before any result is checked.
    auto previous = ui::install_front(std::make_unique<ui::ScriptedFront>());
    DataStore source;
    ASSERT_EQ(source.create(definition(graph_of(9), 3)), 1);
    ui::Window window("w_progress");
    window.Width = 1500;
    int copied = 0;
    size_t open_during = 0;
    window.define_event("open", [&](ui::EventArgs&) {
        DataWindow* dw =
            window.OpenUserObject(std::make_unique<DataWindow>(), window.Width - 40, 0);
        EXPECT_NE(dw, nullptr);
        if (dw != nullptr) {
            EXPECT_EQ(dw->resize(600, 300), 1);
            EXPECT_EQ(dw->create(source.describe("DataWindow.Syntax")), 1);
            // The syntax carries no rows, so they are brought over separately, and the answer is
            // the number of rows imported.
            EXPECT_EQ(dw->import_string(source.describe("DataWindow.Data")), 4);
            EXPECT_EQ(dw->set_redraw(true), 1);
            copied = dw->clipboard("gr_1");
            // Counted while the control is still open; after CloseUserObject the window must hold
            // none, which is checked at the end.
            open_during = window.UserObjectCount();
            EXPECT_EQ(window.CloseUserObject(dw), 1);
        }
        ui::Close(window);
        return 0L;
    });
    automation::ClearClipboard();
    EXPECT_EQ(ui::OpenWithParm(window, nullptr), 1);
    ui::install_front(std::move(previous));
    EXPECT_EQ(copied, 1);
    EXPECT_EQ(open_during, 1u);
    EXPECT_EQ(window.UserObjectCount(), 0u);
    auto img = GetClipboardImage();
    ASSERT_TRUE(img.has_value());
    EXPECT_EQ(img->width, 2 * ui::UnitsToPixels(600, ui::ConvertType::XUnitsToPixels));
    EXPECT_EQ(img->height, 2 * ui::UnitsToPixels(300, ui::ConvertType::YUnitsToPixels));
    Decoded d = clipboard_image();
    // This graph is much smaller than the 600 x 400 pixel image of the first test, so fewer pixels
    // are asked for.
    EXPECT_GT(d.count(first_series), 100);
    EXPECT_GT(d.count(second_series), 100);
}

} // namespace
} // namespace fenqar::host
