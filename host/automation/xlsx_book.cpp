// Opening an .xlsx package for the server and saving it with its placed pictures as drawings.
#include "host/automation/server.h"
#include "host/base/file.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <pugixml.hpp>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

namespace fenqar::host::automation::detail {

namespace {

// Opens an .xlsx package into a Book and, on saving, builds a new package from the same bytes.
// Loading follows relationships from the workbook to its worksheets, reads their column and row
// sizes, and keeps the raw bytes in book.original. Saving reopens those bytes in a SaveWork, edits
// the XML trees of workbook, sheets, drawings and content types, and collects the results by part
// name with put. The content types must be put after the sheets, since placing pictures adds to
// them. write_package then merges the collected parts with the untouched entries.
constexpr const char* ns_rel =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr const char* rel_drawing =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/drawing";
constexpr const char* rel_image =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image";
constexpr const char* ct_drawing = "application/vnd.openxmlformats-officedocument.drawing+xml";
// An inch is 914400 EMU and 72 points, which makes 12700 EMU to the point.
constexpr int64_t emu_per_point = 12700;

// Drops a namespace prefix, so that "x:sheet" and "sheet" compare equal. Producers choose their
// own prefixes, hence elements here are matched by local name.
std::string_view local(const char* name) {
    std::string_view n = name;
    size_t colon = n.find(':');
    return colon == std::string_view::npos ? n : n.substr(colon + 1);
}

// Finds the first child element of that local name, or a null node. pugixml lets a null node be
// asked for children and attributes, so calls can be nested without checking the levels between.
pugi::xml_node child(pugi::xml_node n, std::string_view name) {
    for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && local(c.name()) == name) return c;
    return {};
}

// Keeps the colon, so the result can be put straight before a new element's name: "x:worksheet"
// gives "x:", and an unprefixed name gives "". New elements thus land in the same namespace as
// their parent.
std::string prefix_of(pugi::xml_node n) {
    std::string_view name = n.name();
    size_t colon = name.find(':');
    return colon == std::string_view::npos ? "" : std::string(name.substr(0, colon + 1));
}

// A package held in memory, as it was opened.
class Package {
public:
    // Opens the archive over the caller's bytes without copying them: the 0 tells libzip not to
    // free the buffer. The bytes must therefore stay alive and unchanged for as long as the
    // package is read.
    bool open(std::string_view bytes, std::string& why) {
        zip_error_t err;
        zip_error_init(&err);
        zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &err);
        if (src != nullptr) zip_ = zip_open_from_source(src, ZIP_RDONLY, &err);
        if (zip_ == nullptr) {
            // A source belongs to the archive only after a successful open, so on failure it is
            // freed here. The error text is copied into `why` before zip_error_fini releases it.
            if (src != nullptr) zip_source_free(src);
            why = std::string("the package cannot be read: ") + zip_error_strerror(&err);
            zip_error_fini(&err);
            return false;
        }
        zip_error_fini(&err);
        return true;
    }
    ~Package() {
        // Discarding closes the archive without writing anything, which suits one opened
        // read-only.
        if (zip_ != nullptr) zip_discard(zip_);
    }
    zip_t* zip() const { return zip_; }
    // Reads a whole entry into `out`. It answers false when the entry is missing, its size is
    // unknown or above 2^31 bytes, or fewer bytes arrive than the size promised. An empty entry
    // succeeds without a read call.
    bool read(const std::string& name, std::string& out) const {
        zip_stat_t st;
        if (zip_stat(zip_, name.c_str(), 0, &st) != 0 || (st.valid & ZIP_STAT_SIZE) == 0)
            return false;
        if (st.size > (uint64_t{1} << 31)) return false;
        zip_file_t* f = zip_fopen(zip_, name.c_str(), 0);
        if (f == nullptr) return false;
        out.resize(static_cast<size_t>(st.size));
        zip_int64_t n = out.empty() ? 0 : zip_fread(f, out.data(), out.size());
        zip_fclose(f);
        return n == static_cast<zip_int64_t>(out.size());
    }
    bool xml(const std::string& name, pugi::xml_document& doc) const {
        std::string text;
        if (!read(name, text)) return false;
        // The declaration is kept as a node of the tree, so that xml_text writes the part back
        // with the encoding and standalone values it came with.
        return doc.load_buffer(text.data(), text.size(),
                               pugi::parse_default | pugi::parse_declaration);
    }

private:
    zip_t* zip_ = nullptr;
};

std::string dir_of(const std::string& part) {
    size_t slash = part.rfind('/');
    return slash == std::string::npos ? "" : part.substr(0, slash + 1);
}

// Relationships of a part sit in a _rels folder beside it: "xl/workbook.xml" gives
// "xl/_rels/workbook.xml.rels". A part at the root gives "_rels/name.rels".
std::string rels_of(const std::string& part) {
    size_t slash = part.rfind('/');
    std::string dir = slash == std::string::npos ? "" : part.substr(0, slash + 1);
    return dir + "_rels/" + part.substr(slash == std::string::npos ? 0 : slash + 1) + ".rels";
}

