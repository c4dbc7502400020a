// Opening an .xls file for the server (its compound document and BIFF8 records) and saving it
// with its placed pictures as drawing records of the sheets and a drawing group of the
// workbook.
#include "host/automation/server.h"
#include "host/base/file.h"
#include "host/base/text.h"
#include "host/workbook/cfb.h"
#include "host/workbook/xls_records.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace fenqar::host::automation::detail {

namespace {

namespace xls = workbook::xls;
using xls::put16;
using xls::put32;
using xls::rd16;
using xls::rd32;
using xls::wr16;
using xls::wr32;

// The "Workbook" (or "Book") stream of a compound document.
bool read_stream(const std::string& file, std::string& out, std::string& why) {
    if (file.size() < 512 || file.compare(0, 8, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1") != 0) {
        why = "no compound document";
        return false;
    }
    uint32_t shift = rd16(file, 30);
    if (shift != 9 && shift != 12) {
        why = "an unknown sector size";
        return false;
    }
    size_t sector = size_t{1} << shift;
    uint32_t fat_sectors = rd32(file, 44), dir_start = rd32(file, 48);
    uint32_t mini_cutoff = rd32(file, 56), difat_start = rd32(file, 68);
    auto at = [&](uint32_t s) { return (static_cast<size_t>(s) + 1) * sector; };
    std::vector<uint32_t> fat_list;
    for (int i = 0; i < 109 && fat_list.size() < fat_sectors; ++i)
        fat_list.push_back(rd32(file, 76 + static_cast<size_t>(i) * 4));
    for (uint32_t d = difat_start; fat_list.size() < fat_sectors && d < 0xFFFFFFFA;) {
        if (at(d) + sector > file.size()) break;
        for (size_t k = 0; k + 1 < sector / 4 && fat_list.size() < fat_sectors; ++k)
            fat_list.push_back(rd32(file, at(d) + k * 4));
        d = rd32(file, at(d) + sector - 4);
    }
    std::vector<uint32_t> fat;
    for (uint32_t s : fat_list) {
        if (at(s) + sector > file.size()) {
            why = "a damaged allocation table";
            return false;
        }
        for (size_t k = 0; k < sector / 4; ++k)
            fat.push_back(rd32(file, at(s) + k * 4));
    }
    auto chain = [&](uint32_t start, std::string& data) {
        size_t steps = 0;
        for (uint32_t s = start; s < 0xFFFFFFFA; s = s < fat.size() ? fat[s] : 0xFFFFFFFE) {
            if (at(s) + sector > file.size() || ++steps > fat.size()) return false;
            data.append(file, at(s), sector);
        }
        return true;
    };
    std::string dir;
    if (!chain(dir_start, dir)) {
        why = "a damaged directory";
        return false;
    }
    for (size_t e = 0; e + 128 <= dir.size(); e += 128) {
        uint16_t name_len = rd16(dir, e + 64);
        std::string name;
        for (size_t k = 0; k + 2 < name_len && k < 64; k += 2)
            name += static_cast<char>(dir[e + k]);
        if (static_cast<unsigned char>(dir[e + 66]) != 2) continue; // a stream
        if (name != "Workbook" && name != "Book") continue;
        uint32_t start = rd32(dir, e + 116), size = rd32(dir, e + 120);
        if (size < mini_cutoff) {
            why = "a workbook stream in the mini stream, which this server does not read";
            return false;
        }
        std::string data;
        if (!chain(start, data) || data.size() < size) {
            why = "a damaged workbook stream";
            return false;
        }
        data.resize(size);
        out = std::move(data);
        return true;
    }
    why = "no workbook stream";
    return false;
}

struct Record {
    uint16_t id;
    size_t at; // of the header
    size_t len;
};

// Records from `pos` up to and including the next EOF.
std::vector<Record> substream(const std::string& s, size_t pos) {
    std::vector<Record> out;
    while (pos + 4 <= s.size()) {
        uint16_t id = rd16(s, pos), len = rd16(s, pos + 2);
        if (pos + 4 + len > s.size()) break;
        out.push_back({id, pos, len});
        pos += 4 + len;
        if (id == xls::record::eof) break;
    }
    return out;
}

std::string biff_string8(const std::string& s, size_t at, size_t cch) {
    bool wide = (static_cast<unsigned char>(s[at]) & 1) != 0;
    std::string out;
    ++at;
    for (size_t i = 0; i < cch && at + (wide ? 2 : 1) <= s.size(); ++i) {
        uint32_t c = wide ? rd16(s, at) : static_cast<unsigned char>(s[at]);
        at += wide ? 2 : 1;
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

int32_t twips_pixels(uint32_t twips) {
    return row_pixels(static_cast<double>(twips) / 20.0);
}

// The widest digit of the file's default font in pixels. The faces a workbook names by
// default take their design's width, so that pictures land where a reader that has the font
// (or one of its metrics) puts the cells, whatever stands in for a missing font here.
double default_digit(const std::string& face, double points) {
    const double pixels = points * 96.0 / 72.0;
    if (base::iequal_ascii(face, "calibri")) return pixels * 1038.0 / 2048.0;
    if (base::iequal_ascii(face, "arial")) return pixels * 1139.0 / 2048.0;
    return max_digit_width(face, points);
}

struct SheetAt {
    size_t boundsheet; // record offset of its BOUNDSHEET
    uint32_t bof;      // stream offset of its BOF
};

} // namespace

bool load_xls(const std::string& path, Book& book, std::string& why) {
    std::string file;
    if (auto status = base::read_file(path, file); status != base::read_status::ok) {
        why = base::read_fault(path, status);
        return false;
    }
    std::string s;
    if (!read_stream(file, s, why)) {
        why = "'" + path + "': " + why;
        return false;
    }
    auto globals = substream(s, 0);
    if (globals.empty() || globals[0].id != xls::record::bof ||
        rd16(s, globals[0].at + 4) != xls::record::biff8) {
        why = "'" + path + "' is no BIFF8 workbook";
        return false;
    }
    double digit = 7;
    bool font_seen = false;
    for (const Record& r : globals) {
        size_t d = r.at + 4;
        if (r.id == xls::record::font && !font_seen && r.len >= 16) { // the first is the default
            font_seen = true;
            double points = rd16(s, d) / 20.0;
            std::string face = biff_string8(s, d + 15, static_cast<unsigned char>(s[d + 14]));
            if (!face.empty()) digit = default_digit(face, points);
        }
        if (r.id == xls::record::boundsheet && r.len >= 8) {
            if (static_cast<unsigned char>(s[d + 5]) != 0) continue; // charts, macros
            Sheet sh;
            sh.name = biff_string8(s, d + 7, static_cast<unsigned char>(s[d + 6]));
            sh.columns.set_count(256);
            sh.rows.set_count(65536);
            uint32_t bof = rd32(s, d);
            auto recs = substream(s, bof);
            int32_t default_col = default_column_pixels(8, digit);
            for (const Record& q : recs)
                if (q.id == xls::record::defcolwidth && q.len >= 2)
                    default_col = default_column_pixels(rd16(s, q.at + 4), digit);
            sh.columns.set_default(default_col);
            std::vector<std::pair<int64_t, std::pair<int64_t, int32_t>>> cols;
            std::vector<std::pair<int64_t, int32_t>> rows;
            for (const Record& q : recs) {
                size_t e = q.at + 4;
                if (q.id == xls::record::defaultrowheight && q.len >= 4) {
                    bool hidden = (rd16(s, e) & 0x0002) != 0;
                    sh.rows.set_default(hidden ? 0 : twips_pixels(rd16(s, e + 2)));
                } else if (q.id == xls::record::colinfo && q.len >= 10) {
                    bool hidden = (rd16(s, e + 8) & 0x0001) != 0;
                    int32_t px = hidden ? 0 : column_pixels(rd16(s, e + 4) / 256.0, digit);
                    cols.push_back({rd16(s, e) + 1, {rd16(s, e + 2) + 1, px}});
                } else if (q.id == xls::record::row && q.len >= 16) {
                    uint16_t height = rd16(s, e + 6);
                    uint32_t flags = rd32(s, e + 12);
                    bool hidden = (flags & 0x20) != 0, custom = (flags & 0x40) != 0;
                    if (hidden || custom || (height & 0x8000) == 0)
                        rows.push_back(
                            {rd16(s, e) + 1, hidden ? 0 : twips_pixels(height & 0x7FFF)});
                }
            }
            std::sort(cols.begin(), cols.end());
            for (const auto& [lo, rest] : cols)
                sh.columns.set(lo, rest.first, rest.second);
            sh.columns.finish();
            std::sort(rows.begin(), rows.end());
            for (const auto& [r0, px] : rows)
                sh.rows.set(r0, r0, px);
            sh.rows.finish();
            book.sheets.push_back(std::move(sh));
        }
    }
    book.original = std::move(s);
    return true;
}

namespace {

// An OfficeArt record header.
void art(std::string& d, uint16_t ver, uint16_t inst, uint16_t type, uint32_t len) {
    put16(d, static_cast<uint16_t>((ver & 0xF) | (inst << 4)));
    put16(d, type);
    put32(d, len);
}

// A record whose data may exceed one record: the rest goes in CONTINUE records.
void record(std::string& out, uint16_t id, std::string_view data) {
    size_t at = 0;
    bool first = true;
    do {
        size_t n = std::min(xls::max_record_data, data.size() - at);
        put16(out, first ? id : xls::record::continued);
        put16(out, static_cast<uint16_t>(n));
        out.append(data.substr(at, n));
        at += n;
        first = false;
    } while (at < data.size());
}

struct Blip {
    uint8_t type = 6; // 5 JPEG, 6 PNG, 7 DIB
    std::string data;
    uint32_t refs = 0; // the shapes that show it
};

bool blip_of(const Image& img, Blip& b, std::string& why) {
    if (img.extension == "png") {
        b.type = 6;
        b.data = img.data;
    } else if (img.extension == "jpeg") {
        b.type = 5;
        b.data = img.data;
    } else if (img.extension == "gif") {
        b.type = 6;
        if (!gif_to_png(img.data, b.data)) {
            why = "the GIF picture cannot be decoded";
            return false;
        }
    } else if (img.extension == "bmp" && img.data.size() > 14) {
        b.type = 7;
        b.data = img.data.substr(14); // without the file header
    } else {
        why = "a " + img.extension + " picture cannot be placed in an .xls file";
        return false;
    }
    return true;
}

std::string bse(const Blip& b) {
    std::string blip;
    uint16_t inst = b.type == 6 ? 0x6E0 : b.type == 5 ? 0x46A : 0x7A8;
    uint16_t type = b.type == 6 ? 0xF01E : b.type == 5 ? 0xF01D : 0xF01F;
    // The identifier: any 16 bytes that tell this picture from the others.
    std::string uid(16, '\0');
    uint64_t h = 1469598103934665603ull;
    for (char c : b.data)
        h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    for (int i = 0; i < 8; ++i)
        uid[static_cast<size_t>(i)] = uid[static_cast<size_t>(i + 8)] =
            static_cast<char>(h >> (8 * i));
    art(blip, 0, inst, type, static_cast<uint32_t>(17 + b.data.size()));
    blip += uid;
    blip += '\xFF';
    blip += b.data;
    std::string out;
    art(out, 2, b.type, 0xF007, static_cast<uint32_t>(36 + blip.size()));
    out += static_cast<char>(b.type);
    out += static_cast<char>(b.type == 7 ? 4 : b.type); // the Mac type: PICT for a DIB
    out += uid;
    put16(out, 0x00FF);
    put32(out, static_cast<uint32_t>(blip.size()));
    put32(out, b.refs);
    put32(out, 0);
    out.append(4, '\0');
    out += blip;
    return out;
}

// Each column's width in pixels, to a fraction, as readers of the file reckon it from its
// records: a character is the default font's digit in whole twips; a column without a width of
// its own is DEFCOLWIDTH characters and the room readers add for the default font,
// 40960 / (height in twips - 15) + 50 256ths of a character.
std::vector<double> column_widths(const std::string& s, const std::vector<Record>& globals,
                                  const std::vector<Record>& sheet) {
    double digit = 7;
    double font_twips = 200;
    for (const Record& r : globals) {
        if (r.id != xls::record::font || r.len < 16) continue; // the first is the default
        size_t d = r.at + 4;
        font_twips = rd16(s, d);
        std::string face = biff_string8(s, d + 15, static_cast<unsigned char>(s[d + 14]));
        if (!face.empty()) digit = default_digit(face, font_twips / 20.0);
        break;
    }
    const double digit_twips = std::floor(digit * 15);
    auto pixels = [&](double w256) { return std::round(w256 * digit_twips / 256.0) / 15.0; };
    const double extra = 40960.0 / std::max(font_twips - 15.0, 60.0) + 50.0;
    std::vector<double> widths(256, pixels(8 * 256.0 + extra));
    for (const Record& q : sheet)
        if (q.id == xls::record::defcolwidth && q.len >= 2)
            std::fill(widths.begin(), widths.end(), pixels(rd16(s, q.at + 4) * 256.0 + extra));
    for (const Record& q : sheet) {
        if (q.id != xls::record::colinfo || q.len < 10) continue;
        size_t e = q.at + 4;
        const bool hidden = (rd16(s, e + 8) & 0x0001) != 0;
        for (size_t c = rd16(s, e); c <= rd16(s, e + 2) && c < widths.size(); ++c)
            widths[c] = hidden ? 0 : pixels(rd16(s, e + 4));
    }
    return widths;
}

// Cell (from 0) and offset in 1/1024 of its width of a position in pixels along the widths.
std::pair<uint16_t, uint16_t> column_at(const std::vector<double>& widths, double px) {
    size_t c = 0;
    while (c + 1 < widths.size() && (widths[c] <= 0 || px >= widths[c])) {
        px -= widths[c];
        ++c;
    }
    long frac = widths[c] > 0 ? std::lround(std::max(0.0, px) / widths[c] * 1024) : 0;
    frac = std::clamp(frac, 0L, 1023L);
    return {static_cast<uint16_t>(c), static_cast<uint16_t>(frac)};
}

// Cell (from 0) and offset in 1/1024 of the width (or 1/256 of the height) of a position.
std::pair<uint16_t, uint16_t> anchor_at(const Axis& axis, double points, int parts) {
    double px = std::max(0.0, points) / 0.75;
    int64_t cell = axis.at(static_cast<int64_t>(std::floor(px + 1e-9)));
    int32_t size = axis.size(cell);
    double off = px - static_cast<double>(axis.start(cell));
    long frac = size > 0 ? std::lround(off / size * parts) : 0;
    frac = std::clamp(frac, 0L, static_cast<long>(parts - 1));
    return {static_cast<uint16_t>(cell - 1), static_cast<uint16_t>(frac)};
}

std::string picture_container(const Sheet& sh, const std::vector<double>& widths, const Shape& s,
                              uint32_t spid, uint32_t pib) {
    std::string opt;
    auto prop = [&](uint16_t id, uint32_t v) {
        put16(opt, id);
        put32(opt, v);
    };
    prop(0x4104, pib);        // the picture, by its place in the store
    prop(0x03BF, 0x00080000); // printed
    std::string body;
    art(body, 2, 75, 0xF00A, 8); // a picture frame
    put32(body, spid);
    put32(body, 0x00000A00); // it has an anchor and a shape type
    art(body, 3, 2, 0xF00B, static_cast<uint32_t>(opt.size()));
    body += opt;
    art(body, 0, 0, 0xF010, 18);
    auto [c1, dx1] = anchor_at(sh.columns, s.left, 1024);
    auto [r1, dy1] = anchor_at(sh.rows, s.top, 256);
    // The extent along the widths the file gives, from the cell the picture starts in, so
    // that a reader shows it at its own size.
    double left = static_cast<double>(dx1) / 1024.0 * widths[std::min<size_t>(c1, 255)];
    for (size_t c = 0; c < c1 && c < widths.size(); ++c)
        left += widths[c];
    auto [c2, dx2] = column_at(widths, left + std::max(0.0, s.width) / 0.75);
    auto [r2, dy2] = anchor_at(sh.rows, s.top + s.height, 256);
    put16(body, 0x0002); // moves with its cells, keeps its size
    for (uint16_t v : {c1, dx1, r1, dy1, c2, dx2, r2, dy2})
        put16(body, v);
    art(body, 0, 0, 0xF011, 0);
    std::string out;
    art(out, 0xF, 0, 0xF004, static_cast<uint32_t>(body.size()));
    return out + body;
}

std::string obj_record(uint16_t id) {
    std::string d;
    put16(d, 0x0015); // common object data
    put16(d, 18);
    put16(d, 8); // a picture
    put16(d, id);
    put16(d, 0x6011);
    d.append(12, '\0');
    put16(d, 0x0007); // clipboard format
    put16(d, 2);
    put16(d, 0x0002);
    put16(d, 0x0008); // picture options
    put16(d, 2);
    put16(d, 0x0001);
    put32(d, 0); // end
    std::string out;
    record(out, xls::record::obj, d);
    return out;
}

std::string selection_record(uint8_t pane, int64_t row, int64_t column) {
    std::string d;
    d += static_cast<char>(pane);
    put16(d, static_cast<uint16_t>(row - 1));
    put16(d, static_cast<uint16_t>(column - 1));
    put16(d, 0);
    put16(d, 1);
    put16(d, static_cast<uint16_t>(row - 1));
    put16(d, static_cast<uint16_t>(row - 1));
    d += static_cast<char>(column - 1);
    d += static_cast<char>(column - 1);
    std::string out;
    record(out, xls::record::selection, d);
    return out;
}

// Working values of one save: the pictures' store and shape ids, worked out first, then the new
// stream, copied record by record from the original with the changes made on the way.
struct XlsSave {
    explicit XlsSave(const std::string& original) : s(original) {}

    const std::string& s; // the original stream
    std::vector<Record> globals;
    std::vector<Blip> blips;                             // one for each distinct picture
    std::map<std::string_view, uint32_t> blip_of_data;   // -> its place in the store, from 1
    std::vector<std::vector<uint32_t>> pib;              // each sheet's shapes' places in it
    std::vector<std::pair<uint32_t, uint32_t>> clusters; // drawing id, ids used
    std::vector<uint32_t> first_spid;                    // each sheet's group id; 0 without shapes
    uint32_t drawings = 0, shapes_total = 0, spid_max = 0;
    std::string group; // the drawing group record; empty without pictures

    std::string out;
    std::vector<SheetAt> sheets_at;
    uint32_t dg = 0; // the last drawing written
};

// The store of pictures, in the order first placed; a drawing group of its own would stand
// beside the file's, so a file with drawings takes no pictures.
bool store_pictures(const Book& book, XlsSave& w, std::string& why) {
    bool has_pictures = false;
    for (const Sheet& sh : book.sheets)
        has_pictures = has_pictures || !sh.shapes.empty();
    if (has_pictures)
        for (const Record& r : w.globals)
            if (r.id == xls::record::msodrawinggroup) {
                why = "'" + book.path + "' holds drawings already; pictures cannot be added to it";
                return false;
            }
    w.pib.resize(book.sheets.size());
    for (size_t i = 0; i < book.sheets.size(); ++i)
        for (const Shape& shape : book.sheets[i].shapes) {
            auto [it, added] = w.blip_of_data.try_emplace(shape.image.data, 0);
            if (added) {
                Blip b;
                if (!blip_of(shape.image, b, why)) return false;
                w.blips.push_back(std::move(b));
                it->second = static_cast<uint32_t>(w.blips.size());
            }
            ++w.blips[it->second - 1].refs;
            w.pib[i].push_back(it->second);
        }
    return true;
}

// Shape ids come in clusters of 1024, each drawing in clusters of its own: the first id of a
// drawing is its group's.
void number_shapes(const Book& book, XlsSave& w) {
    uint32_t next_cluster = 1;
    w.first_spid.assign(book.sheets.size(), 0);
    for (size_t i = 0; i < book.sheets.size(); ++i) {
        const Sheet& sh = book.sheets[i];
        if (sh.shapes.empty()) continue;
        ++w.drawings;
        uint32_t n = static_cast<uint32_t>(sh.shapes.size()) + 1;
        w.first_spid[i] = next_cluster * 1024;
        for (uint32_t left = n; left > 0; left -= std::min(left, 1024u)) {
            w.clusters.push_back({w.drawings, std::min(left, 1024u)});
            ++next_cluster;
        }
        w.shapes_total += n;
        w.spid_max = w.first_spid[i] + n;
    }
}

// The drawing group: the id clusters and the store of pictures.
void drawing_group(XlsSave& w) {
    if (w.blips.empty()) return;
    std::string dgg;
    art(dgg, 0, 0, 0xF006, static_cast<uint32_t>(16 + 8 * w.clusters.size()));
    put32(dgg, w.spid_max + 1);
    put32(dgg, static_cast<uint32_t>(w.clusters.size() + 1));
    put32(dgg, w.shapes_total);
    put32(dgg, w.drawings);
    for (auto [dg, used] : w.clusters) {
        put32(dgg, dg);
        put32(dgg, used);
    }
    std::string store;
    for (const Blip& b : w.blips)
        store += bse(b);
    art(dgg, 0xF, static_cast<uint16_t>(w.blips.size()), 0xF001,
        static_cast<uint32_t>(store.size()));
    dgg += store;
    std::string content;
    art(content, 0xF, 0, 0xF000, static_cast<uint32_t>(dgg.size()));
    content += dgg;
    record(w.group, xls::record::msodrawinggroup, content);
}

// Globals: the drawing group before the shared strings (whose index moves with them), the
// active tab in WINDOW1; the sheets' positions are patched once they are written.
void copy_globals(const Book& book, XlsSave& w) {
    const std::string& s = w.s;
    std::string& out = w.out;
    size_t sst_shift_from = std::string::npos;
    bool group_written = w.group.empty();
    for (const Record& r : w.globals) {
        if (!group_written && (r.id == xls::record::sst || r.id == xls::record::eof)) {
            sst_shift_from = out.size();
            out += w.group;
            group_written = true;
        }
        size_t at = out.size();
        out.append(s, r.at, 4 + r.len);
        if (r.id == xls::record::window1 && r.len >= 18) {
            wr16(out, at + 4 + 10, static_cast<uint16_t>(book.active_sheet));
            if (rd16(out, at + 4 + 12) > book.active_sheet)
                wr16(out, at + 4 + 12, static_cast<uint16_t>(book.active_sheet));
        }
        if (r.id == xls::record::boundsheet && r.len >= 8)
            w.sheets_at.push_back({at, rd32(s, r.at + 4)});
        if (r.id == xls::record::extsst && r.len >= 2 && sst_shift_from != std::string::npos) {
            for (size_t e = at + 6; e + 8 <= at + 4 + r.len; e += 8)
                wr32(out, e, rd32(out, e) + static_cast<uint32_t>(w.group.size()));
        }
    }
}

// The drawing of sheet `index`, as the drawing records and an object record for each picture.
void sheet_drawing(const Sheet& sh, size_t index, const std::vector<Record>& recs, XlsSave& w) {
    ++w.dg;
    std::vector<std::string> containers;
    const uint32_t group_spid = w.first_spid[index];
    uint32_t spid = group_spid;
    const std::vector<double> widths = column_widths(w.s, w.globals, recs);
    for (size_t k = 0; k < sh.shapes.size(); ++k)
        containers.push_back(picture_container(sh, widths, sh.shapes[k], ++spid, w.pib[index][k]));
    std::string spgr_group;
    art(spgr_group, 0xF, 0, 0xF004, 40);
    art(spgr_group, 1, 0, 0xF009, 16);
    spgr_group.append(16, '\0');
    art(spgr_group, 2, 0, 0xF00A, 8);
    put32(spgr_group, group_spid);
    put32(spgr_group, 0x00000005); // the group that holds the sheet's shapes
    size_t spgr_len = spgr_group.size();
    for (const auto& c : containers)
        spgr_len += c.size();
    std::string first;
    art(first, 0xF, 0, 0xF002, static_cast<uint32_t>(16 + 8 + spgr_len));
    art(first, 0, static_cast<uint16_t>(w.dg), 0xF008, 8);
    put32(first, static_cast<uint32_t>(sh.shapes.size() + 1));
    put32(first, spid);
    art(first, 0xF, 0, 0xF003, static_cast<uint32_t>(spgr_len));
    first += spgr_group;
    for (size_t c = 0; c < containers.size(); ++c) {
        record(w.out, xls::record::msodrawing, c == 0 ? first + containers[c] : containers[c]);
        w.out += obj_record(static_cast<uint16_t>(c + 1));
    }
}

// One substream (a worksheet, or a chart or macro sheet, which are copied as they are) at its
// new position: its drawing before WINDOW2, its selection and active state, and INDEX's absolute
// positions moved with it. `worksheet` counts the worksheets passed.
void copy_sheet(const Book& book, SheetAt& at, size_t& worksheet, XlsSave& w) {
    const std::string& s = w.s;
    std::string& out = w.out;
    auto recs = substream(s, at.bof);
    uint32_t new_bof = static_cast<uint32_t>(out.size());
    wr32(out, at.boundsheet + 4, new_bof);
    bool is_sheet = static_cast<unsigned char>(s[at.boundsheet + 4 + 5]) == 0;
    const Sheet* sh =
        is_sheet && worksheet < book.sheets.size() ? &book.sheets[worksheet] : nullptr;
    size_t index = worksheet;
    if (is_sheet) ++worksheet;
    int64_t delta = static_cast<int64_t>(new_bof) - static_cast<int64_t>(at.bof);
    uint8_t pane = 3;
    bool selection_written = false;
    for (size_t k = 0; k < recs.size(); ++k) {
        const Record& r = recs[k];
        if (sh != nullptr && r.id == xls::record::window2 &&
            !sh->shapes.empty()) // drawings go before it
            sheet_drawing(*sh, index, recs, w);
        size_t pos = out.size();
        if (sh != nullptr && r.id == xls::record::selection) { // the active cell
            pane = static_cast<uint8_t>(s[r.at + 4]);
            out += selection_record(pane, sh->active_row, sh->active_column);
            selection_written = true;
            continue;
        }
        out.append(s, r.at, 4 + r.len);
        if (r.id == xls::record::window2 && r.len >= 2) { // selected and shown when active
            uint16_t flags = rd16(out, pos + 4);
            flags = index == book.active_sheet && is_sheet ? static_cast<uint16_t>(flags | 0x0600)
                                                           : static_cast<uint16_t>(flags & ~0x0600);
            wr16(out, pos + 4, flags);
            bool next_is_pane = k + 1 < recs.size() && recs[k + 1].id == xls::record::pane;
            bool has_selection = false;
            for (const Record& q : recs)
                has_selection = has_selection || q.id == xls::record::selection;
            if (sh != nullptr && !has_selection && !next_is_pane && !selection_written) {
                out += selection_record(3, sh->active_row, sh->active_column);
                selection_written = true;
            }
        }
        if (r.id == xls::record::index && r.len >= 16) { // absolute positions move with the sheet
            for (size_t e = pos + 4 + 12; e + 4 <= pos + 4 + r.len; e += 4)
                if (uint32_t v = rd32(out, e); v != 0)
                    wr32(out, e, static_cast<uint32_t>(static_cast<int64_t>(v) + delta));
        }
    }
}

} // namespace

// The new stream is built whole in memory before anything is written.
bool save_xls(const Book& book, std::string& why) {
    XlsSave w(book.original);
    w.globals = substream(w.s, 0);
    if (!store_pictures(book, w, why)) return false;
    number_shapes(book, w);
    drawing_group(w);
    copy_globals(book, w);
    size_t worksheet = 0;
    for (SheetAt& at : w.sheets_at)
        copy_sheet(book, at, worksheet, w);

    return base::replace_file(
        book.path,
        [&w](const std::string& staged, std::string& reason) {
            return workbook::write_compound_file(staged, "Workbook",
                                                 reinterpret_cast<const uint8_t*>(w.out.data()),
                                                 w.out.size(), reason);
        },
        why);
}

} // namespace fenqar::host::automation::detail
