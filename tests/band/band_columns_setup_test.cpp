// Bands bound through the report adapter on small definitions: colours, heights, group names,
// extents and the object list; and the band's pictures and graphs queued in its layout.
#include "host/ui/scripted_front.h"
#include "tests/report/structure_support.h"

#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace fenqar {
namespace {

namespace fs = std::filesystem;

// Processing and detail are pasted as they stand between their brackets, and objects and data
// follow the table, so both bring their own line ends. The table fixes the numbering other
// definitions rely on: id is column 1 and pic is column 2.
std::string report(const std::string& processing, const std::string& detail,
                   const std::string& objects = "", const std::string& data = "") {
    return "release 9;\n"
           "datawindow(units=0 processing=" +
           processing +
           " )\n"
           "header(height=80 )\n"
           "detail(" +
           detail +
           " )\n"
           "summary(height=0 )\n"
           "table(column=(type=long name=id dbname=\"id\" )\n"
           " column=(type=char(40) name=pic dbname=\"pic\" ) )\n" +
           objects + data;
}

// One definition and what binding must make of it. With write_colours false, neither the colour
// nor the expression in detail may come through: the band then reports 536870912, the same as when
// no colour is given.
struct Colour {
    const char* what;
    const char* detail;
    bool write_colours;
    // Here -1 is a marker, not a colour: it stands for whatever the helper returns for 67108864 at
    // run time, so the table holds no value that depends on the system.
    long bkcolor;
    const char* expression; // the normalised expression, "" when none
};

TEST(BandSetup, BackgroundColour) {
    const Colour cases[] = {
        {"fixed", "height=80 color=\"16777215\"", true, 16777215, ""},
        {"system colour", "height=80 color=\"67108864\"", true, -1, ""},
        {"with an expression",
         "height=80 color=\"536870912~tif(mod(getrow(),2)=0, rgb(240,240,240), 536870912)\"", true,
         536870912, "if(mod(getrow(),2)=0, rgb(240,240,240), 536870912)"},
        {"none given", "height=80", true, 536870912, ""},
        {"colours off", "height=80 color=\"255~tif(id > 1, 0, 255)\"", false, 536870912, ""},
    };
    for (const Colour& c : cases) {
        auto syntax = report("0", c.detail,
                             "column(band=detail id=1 x=\"10\" y=\"4\" "
                             "height=\"64\" width=\"200\" name=id )\n");
        // Bound by hand instead of through test::Model, because ib_writebkcolor has to be set on
        // the progress object before of_setrequestor binds the bands and reads their colours.
        host::DataStore ds;
        ASSERT_EQ(ds.create(syntax), 1) << c.what;
        auto progress = std::make_unique<n_fenqar_progress>();
        progress->ib_writebkcolor = c.write_colours;
        n_fenqar_helper api;
        n_fenqar_requestor adapter;
        adapter.of_setwinapi(&api);
        ASSERT_EQ(adapter.of_setrequestor(&ds, progress), 1);
        n_fenqar_band* detail = adapter.of_getband("detail");
        const long expected = c.bkcolor == -1 ? api.of_getcolor(67108864) : c.bkcolor;
        EXPECT_EQ(detail->of_getbkcolor(), expected) << c.what;
        EXPECT_NE(detail->of_getbkcolor(), 67108864) << c.what; // never a raw system code
        EXPECT_EQ(detail->is_bkcolorexp, c.expression) << c.what;
        // Counts by text how often the band's expression stands in the adapter's list. Where the
        // band has none, the text compared is empty, so the expected 0 also shows that no empty
        // expression was registered.
        size_t registered = 0;
        for (const auto& e : adapter.of_getexpressions())
            if (e->expression == detail->is_bkcolorexp) ++registered;
        EXPECT_EQ(registered, c.expression[0] ? 1u : 0u) << c.what;
    }
}

// Calls of_setbkcolor directly on a second band bound to the same adapter. The number argument
// gives the colour, so the first call yields 255 although its text has 0 before the ~t; the part
// after ~t is the expression.
TEST(BandSetup, TaggedColourResolvedAndRegisteredOnce) {
    test::Model m(report("0", "height=80"));
    n_fenqar_band band;
    band.of_setrequestor(&m.adapter, "detail");
    band.of_setbkcolor(255, "0~tif(id > 1, 255, 0)");
    EXPECT_EQ(band.of_getbkcolor(), 255);
    // These two texts differ in their outer blanks alone. After trimming they are the same
    // expression, so the second call must find it in the adapter's list and not add it again,
    // which leaves one entry.
    band.of_setbkcolor(67108864, "  if(id > 1, 65280, 0) ");
    band.of_setbkcolor(67108864, "if(id > 1, 65280, 0)");
    EXPECT_EQ(band.of_getbkcolor(), m.api.of_getcolor(67108864)); // the later call wins
    EXPECT_NE(band.of_getbkcolor(), 67108864);
    EXPECT_EQ(band.is_bkcolorexp, "if(id > 1, 65280, 0)");
    size_t registered = 0;
    for (const auto& e : m.adapter.of_getexpressions())
        if (e->expression == "if(id > 1, 65280, 0)") ++registered;
    EXPECT_EQ(registered, 1u);
}

// The comparison is exact, letter case included: "Yes" counts as no, just like a missing
// attribute. The height of 84 is read the same way in each case.
TEST(BandSetup, HeightAutoSizeOnlyOnExactlyYes) {
    struct Case {
        const char* detail;
        bool autoheight;
    } cases[] = {{"height=84 height.autosize=yes", true},
                 {"height=84 height.autosize=no", false},
                 {"height=84 height.autosize=Yes", false},
                 {"height=84", false}};
    for (const Case& c : cases) {
        test::Model m(report("0", c.detail));
        n_fenqar_band band;
        band.of_setrequestor(&m.adapter, "detail");
        EXPECT_EQ(band.ib_autoheight, c.autoheight) << c.detail;
        EXPECT_EQ(band.of_getbandheight(), 84) << c.detail;
        EXPECT_EQ(band.of_getrequestor(), &m.adapter);
        // Binding hands the band the adapter's own layout and helper, compared here by address.
        // Later tests replace inv_layout after of_setrequestor for this reason: set earlier, it
        // would be overwritten.
        EXPECT_EQ(band.inv_layout, m.adapter.of_getlayout());
        EXPECT_EQ(band.inv_api, &m.api);
        EXPECT_EQ(band.of_rowcount(), 0); // no row table yet
    }
}

// A dot in the name is what marks a group band; the bracketed header[1] and header[2] are plain
// ones. The definition has just header, detail and summary, so binding must also accept names it
// does not hold, such as trailer.2.
TEST(BandSetup, GroupBandsByName) {
    test::Model m(report("0", "height=80"));
    for (const char* name : {"header.1", "trailer.2", "header", "header[1]", "header[2]", "detail",
                             "summary", "footer"}) {
        n_fenqar_band band;
        band.of_setrequestor(&m.adapter, name);
        EXPECT_EQ(band.of_getname(), name);
        EXPECT_EQ(band.ib_isgroupband, std::string(name).find('.') != std::string::npos) << name;
    }
}

TEST(BandSetup, AddedObjectsWidenTheExtentsOfFreeFormReports) {
    for (const char* processing : {"0", "1", "4"}) {
        test::Model m(report(processing, "height=80"));
        n_fenqar_layout layout;
        n_fenqar_band band;
        band.of_setrequestor(&m.adapter, "header");
        // A layout of the test's own keeps its extents free of whatever the report's binding
        // registered, so they start at 30000 and 0.
        band.inv_layout = &layout;
        auto object = [](const char* name, long x1, long x2, bool picture, bool graph) {
            auto o = std::make_unique<n_fenqar_object>();
            o->name = name, o->objtype = "text", o->x1 = x1, o->x2 = x2, o->width = x2 - x1;
            o->ispicture = picture, o->isgraph = graph;
            return o;
        };
        // A null object is ignored: nothing is appended and nothing is read through it.
        band.of_addobject(nullptr);
        EXPECT_TRUE(band.inv_objects.empty());
        band.of_addobject(object("first", 120, 900, false, false));
        band.of_addobject(object("Second", 120, 900, true, true));
        // Lies inside the first two, so the extents stay at the smallest x1, 120, and the largest
        // x2, 900. As a picture it brings the count to 2, after "Second".
        band.of_addobject(object("third", 400, 600, true, false));
        const bool freeform = processing[0] == '0';
        // The first extent starts high and the last at 0 so that any ordinary object narrows or
        // widens them. In grid (1) and crosstab (4) reports added objects leave both at these
        // starting values.
        EXPECT_EQ(layout.il_first_x1, freeform ? 120 : 30000) << processing;
        EXPECT_EQ(layout.il_last_x2, freeform ? 900 : 0) << processing;
        EXPECT_EQ(band.ii_pictureobjcount, 2); // a picture that is also a graph counts once
        EXPECT_TRUE(band.of_existsobject("Second"));
        EXPECT_FALSE(band.of_existsobject("second")); // exact, letter case included
        EXPECT_FALSE(band.ib_hasnestreport);          // the report holds no nested reports
    }
}

// The flag needs two things: an adapter whose report is nested, and an added object that carries a
// report. The previous test covers the adapter without nested reports.
TEST(BandSetup, NestedReportFlagInReportsThatHoldThem) {
    test::Model m(test::example("d_department_nested.srd"));
    ASSERT_TRUE(m.adapter.of_isnested());
    n_fenqar_layout layout;
    n_fenqar_band band;
    band.of_setrequestor(&m.adapter, "detail");
    band.inv_layout = &layout;
    auto object = [](bool nested) {
        auto o = std::make_unique<n_fenqar_object>();
        o->objtype = nested ? "report" : "text";
        // An unbound requestor is enough here, since adding the object does not need the nested
        // report's data.
        if (nested) o->inv_report = std::make_unique<n_fenqar_requestor>();
        return o;
    };
    band.of_addobject(object(false));
    EXPECT_FALSE(band.ib_hasnestreport);
    band.of_addobject(object(true));
    EXPECT_TRUE(band.ib_hasnestreport);
    band.of_addobject(object(false));
    EXPECT_TRUE(band.ib_hasnestreport); // once set it stays
}

// --- pictures ------------------------------------------------------------------------------

// The smallest bitmap file: a 1 x 1 picture with a core header.
const std::string tiny_bmp = std::string("BM\x1e\0\0\0\0\0\0\0\x1a\0\0\0\x0c\0\0\0", 18) +
                             std::string("\x01\0\x01\0\x01\0\x18\0\0\0\xff\0", 12);

// Picture files in a folder beside the report's definition, in the working directory and in a
// folder elsewhere.
struct PictureFiles {
    PictureFiles() {
        // The process id keeps test runs that share a working directory out of each other's
        // folder. The same relative name is used beside the definition and in the working
        // directory, so a lookup has to choose between the two.
        sub = "layout_pictures_" + std::to_string(::getpid());
        fs::create_directories(definitions / sub);
        for (const char* f : {"x.bmp", "101.bmp", "102.bmp", "103.bmp"})
            std::ofstream(definitions / sub / f, std::ios::binary) << tiny_bmp;
        // Starts with the BMP signature but has no usable header after it, so a check of the first
        // two bytes alone would wrongly accept it.
        std::ofstream(definitions / sub / "text.bmp") << "BM, but no picture";
        fs::create_directories(definitions / sub / "folder.bmp");
        fs::create_directories(sub);
        // This name exists in the working directory and not beside the definition, so it can be
        // found just by the second lookup.
        std::ofstream(fs::path(sub) / "here.bmp", std::ios::binary) << tiny_bmp;
        std::ofstream(elsewhere / "x.bmp", std::ios::binary) << tiny_bmp;
    }
    ~PictureFiles() {
        // The overload with an error code reports a failed removal there instead of throwing,
        // which in a destructor would end the program.
        std::error_code ec;
        fs::remove_all(sub, ec);
    }
    std::string beside(const std::string& name) const {
        return (definitions / sub / name).string();
    }
    std::string sub;
    test::TempDir definitions, elsewhere;
};

std::string backslashed(std::string s) {
    for (char& c : s)
        if (c == '/') c = '\\';
    return s;
}

// Three rows with ids 101 to 103: the first names a file that exists, the second one that does
// not, the third a null. The doubled backslashes put a single one into each path.
std::string picture_report(const std::string& sub) {
    return report("0", "height=100",
                  "column(band=detail id=2 x=\"130\" y=\"52\" height=\"60\" width=\"200\" "
                  "name=pic )\n",
                  "data( 101,\"" + sub + "\\101.bmp\", 102,\"" + sub +
                      "\\missing.bmp\", 103,null, )\n");
}

// A band with its own small layout and row table, ready for pictures, and a scripted front that
// records warnings. The model is built before that front is installed, so warnings given while the
// report is bound do not reach it.
struct PictureBench {
    explicit PictureBench(const PictureFiles& files) : m(picture_report(files.sub)) {
        // Relative picture names are looked up from this folder first; it must be set before a
        // picture is written.
        m.report->set_definition_folder(files.definitions.path().string());
        previous = host::ui::install_front(std::unique_ptr<host::ui::Front>(front));
        band.of_setrequestor(&m.adapter, "detail");
        band.inv_layout = &layout;
        // Three edges make two sheet columns, 100 to 400 and 400 to 900. The call after the loop
        // turns the registered edges into those columns.
        for (long x : {100L, 400L, 900L})
            layout.of_registcolumn(x);
        layout.of_getcolumninfo();
        // Two sheet rows: the first ends at 40 and the second runs from 40 to 100. The pictures'
        // y1 of 52 thus lies 12 units into row 2, their start row.
        band.ids_rows.append();
        band.ids_rows.set(1, &ustr_bandrow::y2, 40L);
        band.ids_rows.append();
        band.ids_rows.set(2, &ustr_bandrow::y1, 40L);
        band.ids_rows.set(2, &ustr_bandrow::y2, 100L);
    }
    // Places an object at 130, 52 in column 1, row 2, flagged as graph or picture by its type. The
    // band owns it; the reference returned stays good as more are added, since the list holds
    // pointers.
    n_fenqar_object& picture(const std::string& type, const std::string& name = "pic") {
        auto o = std::make_unique<n_fenqar_object>();
        o->objtype = type, o->name = name;
        o->x1 = 130, o->y1 = 52, o->x2 = 330, o->y2 = 112, o->width = 200, o->height = 60;
        o->startcol = 1, o->startrow = 2;
        (type == "graph" ? o->isgraph : o->ispicture) = true;
        band.of_addobject(std::move(o));
        return *band.inv_objects.back();
    }
    // Puts the earlier front back, so a later test does not meet this bench's. The front pointer
    // must not be used after that.
    ~PictureBench() { host::ui::install_front(std::move(previous)); }
    // The installed front is owned by the front registry; this plain pointer is kept for reading
    // its warnings.
    host::ui::ScriptedFront* front = new host::ui::ScriptedFront;
    std::unique_ptr<host::ui::Front> previous;
    test::Model m;
    n_fenqar_layout layout;
    n_fenqar_band band;
};

// Offsets are the object's corner less that of its start cell: 130 - 100 = 30 across and 52 - 40 =
// 12 down. They may be negative, as 390 - 400 = -10 shows.
TEST(BandPictures, OffsetsFromTheFirstCell) {
    PictureFiles files;
    PictureBench b(files);
    n_fenqar_object& inside = b.picture("bitmap");
    n_fenqar_object& left = b.picture("graph");
    left.x1 = 390, left.startcol = 2; // 10 units left of its column
    auto plain = std::make_unique<n_fenqar_object>();
    plain->x1 = 999, plain->startcol = 1;
    n_fenqar_object& text = *plain;
    // Appended directly with neither flag set. Were it treated as a picture, its offset would be
    // 999 - 100 = 899 instead of 0.
    b.band.inv_objects.push_back(std::move(plain));
    b.band.of_calcpictureoffset();
    EXPECT_EQ(std::pair(inside.picture_offsetx, inside.picture_offsety), std::pair(30, 12));
    EXPECT_EQ(left.picture_offsetx, -10);
    EXPECT_EQ(text.picture_offsetx, 0); // not a picture: untouched
}

TEST(BandPictures, NamesAsPathsOfThisHost) {
    PictureFiles files;
    const std::string beside = files.beside("x.bmp");
    const std::string absolute = (files.elsewhere / "x.bmp").string();
    struct Case {
        std::string name;
        std::string queued;  // "" when nothing is queued
        std::string warning; // the one warning about the name, "" for none
    } cases[] = {
        {files.sub + "\\x.bmp", beside, ""},
        {files.sub + "/x.bmp", beside, ""},
        // Not beside the definition: the working directory's.
        {files.sub + "\\here.bmp", files.sub + "/here.bmp", ""},
        {backslashed(absolute), absolute, ""},
        {"\\\\server\\share\\x.bmp", "", "picture '//server/share/x.bmp': no such file"},
        {"C:\\x.bmp", "", "picture 'C:/x.bmp': no such file"},
        // Not trimmed: no such file.
        {" " + files.sub + "\\x.bmp", "",
         "picture '" + (files.definitions.path() / (" " + files.sub + "/x.bmp")).string() +
             "': no such file"},
        {files.sub + "\\nothere.bmp", "",
         "picture '" + files.beside("nothere.bmp") + "': no such file"},
        {files.sub + "\\text.bmp", "",
         "picture '" + files.beside("text.bmp") + "': not a picture (PNG, JPEG, GIF or BMP)"},
        {files.sub + "\\folder.bmp", "",
         "picture '" + files.beside("folder.bmp") + "': is a directory"},
        {"", "", ""}, // no name, no file
    };
    for (const Case& c : cases) {
        // A new bench for each name gives an empty warning list and an empty queue, so both can be
        // compared whole.
        PictureBench b(files);
        n_fenqar_object& o = b.picture("bitmap");
        o.picturename = c.name;
        // Must come before writing: the queued entry takes its offsets from the ones computed
        // here.
        b.band.of_calcpictureoffset();
        b.band.of_writepicture(&o, 1, 0);
        // Asked again (a second row), the name gives no second warning.
        b.band.of_writepicture(&o, 2, 0);
        EXPECT_EQ(b.front->warnings(), c.warning.empty() ? std::vector<std::string>{}
                                                         : std::vector{c.warning + "; left out"})
            << c.name;
        const auto& queued = b.layout.of_getpictures();
        // Each of the two writes queues an entry of its own, although a bad name is warned about
        // once.
        ASSERT_EQ(queued.size(), c.queued.empty() ? 0u : 2u) << c.name;
        if (queued.empty()) continue;
        EXPECT_EQ(queued[0].filename, c.queued) << c.name;
        EXPECT_EQ(queued[0].row, 2); // sheet row 0 + start row 2, counted from 1
        EXPECT_EQ(queued[0].col, 1);
        EXPECT_EQ(queued[0].offsetx, 5); // 30 units: 7 pixels, 5.25 points
        EXPECT_EQ(queued[0].offsety, 2); // 12 units: 3 pixels
        // Sizes go from units to whole pixels, then to points at three quarters of a pixel: 44
        // pixels make 33 points, and 15 make 11.25, cut to 11.
        EXPECT_EQ(queued[0].width, 33);  // 200 units: 44 pixels
        EXPECT_EQ(queued[0].height, 11); // 60 units: 15 pixels
    }
}

// No picturename is set: for a column the path is the value of the report column with the object's
// name, pic, in the row being written.
TEST(BandPictures, ColumnPictureNamesItsFilePerRow) {
    PictureFiles files;
    PictureBench b(files);
    n_fenqar_object& o = b.picture("column");
    for (long row = 1; row <= 3; ++row)
        b.band.of_writepicture(&o, row, 10 + row);
    // Row 2 names a missing file, row 3 none at all.
    ASSERT_EQ(b.layout.of_getpictures().size(), 1u);
    EXPECT_EQ(b.layout.of_getpictures()[0].filename, files.beside("101.bmp"));
    // Row 1 is written at sheet row 11, and the start row of 2 makes it 13.
    EXPECT_EQ(b.layout.of_getpictures()[0].row, 13);
}

TEST(BandPictures, ComputePictureEvaluatesItsExpressionPerRow) {
    PictureFiles files;
    PictureBench b(files);
    n_fenqar_object& o = b.picture("compute", "pic_c");
    // Reads as ("folder\" + string(id) + ".bmp") once the C++ escapes are gone. The backslash
    // before the closing quote must count as a plain character, or the string would run on past
    // it.
    o.pictureexp = "(\"" + files.sub + "\\\" + string(id) + \".bmp\")";
    for (long row = 1; row <= 3; ++row)
        b.band.of_writepicture(&o, row, row - 1);
    const auto& queued = b.layout.of_getpictures();
    // Rows 2 and 3 succeed here, unlike in the column test, because the path comes from id and the
    // pic values are not used: 102.bmp and 103.bmp both exist.
    ASSERT_EQ(queued.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(queued[i].filename, files.beside(std::to_string(101 + i) + ".bmp"));
        EXPECT_EQ(queued[i].row, static_cast<long>(i) + 2);
    }
}

// A graph goes to the layout's separate graph queue, with its name and the adapter to find it by,
// and leaves the picture queue empty. Its row is 4 + 2 = 6, counted as for pictures.
TEST(BandPictures, GraphsAreQueuedWithoutAFile) {
    PictureFiles files;
    PictureBench b(files);
    n_fenqar_object& g = b.picture("graph", "gr_1");
    b.band.of_calcpictureoffset();
    b.band.of_writepicture(&g, 1, 4);
    ASSERT_EQ(b.layout.of_getgraphs().size(), 1u);
    const ustr_graph& q = b.layout.of_getgraphs()[0];
    EXPECT_EQ(q.name, "gr_1");
    EXPECT_EQ(q.requestor, &b.m.adapter);
    EXPECT_EQ(q.row, 6);
    EXPECT_EQ(q.col, 1);
    EXPECT_EQ(q.ds, nullptr); // a top report's graph is copied from the report itself
    EXPECT_TRUE(b.layout.of_getpictures().empty());
}

} // namespace
} // namespace fenqar