// A relationship target made a part name: relative to the source's folder, or absolute.
std::string resolve(const std::string& source_dir, std::string target) {
    // Entry names in the archive have no leading slash, so an absolute target only loses its first
    // character.
    if (!target.empty() && target.front() == '/') return target.substr(1);
    std::string path = source_dir + target;
    std::vector<std::string> parts;
    size_t i = 0;
    // Walks the path segment by segment, dropping empty ones and "." and letting ".." remove the
    // one before. From "xl/worksheets/", "../drawings/drawing1.xml" becomes
    // "xl/drawings/drawing1.xml". A ".." with nothing left to remove is ignored, so the result
    // cannot climb above the root.
    while (i <= path.size()) {
        size_t j = path.find('/', i);
        if (j == std::string::npos) j = path.size();
        std::string seg = path.substr(i, j - i);
        if (seg == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!seg.empty() && seg != ".") {
            parts.push_back(seg);
        }
        i = j + 1;
    }
    std::string out;
    for (const auto& p : parts)
        out += (out.empty() ? "" : "/") + p;
    return out;
}

// The relative target from a part in `from_dir` to `part`.
std::string relative(const std::string& from_dir, const std::string& part) {
    // Both under xl/ in every package this server writes to.
    std::string up;
    std::string common = from_dir;
    // Shortens the folder one level at a time until the part lies under it, adding "../" for each
    // level given up. From "xl/worksheets/" to "xl/drawings/drawing1.xml", one step leaves "xl/"
    // and the answer is "../drawings/drawing1.xml". With nothing in common the loop ends at "",
    // which is a prefix of any name.
    while (!common.empty() && part.compare(0, common.size(), common) != 0) {
        common.pop_back();
        size_t slash = common.rfind('/');
        common = slash == std::string::npos ? "" : common.substr(0, slash + 1);
        up += "../";
    }
    return up + part.substr(common.size());
}

// A part without a readable relationships part gives an empty map, which callers meet as an id
// that is not found. External targets are left out because they name something outside the
// package, not a part. If an id occurs twice, the later one wins.
std::map<std::string, std::string> relationships(const Package& pkg, const std::string& part) {
    std::map<std::string, std::string> out; // id -> part name
    pugi::xml_document doc;
    if (!pkg.xml(rels_of(part), doc)) return out;
    for (pugi::xml_node r = child(doc, "Relationships").first_child(); r; r = r.next_sibling())
        if (local(r.name()) == "Relationship" &&
            std::string_view(r.attribute("TargetMode").value()) != "External")
            out[r.attribute("Id").value()] = resolve(dir_of(part), r.attribute("Target").value());
    return out;
}

std::string workbook_part(const Package& pkg) {
    pugi::xml_document doc;
    if (pkg.xml("_rels/.rels", doc))
        for (pugi::xml_node r = child(doc, "Relationships").first_child(); r;
             r = r.next_sibling()) {
            std::string_view type = r.attribute("Type").value();
            if (type.size() >= 14 && type.substr(type.size() - 14) == "/officeDocument")
                return resolve("", r.attribute("Target").value());
        }
    return "xl/workbook.xml";
}

