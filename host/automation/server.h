// The spreadsheet-application server's model: the open workbooks, their sheets' geometry,
// selections and placed pictures. Internal to host/automation.
#pragma once

#include "host/automation/ole.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace fenqar::host::automation::detail {

class Dispatch : public std::enable_shared_from_this<Dispatch> {
public:
    virtual ~Dispatch() = default;
    // `member` is in lower case. A property read is a call without arguments.
    virtual OleAny invoke(std::string_view member, const std::vector<OleAny>& arguments) = 0;
    virtual OleAny put(std::string_view member, const OleAny& value);
    // A client starts or stops holding this object.
    virtual void attach() {}
    virtual void detach() {}
};

// The runtime's texts for a refused request.
OleAny no_function(std::string_view member);
OleAny no_property(std::string_view member);
OleAny gone(std::string_view member);
OleAny refused(std::string_view member, std::string_view why);

// Sizes along one axis of a sheet in whole pixels at 96 dpi: a default size and the sizes that
// differ from it, with running sums, so that a position is a binary search.
class Axis {
public:
    void set_default(int32_t pixels) { default_ = pixels; }
    // The number of indexes the sheet has (rows or columns of its format).
    void set_count(int64_t count);
    // Sizes of index `first`..`last` (from 1); calls in increasing order of index, not
    // overlapping. Call finish() once all are given.
    void set(int64_t first, int64_t last, int32_t pixels);
    void finish();
    int64_t count() const { return count_; }
    // Pixels from the sheet's edge to the start of index `i` (from 1).
    int64_t start(int64_t i) const;
    int32_t size(int64_t i) const;
    // The index whose extent holds `pixels` (the last index for positions beyond them all).
    int64_t at(int64_t pixels) const;

private:
    struct Run {
        int64_t first, last;
        int32_t pixels;
        int64_t before; // pixels of every index before `first`
    };
    int32_t default_ = 20;
    int64_t count_ = 1048576;
    std::vector<Run> runs_;
};

inline double pixels_to_points(int64_t pixels) {
    return static_cast<double>(pixels) * 0.75;
}

struct Image {
    std::string data;
    std::string extension;     // png, jpeg, bmp, gif
    int width = 0, height = 0; // pixels
};
// Reads a picture file; false with `why` when it is no image the server can place.
bool read_image(const std::string& path, Image& image, std::string& why);
bool image_from_bytes(std::string data, Image& image, std::string& why);
// The first image of a GIF as PNG; false for a GIF that cannot be decoded.
bool gif_to_png(const std::string& gif, std::string& png);

struct Shape {
    uint32_t id = 0; // distinct within the sheet
    Image image;
    double left = 0, top = 0, width = 0, height = 0; // points
    bool lock_aspect = true;
};

struct Sheet {
    std::string name;
    std::string part; // the sheet's part in an .xlsx package; "" for .xls
    Axis columns, rows;
    std::vector<Shape> shapes;
    uint32_t next_shape = 1;
    int64_t active_row = 1, active_column = 1;
    // The selection: the active cell's range, or a shape.
    uint32_t selected_shape = 0;
    int64_t sel_row = 1, sel_column = 1;
};

enum class BookFormat { xlsx, xls };

struct Book {
    uint64_t id = 0;
    std::string path;
    BookFormat format = BookFormat::xlsx;
    std::vector<Sheet> sheets;
    size_t active_sheet = 0;
    std::string original; // the file's bytes as opened: every save starts from them
};

// Opening and saving by format; false with `why`.
bool load_xlsx(const std::string& path, Book& book, std::string& why);
bool save_xlsx(const Book& book, std::string& why);
bool load_xls(const std::string& path, Book& book, std::string& why);
bool save_xls(const Book& book, std::string& why);

// The widest digit of a font at 96 dpi, in pixels and their fractions as the font's design gives
// it (unhinted); 7 when the face cannot be opened.
double max_digit_width(const std::string& face, double points);
// Sheet sizes in whole pixels, as the spreadsheet application lays a sheet out: a column of
// `chars` widths of the widest digit (a written width holds the cell padding already); a
// default column of `chars` digits and the padding of 5 pixels; a row of `points` height.
int32_t column_pixels(double chars, double digit);
int32_t default_column_pixels(double chars, double digit);
int32_t row_pixels(double points);

// "A1" style reference of a cell (both from 1).
std::string cell_ref(int64_t row, int64_t column);

std::shared_ptr<Dispatch> make_application();

} // namespace fenqar::host::automation::detail
