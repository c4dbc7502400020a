// The "Excel.Application" server's objects: the application, its workbooks, sheets, ranges,
// pictures and window, reached by name.
#include "host/automation/clipboard.h"
#include "host/automation/server.h"
#include "host/base/text.h"
#include "host/ui/runtime.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Serves calls made by member name by turning them into work on workbooks held in memory. Control
// enters through invoke or put, which check that the application has not ended, then goes to the
// request or assign of the node's class; nodes tied to a workbook first look it up again by id.
// The nodes share one Application and otherwise carry just ids and positions, so a node can
// outlive its target and then answers with gone. Workbooks enter through open, are changed in
// memory and reach the disk through save.
extern char** environ;

namespace fenqar::host::automation::detail {

namespace {

constexpr long xl_maximized = -4137, xl_minimized = -4140, xl_normal = -4143;

class Application {
public:
    // Owned through pointers so that a Book keeps its address when the vector grows; active and
    // the Book references passed to the nodes depend on that.
    std::vector<std::unique_ptr<Book>> books;
    // Points into books or is null, so whatever removes a Book must also reset or move this
    // pointer.
    Book* active = nullptr;
    // Once ended is set nothing here clears it, so an application that has quit cannot be brought
    // back through its remaining nodes.
    bool visible = false, alerts = true, ended = false;
    long window_state = xl_normal;
    int connections = 0;
    // Goes up with each attempt to load a file and is never set back, so the id of a closed
    // workbook cannot come to mean a later one.
    uint64_t next_book = 1;