// Fills both axes of the sheet in pixels. The default is set first, then the exceptions, then
// finish is called on each axis. `digit` is the digit width of the workbook's font, the unit in
// which column widths are stored.
void read_geometry(const pugi::xml_document& doc, double digit, Sheet& sh) {
    pugi::xml_node ws = doc.document_element();
    // The size of Excel's grid, 16384 columns by 1048576 rows, whatever part of it the sheet uses.
    sh.columns.set_count(16384);
    sh.rows.set_count(1048576);
    pugi::xml_node fmt = child(ws, "sheetFormatPr");
    int32_t default_col;
    // An explicit default width wins. Without one the width is worked out from a count of
    // characters, 8 unless baseColWidth says otherwise.
    if (fmt && fmt.attribute("defaultColWidth")) {
        default_col = column_pixels(fmt.attribute("defaultColWidth").as_double(), digit);
    } else {
        int base =
            fmt && fmt.attribute("baseColWidth") ? fmt.attribute("baseColWidth").as_int() : 8;
        default_col = default_column_pixels(base, digit);
    }
    sh.columns.set_default(default_col);
    double default_height = fmt ? fmt.attribute("defaultRowHeight").as_double(15) : 15;
    // With zeroHeight, rows are hidden unless they say otherwise, which is expressed as a default
    // height of 0 pixels.
    bool rows_hidden = fmt && fmt.attribute("zeroHeight").as_bool();
    sh.rows.set_default(rows_hidden ? 0 : row_pixels(default_height));

    std::vector<std::pair<int64_t, std::pair<int64_t, int32_t>>> cols;
    for (pugi::xml_node c = child(child(ws, "cols"), "col"); c; c = c.next_sibling()) {
        if (local(c.name()) != "col") continue;
        int64_t lo = c.attribute("min").as_llong(), hi = c.attribute("max").as_llong();
        // Hidden comes before width, since a hidden column usually still records the width it
        // would have when shown. A column element with neither takes the sheet's default.
        int32_t px = c.attribute("hidden").as_bool() ? 0
                     : c.attribute("width") ? column_pixels(c.attribute("width").as_double(), digit)
                                            : default_col;
        cols.push_back({lo, {hi, px}});
    }
    // The pairs compare by first column, so the ranges reach the axis in ascending order even if
    // the file lists them differently.
    std::sort(cols.begin(), cols.end());
    for (const auto& [lo, rest] : cols)
        sh.columns.set(lo, rest.first, rest.second);
    sh.columns.finish();

    int64_t next = 1;
    for (pugi::xml_node r = child(child(ws, "sheetData"), "row"); r; r = r.next_sibling()) {
        if (local(r.name()) != "row") continue;
        // The row number is optional; a row without it follows the one before. After a row with
        // r="5", an unnumbered row is 6. `next` is moved on before the skip below, so that rows of
        // default height are counted too.
        int64_t n = r.attribute("r") ? r.attribute("r").as_llong() : next;
        next = n + 1;
        bool hidden = r.attribute("hidden").as_bool();
        // A visible row without a height of its own keeps the default set above, and needs no
        // entry in the axis.
        if (!hidden && !r.attribute("ht")) continue;
        sh.rows.set(n, n, hidden ? 0 : row_pixels(r.attribute("ht").as_double()));
    }
    sh.rows.finish();
}

} // namespace

// Reads the file into `book`. The failures all come before the first change to `book`, so when
// false is returned it is as it was and `why` holds the reason.
bool load_xlsx(const std::string& path, Book& book, std::string& why) {
    std::string bytes;
    if (auto status = base::read_file(path, bytes); status != base::read_status::ok) {
        why = base::read_fault(path, status);
        return false;
    }
    Package pkg;
    if (!pkg.open(bytes, why)) return false;
    std::string wb_part = workbook_part(pkg);
    pugi::xml_document wb;
    if (!pkg.xml(wb_part, wb)) {
        why = "'" + path + "' holds no workbook part";
        return false;
    }
    auto rels = relationships(pkg, wb_part);

    // The digit width used when no styles part can be read or its first font has no name.
    double digit = 7;
    {
        pugi::xml_document styles;
        for (const auto& [id, part] : rels)
            if (part.size() >= 10 && part.substr(part.size() - 10) == "styles.xml" &&
                pkg.xml(part, styles)) {
                // The first font in the list is the one measured, at 11 points when it gives no
                // size. Column widths depend on it, so it has to be known before any sheet's
                // geometry is read.
                pugi::xml_node font = child(child(styles.document_element(), "fonts"), "font");
                std::string face = child(font, "name").attribute("val").value();
                double size = child(font, "sz").attribute("val").as_double(11);
                if (!face.empty()) digit = max_digit_width(face, size);
            }
    }

    pugi::xml_node sheets = child(wb.document_element(), "sheets");
    for (pugi::xml_node s = sheets.first_child(); s; s = s.next_sibling()) {
        if (local(s.name()) != "sheet") continue;
        std::string rid;
        // The relationship id is matched by local name because its prefix varies. The sheetId
        // attribute is not caught, as its whole local name is compared.
        for (pugi::xml_attribute a = s.first_attribute(); a; a = a.next_attribute())
            if (local(a.name()) == "id") rid = a.value();
        auto it = rels.find(rid);
        // A sheet whose relationship or part cannot be read is passed over without failing the
        // load. It gets no Sheet in the book, yet its entry stays in the original bytes and is
        // copied when saving.
        if (it == rels.end()) continue;
        pugi::xml_document sheet_doc;
        if (!pkg.xml(it->second, sheet_doc)) continue;
        if (local(sheet_doc.document_element().name()) != "worksheet") continue; // chart sheets
        Sheet sh;
        sh.name = s.attribute("name").value();
        sh.part = it->second;
        read_geometry(sheet_doc, digit, sh);
        book.sheets.push_back(std::move(sh));
    }
    // Moved last, because `pkg` reads from this buffer. Saving starts again from these bytes,
    // which is how content the server does not model is carried over.
    book.original = std::move(bytes);
    return true;
}

namespace {

struct Entry {
    std::string name;
    std::string data;
};

std::string xml_text(const pugi::xml_document& doc) {
    struct Out : pugi::xml_writer {
        std::string s;
        void write(const void* data, size_t size) override {
            s.append(static_cast<const char*>(data), size);
        }
    } out;
    // Raw format adds no indentation or line breaks, so saving does not bring in whitespace that
    // was not in the tree.
    doc.save(out, "", pugi::format_raw);
    return out.s;
}

// Part names not yet in the package, found without going back over those handed out.
class PartNames {
public:
    // Takes in the names of all entries at the start, so the package must already be open.
    explicit PartNames(const Package& pkg) {
        zip_int64_t n = zip_get_num_entries(pkg.zip(), 0);
        for (zip_int64_t i = 0; i < n; ++i)
            if (const char* name = zip_get_name(pkg.zip(), static_cast<zip_uint64_t>(i), 0))
                used_.insert(name);
    }
    // Numbers run from 1 separately for each stem and extension, skipping names in use: with
    // "xl/media/image1.png" in the package, the first answer for ".png" is "xl/media/image2.png".
    // The name is recorded as it is handed out, so it is never given twice.
    std::string next(const std::string& stem, const std::string& ext) {
        int& i = counters_[stem + ext];
        while (true) {
            std::string name = stem + std::to_string(++i) + ext;
            if (used_.insert(name).second) return name;
        }
    }

private:
    std::set<std::string> used_;
    std::map<std::string, int> counters_;
};

// Relationship ids not yet used in one relationships part.
class RelIds {
public:
    // Ids are collected once, here. Relationships added later must take their ids from next() of
    // the same object to stay distinct.
    explicit RelIds(const pugi::xml_node& rels) {
        for (pugi::xml_node r = rels.first_child(); r; r = r.next_sibling())
            used_.insert(r.attribute("Id").value());
    }
    // Tries rId1, rId2 and so on, passing over those taken. The counter is kept between calls, so
    // the search does not start over.
    std::string next() {
        while (true) {
            std::string id = "rId" + std::to_string(++i_);
            if (used_.insert(id).second) return id;
        }
    }

private:
    std::set<std::string> used_;
    int i_ = 0;
};

// Answers the root of a relationships part, building an empty one with its declaration when the
// document has none. Callers can thus load a part that may not exist, ignore the result and append
// to what this returns. The node belongs to `doc`, which must outlive it.
pugi::xml_node rels_root(pugi::xml_document& doc) {
    pugi::xml_node root = child(doc, "Relationships");
    if (!root) {
        doc.reset();
        pugi::xml_node decl = doc.append_child(pugi::node_declaration);
        decl.append_attribute("version") = "1.0";
        decl.append_attribute("encoding") = "UTF-8";
        decl.append_attribute("standalone") = "yes";
        root = doc.append_child("Relationships");
        root.append_attribute("xmlns") =
            "http://schemas.openxmlformats.org/package/2006/relationships";
    }
    return root;
}

// Whole EMU as attribute text, with negative values raised to 0: 1.5 points give "19050", and -2
// gives "0".
std::string emu(double points) {
    return std::to_string(std::llround(std::max(0.0, points) * emu_per_point));
}

// Cell and offset (EMU) of a position in points along an axis; cells from 0, as anchors count.
std::pair<int64_t, std::string> anchor_at(const Axis& axis, double points) {
    double px = std::max(0.0, points) / 0.75;
    // A pixel is 0.75 points. The tiny addition keeps a position that falls on a cell's edge from
    // being floored into the cell before it when the division comes out a hair too low.
    int64_t cell = axis.at(static_cast<int64_t>(std::floor(px + 1e-9)));
    double off = points - pixels_to_points(axis.start(cell));
    // With columns 64 pixels wide, 50 points is pixel 66, in column 2, which starts at 48 points.
    // The answer is column 1 counted from 0, with an offset of 2 points, "25400". For a negative
    // position the cell at pixel 0 is used and emu makes the offset 0.
    return {cell - 1, emu(off)};
}

// Appends one picture to the drawing. `p` is the drawing's own prefix for spreadsheet elements,
// while the inner ones are written with a literal "a:", which the root has to declare. The order
// in which children are appended is the schema's and must be kept.
void add_anchor(pugi::xml_node wsdr, const std::string& p, const Sheet& sh, const Shape& s,
                const std::string& rid, uint32_t id) {
    // Anchored at one cell with its own extent, so that the size does not depend on how a
    // reader measures the columns it spans.
    pugi::xml_node a = wsdr.append_child((p + "oneCellAnchor").c_str());
    auto corner = [&](const char* name, double x, double y) {
        auto [col, col_off] = anchor_at(sh.columns, x);
        auto [row, row_off] = anchor_at(sh.rows, y);
        pugi::xml_node n = a.append_child((p + name).c_str());
        n.append_child((p + "col").c_str()).text() = std::to_string(col).c_str();
        n.append_child((p + "colOff").c_str()).text() = col_off.c_str();
        n.append_child((p + "row").c_str()).text() = std::to_string(row).c_str();
        n.append_child((p + "rowOff").c_str()).text() = row_off.c_str();
    };
    corner("from", s.left, s.top);
    pugi::xml_node extent = a.append_child((p + "ext").c_str());
    extent.append_attribute("cx") = emu(s.width).c_str();
    extent.append_attribute("cy") = emu(s.height).c_str();
    pugi::xml_node pic = a.append_child((p + "pic").c_str());
    pugi::xml_node nv = pic.append_child((p + "nvPicPr").c_str());
    pugi::xml_node c = nv.append_child((p + "cNvPr").c_str());
    c.append_attribute("id") = id;
    // The name carries the shape's own id from the book, while the id attribute is the number that
    // is distinct within this drawing. The two may differ.
    c.append_attribute("name") = ("Picture " + std::to_string(s.id)).c_str();
    nv.append_child((p + "cNvPicPr").c_str())
        .append_child("a:picLocks")
        .append_attribute("noChangeAspect") = s.lock_aspect ? "1" : "0";
    pugi::xml_node fill = pic.append_child((p + "blipFill").c_str());
    pugi::xml_node blip = fill.append_child("a:blip");
    // The r prefix is declared on the element that uses it, so it works whatever the drawing's
    // root declares.
    blip.append_attribute("xmlns:r") = ns_rel;
    blip.append_attribute("r:embed") = rid.c_str();
    fill.append_child("a:stretch").append_child("a:fillRect");
    pugi::xml_node sp = pic.append_child((p + "spPr").c_str());
    // Position and size are repeated here in EMU from the sheet's origin, using the same emu
    // conversion as the anchor so that the two agree.
    pugi::xml_node xfrm = sp.append_child("a:xfrm");
    pugi::xml_node off = xfrm.append_child("a:off");
    off.append_attribute("x") = emu(s.left).c_str();
    off.append_attribute("y") = emu(s.top).c_str();
    pugi::xml_node ext = xfrm.append_child("a:ext");
    ext.append_attribute("cx") = emu(s.width).c_str();
    ext.append_attribute("cy") = emu(s.height).c_str();
    pugi::xml_node geom = sp.append_child("a:prstGeom");
    geom.append_attribute("prst") = "rect";
    geom.append_child("a:avLst");
    a.append_child((p + "clientData").c_str());
}

// Elements of a worksheet that follow <drawing> in the schema's order.
bool after_drawing(std::string_view name) {
    static const char* const later[] = {"legacyDrawing",   "legacyDrawingHF", "drawingHF",
                                        "picture",         "oleObjects",      "controls",
                                        "webPublishItems", "tableParts",      "extLst"};
    for (const char* l : later)
        if (name == l) return true;
    return false;
}

// Makes the sheet open with the book's active cell selected, adding the view elements it lacks.
// Everything else in an existing view, such as zoom or frozen panes, is left alone.
void set_active_cell(pugi::xml_node ws, const Sheet& sh, bool active) {
    pugi::xml_node views = child(ws, "sheetViews");
    if (!views) {
        // The views must stand before the format, column and data elements, so they go in front of
        // the first of these that exists.
        pugi::xml_node before = child(ws, "sheetFormatPr");
        if (!before) before = child(ws, "cols");
        if (!before) before = child(ws, "sheetData");
        views = ws.insert_child_before((prefix_of(ws) + "sheetViews").c_str(), before);
    }
    pugi::xml_node view = child(views, "sheetView");
    if (!view) {
        view = views.append_child((prefix_of(ws) + "sheetView").c_str());
        view.append_attribute("workbookViewId") = 0;
    }
    if (active) {
        if (!view.attribute("tabSelected")) view.append_attribute("tabSelected");
        view.attribute("tabSelected") = "1";
    } else {
        // A sheet that is not active loses the mark. Were it left on several sheets, the workbook
        // would open with them grouped, and an edit would go to all of them.
        view.remove_attribute("tabSelected");
    }
    std::string pane_name = "";
    // In a split or frozen view each pane has its own selection, and the one to change belongs to
    // the active pane. A pane element without activePane means the top left one, whose selection
    // is looked up as one without a pane attribute. With activePane="bottomLeft", the selection
    // with pane="bottomLeft" is taken.
    if (pugi::xml_node pane = child(view, "pane"))
        pane_name = pane.attribute("activePane") ? pane.attribute("activePane").value() : "topLeft";
    pugi::xml_node sel;
    for (pugi::xml_node s = view.first_child(); s; s = s.next_sibling())
        if (local(s.name()) == "selection" &&
            std::string_view(s.attribute("pane").value()) ==
                std::string_view(pane_name == "topLeft" ? "" : pane_name)) {
            sel = s;
            break;
        }
    if (!sel) {
        sel = view.append_child((prefix_of(ws) + "selection").c_str());
        if (!pane_name.empty() && pane_name != "topLeft")
            sel.append_attribute("pane") = pane_name.c_str();
    }
    std::string ref = cell_ref(sh.active_row, sh.active_column);
    // This index points into the list of ranges in sqref. The list is about to become a single
    // cell, so an old index could point past its end.
    sel.remove_attribute("activeCellId");
    for (const char* a : {"activeCell", "sqref"}) {
        if (!sel.attribute(a)) sel.append_attribute(a);
        sel.attribute(a) = ref.c_str();
    }
}

// Extensions come without a dot. Whatever is not png, jpeg or gif is declared as BMP.
const char* content_type(const std::string& ext) {
    if (ext == "png") return "image/png";
    if (ext == "jpeg") return "image/jpeg";
    if (ext == "gif") return "image/gif";
    return "image/bmp";
}

// Writes the package `source` to `path` with the parts in `changed` replaced or added.
bool write_package(zip_t* source, const std::vector<Entry>& changed, const std::string& path,
                   std::string& why) {
    int err = 0;
    // ZIP_TRUNCATE ignores what the file held, but without ZIP_CREATE libzip expects a file to
    // exist at `path` already. Contents are written by zip_close, so `source` and the data in
    // `changed` must stay alive until then.
    zip_t* out = zip_open(path.c_str(), ZIP_TRUNCATE, &err);
    // Ends a failed write: the half-built archive is discarded and nothing is saved. The message
    // is taken by value, so it outlives the archive it may have come from.
    auto fail = [&](std::string message) {
        if (out != nullptr) zip_discard(out);
        why = std::move(message);
        return false;
    };
    if (out == nullptr) return fail("cannot write '" + path + "'");
    std::map<std::string, const Entry*> by_name;
    for (const Entry& e : changed)
        by_name[e.name] = &e;
    zip_int64_t count = zip_get_num_entries(source, 0);
    // [Content_Types].xml stays the first entry.
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(source, static_cast<zip_uint64_t>(i), 0);
        if (name == nullptr) return fail("the package's entries cannot be read");
        zip_source_t* src = nullptr;
        auto it = by_name.find(name);
        if (it != by_name.end()) {
            src = zip_source_buffer(out, it->second->data.data(), it->second->data.size(), 0);
            // Parts found in the source are struck off, so that those left in the map afterwards
            // are the new ones.
            by_name.erase(it);
        } else {
            // Unchanged entries are taken from the source archive whole, from offset 0 to the end
            // (-1), without passing through this code's memory.
            src = zip_source_zip(out, source, static_cast<zip_uint64_t>(i), 0, 0, -1);
        }
        if (src == nullptr || zip_file_add(out, name, src, ZIP_FL_ENC_UTF_8) < 0) {
            // The archive takes over a source only when zip_file_add succeeds; until then it must
            // be freed here.
            if (src != nullptr) zip_source_free(src);
            return fail("cannot write '" + std::string(name) + "'");
        }
    }
    // New parts follow the existing entries. The vector is walked, not the map, so they keep the
    // order in which they were put.
    for (const Entry& e : changed) {
        if (by_name.count(e.name) == 0) continue;
        zip_source_t* src = zip_source_buffer(out, e.data.data(), e.data.size(), 0);
        if (src == nullptr || zip_file_add(out, e.name.c_str(), src, ZIP_FL_ENC_UTF_8) < 0) {
            if (src != nullptr) zip_source_free(src);
            return fail("cannot write '" + e.name + "'");
        }
    }
    if (zip_close(out) != 0) {
        // When zip_close fails the archive stays open, so its error text is read first and `fail`
        // then discards it.
        std::string message = zip_strerror(out);
        return fail("cannot save '" + path + "': " + message);
    }
    return true;
}