    Book* find(uint64_t id) const {
        for (const auto& b : books)
            if (b->id == id) return b.get();
        return nullptr;
    }
    void close_all() {
        books.clear();
        active = nullptr;
    }
    void end() {
        close_all();
        ended = true;
    }
};

// The desktop's opener: FENQAR_DESKTOP_OPENER names the program (empty: none), else xdg-open
// when it is on the PATH.
std::string desktop_opener() {
    // A variable that is set but empty returns an empty string, the same answer as finding no
    // program, and the PATH is then not searched.
    if (const char* set = std::getenv("FENQAR_DESKTOP_OPENER")) return set;
    const char* path = std::getenv("PATH");
    std::string_view dirs = path != nullptr ? path : "/usr/bin:/bin";
    while (!dirs.empty()) {
        size_t colon = dirs.find(':');
        std::string dir(dirs.substr(0, colon));
        dirs = colon == std::string_view::npos ? std::string_view() : dirs.substr(colon + 1);
        // An empty PATH entry, as in "/usr/bin::/bin", is skipped; without this the candidate
        // would be "/xdg-open" in the root directory.
        if (dir.empty()) continue;
        std::string candidate = dir + "/xdg-open";
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return "";
}

// Runs the opener on `file` as an argument vector (no shell); the child is reaped aside.
void hand_to_desktop(const std::string& file) {
    std::string opener = desktop_opener();
    if (opener.empty()) {
        ui::Warn("no desktop opener (xdg-open) to show " + file + " with");
        return;
    }
    // The vector must end with a null pointer. It borrows the characters of opener and file, which
    // both stay alive until the spawn call has returned.
    std::vector<char*> argv = {opener.data(), const_cast<char*>(file.c_str()), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, opener.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
        ui::Warn("the desktop opener " + opener + " did not start to show " + file);
        return;
    }
    // Waiting on a detached thread lets the caller go on at once while the finished child is still
    // collected and does not stay behind as a zombie. The pid is captured by value because this
    // function returns first.
    std::thread([pid] {
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
}

std::optional<int64_t> whole(const OleAny& v) {
    auto n = v.number();
    if (!n || !std::isfinite(*n)) return std::nullopt;
    double r = std::round(*n);
    if (r < -9e15 || r > 9e15) return std::nullopt;
    return static_cast<int64_t>(r);
}

OleAny bad_args(std::string_view member) {
    return OleAny::error(OleStatus::bad_arguments, "Error calling external object function " +
                                                       std::string(member) + ": wrong arguments");
}

// Every object of the server holds the application; once it has ended, every request fails.
class Node : public Dispatch {
public:
    explicit Node(std::shared_ptr<Application> app) : app_(std::move(app)) {}
    void attach() override { ++app_->connections; }
    // When the last connection goes, a hidden application ends and drops its workbooks, while a
    // visible one keeps running. The Application object itself lives on until the last node
    // releases its shared pointer.
    void detach() override {
        if (--app_->connections <= 0 && !app_->visible && !app_->ended) app_->end();
    }

    // Final, so that no node class can get round the check for an ended application; subclasses
    // supply request and assign instead. Member names are compared with lower-case literals
    // further down, so they must arrive in lower case.
    OleAny invoke(std::string_view member, const std::vector<OleAny>& args) final {
        if (app_->ended) return gone(member);
        return request(member, args);
    }
    OleAny put(std::string_view member, const OleAny& value) final {
        if (app_->ended) return gone(member);
        return assign(member, value);
    }

protected:
    virtual OleAny request(std::string_view member, const std::vector<OleAny>& args) = 0;
    virtual OleAny assign(std::string_view member, const OleAny&) { return no_property(member); }

    // These four build node types that derive from Node and are not complete at this point, which
    // is why their bodies stand after AppNode.
    OleAny application() const;
    OleAny book_object(const Book& b) const;
    OleAny sheet_object(const Book& b, size_t sheet) const;
    OleAny selection() const;

    std::shared_ptr<Application> app_;
};

template <class T, class... A>
OleAny make(A&&... a) {
    // The cast to the base pointer gives OleAny the same pointer type for whichever node class is
    // made.
    return OleAny(std::static_pointer_cast<Dispatch>(std::make_shared<T>(std::forward<A>(a)...)));
}

// A node that belongs to one workbook, and often one sheet of it.
class BookNode : public Node {
public:
    // The sheet defaults to 0 for nodes that stand for a whole workbook. They still pass the sheet
    // check in request, because open admits no workbook without a sheet.
    BookNode(std::shared_ptr<Application> app, uint64_t book, size_t sheet = 0)
        : Node(std::move(app)), book_id_(book), sheet_(sheet) {}

protected:
    OleAny request(std::string_view member, const std::vector<OleAny>& args) final {
        Book* b = app_->find(book_id_);
        // After this check the overrides of on may index b.sheets[sheet_] without testing the
        // range again. A workbook that was closed since the node was made is caught here too.
        if (b == nullptr || sheet_ >= b->sheets.size()) return gone(member);
        return on(*b, member, args);
    }
    OleAny assign(std::string_view member, const OleAny& value) final {
        Book* b = app_->find(book_id_);
        if (b == nullptr || sheet_ >= b->sheets.size()) return gone(member);
        return on_assign(*b, member, value);
    }
    virtual OleAny on(Book& b, std::string_view member, const std::vector<OleAny>& args) = 0;
    virtual OleAny on_assign(Book&, std::string_view member, const OleAny&) {
        return no_property(member);
    }
    // Both parts must hold: a sheet can be the active one of its own workbook while another
    // workbook is in front.
    bool is_active_sheet(const Book& b) const {
        return app_->active == &b && b.active_sheet == sheet_;
    }

    uint64_t book_id_;
    size_t sheet_;
};

// Names a picture by its id instead of a pointer, since adding or deleting shapes moves the
// elements of the sheet's vector. The pointer from find is good only until that vector next
// changes.
class ShapeNode : public BookNode {
public:
    ShapeNode(std::shared_ptr<Application> app, uint64_t book, size_t sheet, uint32_t shape)
        : BookNode(std::move(app), book, sheet), shape_(shape) {}

protected:
    Shape* find(Book& b) {
        for (Shape& s : b.sheets[sheet_].shapes)
            if (s.id == shape_) return &s;
        return nullptr;
    }
    OleAny on(Book& b, std::string_view m, const std::vector<OleAny>& args) override {
        Shape* s = find(b);
        if (s == nullptr) return gone(m);
        if (!args.empty()) return bad_args(m);
        if (m == "select") {
            if (!is_active_sheet(b))
                return refused(m, "the picture's sheet is not the active sheet");
            b.sheets[sheet_].selected_shape = s->id;
            return OleAny(true);
        }
        // Yields another node for the same shape, so sizes and positions can be set through the
        // range or the picture with the same effect.
        if (m == "shaperange") return make<ShapeNode>(app_, book_id_, sheet_, shape_);
        if (m == "lockaspectratio") return OleAny(s->lock_aspect);
        if (m == "left") return OleAny(s->left);
        if (m == "top") return OleAny(s->top);
        if (m == "width") return OleAny(s->width);
        if (m == "height") return OleAny(s->height);
        if (m == "name") return OleAny("Picture " + std::to_string(s->id));
        if (m == "delete") {
            auto& shapes = b.sheets[sheet_].shapes;
            shapes.erase(std::remove_if(shapes.begin(), shapes.end(),
                                        [&](const Shape& x) { return x.id == shape_; }),
                         shapes.end());
            // A selected_shape of 0 means that no picture is selected. Clearing it here keeps
            // selection from handing out a node for a shape that is gone; the selected cell then
            // counts again.
            if (b.sheets[sheet_].selected_shape == shape_) b.sheets[sheet_].selected_shape = 0;
            return OleAny(true);
        }
        return no_function(m);
    }
    OleAny on_assign(Book& b, std::string_view m, const OleAny& value) override {
        Shape* s = find(b);
        if (s == nullptr) return gone(m);
        if (m == "lockaspectratio") {
            auto v = value.boolean();
            if (!v) return bad_args(m);
            s->lock_aspect = *v;
            return {};
        }
        auto v = value.number();
        if (!v || !std::isfinite(*v)) return bad_args(m);
        double x = *v;
        if (m == "left" || m == "top") {
            (m == "left" ? s->left : s->top) = std::max(0.0, x);
            return {};
        }
        if (m == "width" || m == "height") {
            if (x < 0) return refused(m, "a size below 0");
            double& side = m == "width" ? s->width : s->height;
            double& other = m == "width" ? s->height : s->width;
            // The other side must be scaled before side is overwritten, as the factor needs the
            // old value. With a locked 200 by 100 picture, setting the width to 50 makes the
            // height 100 * 50 / 200 = 25. A side of 0 gives no ratio, so then only the named side
            // changes.
            if (s->lock_aspect && side > 0) other = other * x / side;
            side = x;
            return {};
        }
        return no_property(m);
    }

    uint32_t shape_;
};

// A new shape at the sheet's active cell, at the image's natural size.
uint32_t place(Sheet& sh, Image image, double points_per_pixel) {
    Shape s;
    s.id = sh.next_shape++;
    s.left = pixels_to_points(sh.columns.start(sh.active_column));
    s.top = pixels_to_points(sh.rows.start(sh.active_row));
    // The size must be read before the image is moved into the shape below.
    s.width = image.width * points_per_pixel;
    s.height = image.height * points_per_pixel;
    s.image = std::move(image);
    sh.shapes.push_back(std::move(s));
    // Returns the id and not a reference, because a later push_back may move the shapes.
    return sh.shapes.back().id;
}

class PicturesNode : public BookNode {
public:
    using BookNode::BookNode;

protected:
    OleAny on(Book& b, std::string_view m, const std::vector<OleAny>& args) override {
        Sheet& sh = b.sheets[sheet_];
        if (m == "count") return OleAny(static_cast<double>(sh.shapes.size()));
        if (m != "insert") return no_function(m);
        if (args.size() != 1 || !args[0].text()) return bad_args(m);
        Image img;
        std::string why;
        // The image is read in full before place is called, so a file that fails to load leaves
        // the sheet as it was.
        if (!read_image(*args[0].text(), img, why)) return refused(m, why);
        // 0.75 points per pixel is 72 / 96, so an image 400 pixels wide becomes 300 points wide.
        // Unlike paste, insert leaves the selection alone and returns the new shape to the caller.
        uint32_t id = place(sh, std::move(img), 0.75);
        return make<ShapeNode>(app_, book_id_, sheet_, id);
    }
};

// Stands for a single cell, with row and column counted from 1. The cells member has checked the
// range before it makes one.
class RangeNode : public BookNode {
public:
    RangeNode(std::shared_ptr<Application> app, uint64_t book, size_t sheet, int64_t row,
              int64_t column)
        : BookNode(std::move(app), book, sheet), row_(row), column_(column) {}

protected:
    OleAny on(Book& b, std::string_view m, const std::vector<OleAny>& args) override {
        Sheet& sh = b.sheets[sheet_];
        if (!args.empty()) return bad_args(m);
        if (m == "select" || m == "activate") {
            if (!is_active_sheet(b)) return refused(m, "the range's sheet is not the active sheet");
            // The active cell is also where place puts the next picture, so selecting a cell
            // before insert or paste decides the picture's top left corner.
            sh.active_row = row_;
            sh.active_column = column_;
            if (m == "select" || sh.selected_shape != 0 || row_ != sh.sel_row ||
                column_ != sh.sel_column) {
                // Picking a cell drops the picture selection; otherwise selection would go on
                // returning the picture, which it prefers to the cell.
                sh.selected_shape = 0;
                sh.sel_row = row_;
                sh.sel_column = column_;
            }
            return OleAny(true);
        }
        if (m == "left") return OleAny(pixels_to_points(sh.columns.start(column_)));
        if (m == "top") return OleAny(pixels_to_points(sh.rows.start(row_)));
        if (m == "width") return OleAny(pixels_to_points(sh.columns.size(column_)));
        if (m == "height") return OleAny(pixels_to_points(sh.rows.size(row_)));
        if (m == "row") return OleAny(static_cast<double>(row_));
        if (m == "column") return OleAny(static_cast<double>(column_));
        if (m == "address") return OleAny(cell_ref(row_, column_));
        return no_function(m);
    }

    int64_t row_, column_;
};

class SheetNode : public BookNode {
public:
    using BookNode::BookNode;

protected:
    OleAny on(Book& b, std::string_view m, const std::vector<OleAny>& args) override {
        Sheet& sh = b.sheets[sheet_];
        if (m == "cells") {
            if (args.size() != 2) return bad_args(m);
            // Numbers are rounded before the range check, so cells(2.4, 1) means row 2, while
            // cells(0.4, 1) rounds to row 0 and is refused.
            auto r = whole(args[0]), c = whole(args[1]);
            if (!r || !c || *r < 1 || *c < 1 || *r > sh.rows.count() || *c > sh.columns.count())
                return bad_args(m);
            return make<RangeNode>(app_, book_id_, sheet_, *r, *c);
        }
        if (!args.empty()) return bad_args(m);
        if (m == "pictures") return make<PicturesNode>(app_, book_id_, sheet_);
        if (m == "name") return OleAny(sh.name);
        if (m == "index") return OleAny(static_cast<double>(sheet_ + 1));
        if (m == "activate" || m == "select") {
            // Brings the workbook to the front as well as the sheet, since is_active_sheet asks
            // for both before a cell or picture may be selected.
            app_->active = &b;
            b.active_sheet = sheet_;
            return OleAny(true);
        }
        if (m == "paste") {
            auto clip = GetClipboardImage();
            if (!clip) return refused(m, "the clipboard holds no picture");
            Image img;
            std::string why;
            if (!image_from_bytes(std::move(clip->png), img, why)) return refused(m, why);
            // Scales by the clipboard's own resolution: 400 pixels at 144 dpi give 400 * 72 / 144
            // = 200 points. The lower bound of 1 keeps a dpi of 0 from dividing by zero. Only the
            // png bytes were moved out above, so dpi can still be read.
            uint32_t id = place(sh, std::move(img), 72.0 / std::max(1, clip->dpi));
            // The pasted picture becomes the sheet's selection, which is how a caller reaches it
            // afterwards, as paste itself returns just true.
            sh.selected_shape = id;
            return OleAny(true);
        }
        return no_function(m);
    }
};

class SheetsNode : public BookNode {
public:
    using BookNode::BookNode;

protected:
    OleAny on(Book& b, std::string_view m, const std::vector<OleAny>& args) override {
        if (m == "count") return OleAny(static_cast<double>(b.sheets.size()));
        if (m != "item") return no_function(m);
        if (args.size() != 1) return bad_args(m);
        // Text that also yields a number is handled as an index below, not as a name. Other text
        // is matched without regard to ASCII case, and the first sheet that fits wins.
        if (args[0].kind() == OleAny::Kind::text && !args[0].number()) {
            for (size_t i = 0; i < b.sheets.size(); ++i) {
                if (base::iequal_ascii(b.sheets[i].name, *args[0].text()))
                    return sheet_object(b, i);
            }
            return refused(m, "no sheet of that name");
        }
        auto i = whole(args[0]);
        if (!i || *i < 1 || *i > static_cast<int64_t>(b.sheets.size()))
            return refused(m, "no sheet at that index");
        // Callers count sheets from 1 and the vector from 0, so item 1 is sheets[0].
        return sheet_object(b, static_cast<size_t>(*i - 1));
    }
};

class BookObj : public BookNode {
public:
    using BookNode::BookNode;

protected:
    OleAny on(Book& b, std::string_view m, const std::vector<OleAny>& args) override {
        if (m == "worksheets" || m == "sheets") {
            if (args.empty()) return make<SheetsNode>(app_, book_id_);
            // Arguments given straight to the collection are a short form of item, so
            // worksheets(2) and worksheets.item(2) take the same path.
            return make<SheetsNode>(app_, book_id_).call("item", args);
        }
        if (!args.empty() && m != "close") return bad_args(m);
        if (m == "activesheet") return sheet_object(b, b.active_sheet);
        if (m == "name") {
            size_t slash = b.path.rfind('/');
            // Keeps what follows the last slash: "/data/plan.xls" gives "plan.xls". Without a
            // slash the whole path is the name.
            return OleAny(b.path.substr(slash == std::string::npos ? 0 : slash + 1));
        }
        if (m == "fullname") return OleAny(b.path);
        if (m == "activate") {
            app_->active = &b;
            return OleAny(true);
        }
        if (m == "save") {
            std::string why;
            // The format was set from the file's content when it was opened, so a workbook is
            // written back in the kind it was read as, whatever its extension.
            bool saved = b.format == BookFormat::xlsx ? save_xlsx(b, why) : save_xls(b, why);
            if (!saved) return refused(m, why);
            return OleAny(true);
        }
        if (m == "close") {
            auto& books = app_->books;
            // The active pointer has to be dealt with before the erase, which destroys b. From
            // there on only the address of b may be compared; nothing may read through it.
            if (app_->active == &b) app_->active = nullptr;
            books.erase(std::remove_if(books.begin(), books.end(),
                                       [&](const auto& p) { return p.get() == &b; }),
                        books.end());
            // If the active workbook was the one closed, the last one in the list takes its place.
            // Closing a workbook in the background leaves the active one unchanged. Nothing is
            // saved on the way.
            if (app_->active == nullptr && !books.empty()) app_->active = books.back().get();
            return OleAny(true);
        }
        return no_function(m);
    }
};

class BooksNode : public Node {
public:
    using Node::Node;

protected:
    OleAny request(std::string_view m, const std::vector<OleAny>& args) override {
        if (m == "count") return OleAny(static_cast<double>(app_->books.size()));
        if (m == "close") {
            if (!args.empty()) return bad_args(m);
            app_->close_all();
            return OleAny(true);
        }
        if (m == "item") {
            if (args.size() != 1) return bad_args(m);
            auto i = whole(args[0]);
            if (!i || *i < 1 || *i > static_cast<int64_t>(app_->books.size()))
                return refused(m, "no workbook at that index");
            return book_object(*app_->books[static_cast<size_t>(*i - 1)]);
        }
        if (m != "open") return no_function(m);
        if (args.empty() || !args[0].text()) return bad_args(m);
        std::string path = *args[0].text();
        if (path.empty() || path.front() != '/')
            return refused(m, "'" + path + "' is no absolute path");
        for (const auto& b : app_->books)
            if (b->path == path) {
                app_->active = b.get();
                return book_object(*b);
            }
        struct stat st {};
        if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            return refused(m, "'" + path + "' could not be found");
        auto book = std::make_unique<Book>();
        book->id = app_->next_book++;
        book->path = path;
        std::string why;
        // Starts as zeros, so a file that cannot be opened or is too short matches neither
        // signature below and is reported as no workbook.
        char magic[8] = {};
        if (FILE* f = std::fopen(path.c_str(), "rb")) {
            size_t n = std::fread(magic, 1, sizeof magic, f);
            std::fclose(f);
            if (n < 4) magic[0] = 0;
        }
        bool loaded = false;
        // The leading bytes choose the loader, not the file's extension. The explicit lengths make
        // the views compare a fixed number of bytes.
        if (std::string_view(magic, 4) == std::string_view("PK\x03\x04", 4)) {
            book->format = BookFormat::xlsx;
            loaded = load_xlsx(path, *book, why);
        } else if (std::string_view(magic, 8) ==
                   std::string_view("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)) {
            book->format = BookFormat::xls;
            loaded = load_xls(path, *book, why);
        } else {
            why = "'" + path + "' is no workbook";
        }
        // The workbook joins the list only after it has loaded and shown at least one sheet, so a
        // failed open leaves the list and the active workbook as they were. Other code here relies
        // on that first sheet being there.
        if (!loaded) return refused(m, why);
        if (book->sheets.empty()) return refused(m, "'" + path + "' holds no sheet");
        book->active_sheet = 0;
        app_->books.push_back(std::move(book));
        app_->active = app_->books.back().get();
        return book_object(*app_->active);
    }
};

class WindowNode : public Node {
public:
    using Node::Node;

protected:
    OleAny request(std::string_view m, const std::vector<OleAny>& args) override {
        if (!args.empty()) return bad_args(m);
        if (m == "windowstate") return OleAny(static_cast<double>(app_->window_state));
        return no_function(m);
    }
    OleAny assign(std::string_view m, const OleAny& value) override {
        if (m != "windowstate") return no_property(m);
        auto v = whole(value);
        // Only the three known states are accepted, so window_state always holds one of them. It
        // is kept on the Application, and every window node therefore reports the same state.
        if (!v || (*v != xl_maximized && *v != xl_minimized && *v != xl_normal)) return bad_args(m);
        app_->window_state = static_cast<long>(*v);
        return {};
    }
};

class AppNode : public Node {
public:
    using Node::Node;

protected:
    OleAny request(std::string_view m, const std::vector<OleAny>& args) override {
        if (m == "workbooks") {
            if (args.empty()) return make<BooksNode>(app_);
            return make<BooksNode>(app_).call("item", args);
        }
        if (!args.empty()) return bad_args(m);
        if (m == "application") return application();
        if (m == "name") return OleAny("Microsoft Excel");
        if (m == "visible") return OleAny(app_->visible);
        if (m == "displayalerts") return OleAny(app_->alerts);
        if (m == "activeworkbook")
            return app_->active != nullptr ? book_object(*app_->active) : OleAny();
        if (m == "activesheet")
            return app_->active != nullptr ? sheet_object(*app_->active, app_->active->active_sheet)
                                           : OleAny();
        if (m == "activewindow") return app_->active != nullptr ? make<WindowNode>(app_) : OleAny();
        if (m == "selection") return selection();
        if (m == "quit") {
            // Ends the application even if it is visible or others are still connected; their next
            // request is answered with gone.
            app_->end();
            return OleAny(true);
        }
        return no_function(m);
    }
    OleAny assign(std::string_view m, const OleAny& value) override {
        auto v = value.boolean();
        if (m == "visible") {
            if (!v) return bad_args(m);
            // The files are handed over only on the change from hidden to visible, so setting true
            // twice does not open them twice. The desktop program is given the path of the file on
            // disk, so changes must be saved first to be seen there.
            if (*v && !app_->visible)
                for (const auto& b : app_->books)
                    hand_to_desktop(b->path);
            app_->visible = *v;
            return {};
        }
        if (m == "displayalerts") {
            if (!v) return bad_args(m);
            app_->alerts = *v;
            return {};
        }
        return no_property(m);
    }
};

OleAny Node::application() const {
    return make<AppNode>(app_);
}

OleAny Node::book_object(const Book& b) const {
    return make<BookObj>(app_, b.id);
}

OleAny Node::sheet_object(const Book& b, size_t sheet) const {
    return make<SheetNode>(app_, b.id, sheet);
}

OleAny Node::selection() const {
    Book* b = app_->active;
    if (b == nullptr) return OleAny();
    // The index needs no check: open sets it to 0 on a workbook with at least one sheet, and
    // activating a sheet stores a position that BookNode has just checked.
    const Sheet& sh = b->sheets[b->active_sheet];
    if (sh.selected_shape != 0)
        return make<ShapeNode>(app_, b->id, b->active_sheet, sh.selected_shape);
    return make<RangeNode>(app_, b->id, b->active_sheet, sh.sel_row, sh.sel_column);
}

} // namespace

std::shared_ptr<Dispatch> make_application() {
    // Each call starts a separate Application with its own workbooks. The new node counts as a
    // connection only once attach is called on it.
    return std::make_shared<AppNode>(std::make_shared<Application>());
}

} // namespace fenqar::host::automation::detail