// Working values of one save: the package as it was opened, the parts that replace or join its
// own, and the content types that list them.
struct SaveWork {
    // Reads from book.original without a copy, so the book must outlive this object.
    Package pkg;
    std::optional<PartNames> names;                   // once the package is open
    std::vector<Entry> changed;                       // replaced or new parts
    std::map<std::string, size_t> changed_at;         // their places in `changed`
    // The keys are views of the image bytes in the book's shapes, compared by content. They span
    // the whole save, so the same picture on two sheets is stored once.
    std::map<std::string_view, std::string> media_of; // one media part per distinct picture
    pugi::xml_document types;
    pugi::xml_node types_root;
    uint32_t drawing_shape_id = 2;

    // Records the new content of a part. A second put under the same name replaces the first, so a
    // part is written once with its latest text. Places are kept as indexes because pointers would
    // not survive the vector's growth.
    void put(const std::string& name, std::string data) {
        auto [it, added] = changed_at.try_emplace(name, changed.size());
        if (added)
            changed.push_back({name, std::move(data)});
        else
            changed[it->second].data = std::move(data);
    }
    // Looks at the live tree, so defaults added earlier in this save count as well and an
    // extension is not declared twice.
    bool has_default(const std::string& ext) const {
        for (pugi::xml_node d = types_root.first_child(); d; d = d.next_sibling())
            if (local(d.name()) == "Default" && ext == d.attribute("Extension").value())
                return true;
        return false;
    }
};

// The package and its content types.
bool open_package(const Book& book, SaveWork& w, std::string& why) {
    if (!w.pkg.open(book.original, why)) return false;
    // Built only now, because it lists the entries of an open package.
    w.names.emplace(w.pkg);
    if (!w.pkg.xml("[Content_Types].xml", w.types)) {
        why = "the package has no content types";
        return false;
    }
    w.types_root = w.types.document_element();
    return true;
}

// The workbook opens on the active sheet, which its tab row shows.
bool mark_active_tab(const Book& book, SaveWork& w, std::string& why) {
    std::string wb_part = workbook_part(w.pkg);
    pugi::xml_document wb;
    if (!w.pkg.xml(wb_part, wb)) {
        why = "the package holds no workbook part";
        return false;
    }
    pugi::xml_node wbroot = wb.document_element();
    pugi::xml_node view = child(child(wbroot, "bookViews"), "workbookView");
    if (view) {
        if (!view.attribute("activeTab")) view.append_attribute("activeTab");
        view.attribute("activeTab") = static_cast<unsigned>(book.active_sheet);
        // firstSheet is the leftmost tab in view. If it lies beyond the active one it is drawn
        // back: with firstSheet 4 and active sheet 1, it becomes 1. A smaller value is left as it
        // is.
        if (view.attribute("firstSheet").as_uint() > book.active_sheet)
            view.attribute("firstSheet") = static_cast<unsigned>(book.active_sheet);
    }
    w.put(wb_part, xml_text(wb));
    return true;
}

// The drawing the sheet refers to, read into `dd` and its relationships into `drels`; "" when
// it has none.
std::string existing_drawing(const SaveWork& w, const Sheet& sh, pugi::xml_node ws,
                             pugi::xml_document& dd, pugi::xml_document& drels) {
    pugi::xml_node existing = child(ws, "drawing");
    if (!existing) return "";
    std::string rid;
    for (pugi::xml_attribute a = existing.first_attribute(); a; a = a.next_attribute())
        if (local(a.name()) == "id") rid = a.value();
    // Looks the id up in the sheet's relationships as they were when opened, since parts already
    // put are not read back.
    auto rels = relationships(w.pkg, sh.part);
    auto it = rels.find(rid);
    if (it == rels.end() || !w.pkg.xml(it->second, dd)) return "";
    // The result is ignored: a drawing may have no relationships part, and rels_root then builds
    // one in the empty document.
    w.pkg.xml(rels_of(it->second), drels);
    return it->second;
}

// A new, empty drawing in `dd`, related to the sheet and referred to by it in the schema's
// order; answers its part name.
std::string new_drawing(SaveWork& w, const Sheet& sh, pugi::xml_node ws, pugi::xml_document& dd) {
    // The sheet's other relationships are loaded and kept, and the new one is added with an id
    // they do not use. A sheet without any starts from an empty root.
    pugi::xml_document srels;
    w.pkg.xml(rels_of(sh.part), srels);
    pugi::xml_node srels_root = rels_root(srels);
    std::string drawing_part = w.names->next("xl/drawings/drawing", ".xml");
    std::string rid = RelIds(srels_root).next();
    pugi::xml_node r = srels_root.append_child("Relationship");
    r.append_attribute("Id") = rid.c_str();
    r.append_attribute("Type") = rel_drawing;
    r.append_attribute("Target") = relative(dir_of(sh.part), drawing_part).c_str();
    // The relationships are put here, but the change to `ws` is only in the tree, and the caller
    // must put the sheet afterwards.
    w.put(rels_of(sh.part), xml_text(srels));

    // The first element that the schema places after the drawing. Excel is strict about this
    // order, so the reference goes in front of it, or at the end when there is none.
    pugi::xml_node before;
    for (pugi::xml_node c = ws.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && after_drawing(local(c.name()))) {
            before = c;
            break;
        }
    // Reuses the prefix the worksheet already has for relationships: "xmlns:rel" gives "rel:", the
    // 6 being the length of "xmlns:". If none is found, "r" is declared on the root.
    std::string rp = "r:";
    for (pugi::xml_attribute a = ws.first_attribute(); a; a = a.next_attribute())
        if (std::string_view(a.value()) == ns_rel &&
            std::string_view(a.name()).starts_with("xmlns:"))
            rp = std::string(a.name() + 6) + ":";
    if (!ws.attribute(("xmlns:" + rp.substr(0, rp.size() - 1)).c_str()))
        ws.append_attribute(("xmlns:" + rp.substr(0, rp.size() - 1)).c_str()) = ns_rel;
    std::string dname = prefix_of(ws) + "drawing";
    pugi::xml_node d =
        before ? ws.insert_child_before(dname.c_str(), before) : ws.append_child(dname.c_str());
    d.append_attribute((rp + "id").c_str()) = rid.c_str();

    pugi::xml_node decl = dd.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-8";
    decl.append_attribute("standalone") = "yes";
    pugi::xml_node root = dd.append_child("xdr:wsDr");
    root.append_attribute("xmlns:xdr") =
        "http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing";
    root.append_attribute("xmlns:a") = "http://schemas.openxmlformats.org/drawingml/2006/main";
    // The drawing shares its .xml extension with other kinds of part, so it needs a content type
    // of its own. Part names are absolute here, hence the slash.
    pugi::xml_node o = w.types_root.append_child("Override");
    o.append_attribute("PartName") = ("/" + drawing_part).c_str();
    o.append_attribute("ContentType") = ct_drawing;
    return drawing_part;
}

// The sheet's pictures as anchors in its drawing (the one it has, or a new one), each image
// stored once in the package.
void place_pictures(SaveWork& w, const Sheet& sh, pugi::xml_node ws) {
    pugi::xml_document dd, drels;
    std::string drawing_part = existing_drawing(w, sh, ws, dd, drels);
    if (drawing_part.empty()) drawing_part = new_drawing(w, sh, ws, dd);
    pugi::xml_node drels_root = rels_root(drels);
    pugi::xml_node wsdr = dd.document_element();
    std::string p = prefix_of(wsdr);
    // Pictures are written with the "a:" prefix, which a drawing in the default namespace may not
    // have declared.
    if (p.empty() && !wsdr.attribute("xmlns:a")) // a default-namespace drawing
        wsdr.append_attribute("xmlns:a") = "http://schemas.openxmlformats.org/drawingml/2006/main";
    // Shape ids stay distinct within the drawing.
    uint32_t next_id = w.drawing_shape_id;
    // Goes through all shapes already there, whatever their kind or nesting. Existing ids 2 and 5
    // make the first new one 6; an empty drawing starts at 2.
    for (pugi::xpath_node n : dd.select_nodes("//*[local-name()='cNvPr']"))
        next_id = std::max(next_id, n.node().attribute("id").as_uint() + 1);
    RelIds ids(drels_root);
    std::map<std::string, std::string> rel_of; // media part -> its relationship here
    for (const Shape& s : sh.shapes) {
        // The first shape with these bytes creates the media part, and later ones find its name. A
        // shape repeated on this sheet also shares the relationship below, while each shape gets
        // an anchor of its own.
        auto [media, added] = w.media_of.try_emplace(s.image.data);
        if (added) {
            media->second = w.names->next("xl/media/image", "." + s.image.extension);
            w.put(media->second, s.image.data);
        }
        auto [rel, new_rel] = rel_of.try_emplace(media->second);
        if (new_rel) {
            rel->second = ids.next();
            pugi::xml_node r = drels_root.append_child("Relationship");
            r.append_attribute("Id") = rel->second.c_str();
            r.append_attribute("Type") = rel_image;
            r.append_attribute("Target") = relative(dir_of(drawing_part), media->second).c_str();
        }
        add_anchor(wsdr, p, sh, s, rel->second, next_id++);
        if (!w.has_default(s.image.extension)) {
            pugi::xml_node d = w.types_root.prepend_child("Default");
            d.append_attribute("Extension") = s.image.extension.c_str();
            d.append_attribute("ContentType") = content_type(s.image.extension);
        }
    }
    // Both are turned into text only after the loop, when all anchors and relationships are in the
    // trees.
    w.put(drawing_part, xml_text(dd));
    w.put(rels_of(drawing_part), xml_text(drels));
}

// One sheet: its active cell and its pictures.
bool patch_sheet(const Book& book, size_t si, SaveWork& w, std::string& why) {
    const Sheet& sh = book.sheets[si];
    pugi::xml_document sd;
    if (!w.pkg.xml(sh.part, sd)) {
        why = "the sheet part " + sh.part + " cannot be read";
        return false;
    }
    pugi::xml_node ws = sd.document_element();
    set_active_cell(ws, sh, si == book.active_sheet);
    if (!sh.shapes.empty()) place_pictures(w, sh, ws);
    w.put(sh.part, xml_text(sd));
    return true;
}

} // namespace

// The parts are patched in memory; the package is written only once all of them are ready.
bool save_xlsx(const Book& book, std::string& why) {
    SaveWork w;
    if (!open_package(book, w, why) || !mark_active_tab(book, w, why)) return false;
    for (size_t si = 0; si < book.sheets.size(); ++si)
        if (!patch_sheet(book, si, w, why)) return false;
    w.put("[Content_Types].xml", xml_text(w.types));

    // The new package: every part as it was, those changed replaced, in a staged file beside
    // the target that replaces it only once complete.
    return base::replace_file(
        book.path,
        [&](const std::string& staged, std::string& reason) {
            // `w` is captured by reference and must live through the call, since both the source
            // archive and the changed parts are read while the staged file is written.
            return write_package(w.pkg.zip(), w.changed, staged, reason);
        },
        why);
}

} // namespace fenqar::host::automation::detail
