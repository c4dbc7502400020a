#include "host/workbook/package_patch.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <pugixml.hpp>
#include <sstream>
#include <string_view>
#include <unistd.h>
#include <unordered_map>
#include <vector>
#include <zip.h>

namespace fenqar::workbook {

namespace {

struct ZipCloser {
    void operator()(zip_t* z) const { zip_discard(z); }
};
using Zip = std::unique_ptr<zip_t, ZipCloser>;

bool read_part(zip_t* z, const char* name, pugi::xml_document& doc) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat(z, name, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) return false;
    zip_file_t* f = zip_fopen(z, name, 0);
    if (!f) return false;
    std::string data(st.size, '\0');
    zip_int64_t got = zip_fread(f, data.data(), st.size);
    zip_fclose(f);
    if (got < 0 || static_cast<zip_uint64_t>(got) != st.size) return false;
    return doc.load_buffer(data.data(), data.size(), pugi::parse_default | pugi::parse_declaration);
}

bool write_part(zip_t* z, const char* name, const pugi::xml_document& doc) {
    std::ostringstream out;
    doc.save(out, "", pugi::format_raw, pugi::encoding_utf8);
    std::string text = out.str();
    // libzip takes ownership of a malloc'ed buffer once the source exists.
    void* buf = std::malloc(text.size());
    if (!buf) return false;
    std::memcpy(buf, text.data(), text.size());
    zip_source_t* src = zip_source_buffer(z, buf, text.size(), 1);
    if (!src) {
        std::free(buf);
        return false;
    }
    zip_int64_t idx = zip_name_locate(z, name, 0);
    if (idx < 0 || zip_file_replace(z, static_cast<zip_uint64_t>(idx), src, 0) != 0) {
        zip_source_free(src);
        return false;
    }
    zip_set_file_compression(z, static_cast<zip_uint64_t>(idx), ZIP_CM_DEFLATE, 6);
    return true;
}

// The first font is the one of the Normal style and of every cell without a format.
bool patch_default_font(pugi::xml_document& doc, const std::string& name, uint16_t size) {
    pugi::xml_node font = doc.child("styleSheet").child("fonts").child("font");
    if (!font) return false;
    font.child("sz").attribute("val").set_value(std::to_string(size).c_str());
    font.child("name").attribute("val").set_value(name.c_str());
    // A scheme font is replaced by the theme's font when the file is opened.
    font.remove_child("scheme");
    font.remove_child("family");
    return true;
}

// A tag's attribute set to `value`, added at its end when the tag lacks it.
void set_attribute(std::string& tag, std::string_view name, const std::string& value) {
    const std::string key = " " + std::string(name) + "=\"";
    if (size_t at = tag.find(key); at != std::string::npos) {
        const size_t from = at + key.size();
        tag.replace(from, tag.find('"', from) - from, value);
        return;
    }
    const size_t end = tag.size() - (tag.ends_with("/>") ? 2 : 1);
    tag.insert(end, key + value + "\"");
}

void patch_page_setup(std::string& tag, const PackagePatch::SheetPatch& p) {
    if (p.copies > 0) set_attribute(tag, "copies", std::to_string(p.copies));
    if (p.black_and_white) set_attribute(tag, "blackAndWhite", "1");
}

// The value of a cell `<c r="B7" ...>...<v>text</v></c>` replaced by `text`; the element is
// whole in `cell`.
void patch_number(std::string_view cell, const std::string& text, std::string& out) {
    const size_t open = cell.find("<v>");
    const size_t close = open == std::string_view::npos ? open : cell.find("</v>", open);
    if (close == std::string_view::npos) {
        out.append(cell);
        return;
    }
    out.append(cell.substr(0, open + 3));
    out.append(text);
    out.append(cell.substr(close));
}

std::string_view ref_of(std::string_view tag) {
    const size_t at = tag.find(" r=\"");
    if (at == std::string_view::npos) return {};
    const size_t end = tag.find('"', at + 4);
    return end == std::string_view::npos ? std::string_view{} : tag.substr(at + 4, end - at - 4);
}

// A sheet's part streamed from the package into `out` with its patches made, tag by tag, so
// that a sheet of a million rows never stands in memory whole. libxlsxwriter escapes '>' in
// texts and attributes: every '>' ends a tag.
class SheetStream {
public:
    SheetStream(const PackagePatch::SheetPatch* setup, const PackagePatch::NumberPatch* numbers)
        : setup_(setup) {
        if (numbers)
            for (const auto& [cell, text] : numbers->values)
                values_.emplace(cell, &text);
    }

    bool run(zip_t* z, const char* name, FILE* out) {
        zip_file_t* f = zip_fopen(z, name, 0);
        if (!f) return false;
        bool ok = pump(f, out);
        ok = zip_fclose(f) == 0 && ok; // the CRC is checked at the end
        return ok && (setup_ == nullptr || setup_written_);
    }

private:
    bool pump(zip_file_t* f, FILE* out) {
        std::string buf, done;
        size_t pos = 0;
        bool eof = false;
        std::vector<char> chunk(1 << 20);
        for (;;) {
            // Process every whole tag (and whole patched cell) the buffer holds.
            for (;;) {
                const size_t lt = buf.find('<', pos);
                const size_t gt = lt == std::string::npos ? lt : buf.find('>', lt);
                if (gt == std::string::npos) {
                    const size_t keep = lt == std::string::npos ? buf.size() : lt;
                    done.append(buf, pos, keep - pos);
                    pos = keep;
                    break;
                }
                std::string_view tag(buf.data() + lt, gt + 1 - lt);
                done.append(buf, pos, lt - pos);
                if (!values_.empty() && tag.starts_with("<c ") && !tag.ends_with("/>")) {
                    auto it = values_.find(ref_of(tag));
                    if (it != values_.end()) {
                        const size_t end = buf.find("</c>", gt);
                        if (end == std::string::npos) {
                            pos = lt;
                            break;
                        }
                        patch_number(std::string_view(buf).substr(lt, end + 4 - lt), *it->second,
                                     done);
                        pos = end + 4;
                        continue;
                    }
                }
                if (setup_pending_) {
                    // The page setup directly follows the margins; written there when missing.
                    setup_pending_ = false;
                    if (tag.starts_with("<pageSetup ") || tag.starts_with("<pageSetup/")) {
                        std::string t(tag);
                        patch_page_setup(t, *setup_);
                        done.append(t);
                        setup_written_ = true;
                        pos = gt + 1;
                        continue;
                    }
                    std::string t = "<pageSetup/>";
                    patch_page_setup(t, *setup_);
                    done.append(t);
                    setup_written_ = true;
                }
                if (setup_ && tag.starts_with("<pageMargins")) setup_pending_ = true;
                done.append(tag);
                pos = gt + 1;
            }
            if (!done.empty() && std::fwrite(done.data(), 1, done.size(), out) != done.size())
                return false;
            done.clear();
            buf.erase(0, pos);
            pos = 0;
            if (eof) break;
            const zip_int64_t n = zip_fread(f, chunk.data(), chunk.size());
            if (n < 0) return false;
            if (n == 0) {
                eof = true;
                continue; // the rest, a text after the last tag, goes out as it is
            }
            buf.append(chunk.data(), static_cast<size_t>(n));
        }
        return buf.empty() || std::fwrite(buf.data(), 1, buf.size(), out) == buf.size();
    }

    const PackagePatch::SheetPatch* setup_;
    bool setup_pending_ = false;
    bool setup_written_ = false; // a sheet without margins has nowhere to hold it
    std::unordered_map<std::string_view, const std::string*> values_;
};

// The patched sheet goes to a nameless file beside the package (nothing is left behind
// whatever ends the process), which libzip packs at its close and then closes.
bool patch_sheet(zip_t* z, const std::string& path, const std::string& name,
                 const PackagePatch::SheetPatch* setup, const PackagePatch::NumberPatch* numbers) {
    std::string tmp = path + ".XXXXXX"; // as long as the name libzip stages its own copy under
    const int fd = mkstemp(tmp.data());
    if (fd < 0) return false;
    unlink(tmp.c_str());
    FILE* out = fdopen(fd, "w+b");
    if (!out) {
        close(fd);
        return false;
    }
    SheetStream stream(setup, numbers);
    bool ok = stream.run(z, name.c_str(), out) && std::fflush(out) == 0 &&
              std::fseek(out, 0, SEEK_SET) == 0;
    zip_source_t* src = ok ? zip_source_filep(z, out, 0, -1) : nullptr;
    if (!src) {
        std::fclose(out);
        return false;
    }
    // A part replaced in place keeps its deflate method, for which libzip drops the level and
    // packs at its slowest: the sheet is added anew, at the level libxlsxwriter packs at.
    const zip_int64_t old = zip_name_locate(z, name.c_str(), 0);
    const zip_int64_t idx = old < 0 || zip_delete(z, static_cast<zip_uint64_t>(old)) != 0
                                ? -1
                                : zip_file_add(z, name.c_str(), src, 0);
    if (idx < 0) {
        zip_source_free(src);
        return false;
    }
    return zip_set_file_compression(z, static_cast<zip_uint64_t>(idx), ZIP_CM_DEFLATE, 6) == 0;
}

} // namespace

bool apply_patch(const std::string& path, const PackagePatch& patch) {
    int err = 0;
    Zip z(zip_open(path.c_str(), 0, &err));
    if (!z) return false;
    if (!patch.default_font.empty()) {
        pugi::xml_document doc;
        if (!read_part(z.get(), "xl/styles.xml", doc) ||
            !patch_default_font(doc, patch.default_font, patch.default_font_size) ||
            !write_part(z.get(), "xl/styles.xml", doc))
            return false;
    }
    // A sheet's part is read and written once, whatever is patched in it.
    std::map<size_t, std::pair<const PackagePatch::SheetPatch*, const PackagePatch::NumberPatch*>>
        parts;
    for (const auto& sp : patch.sheets)
        parts[sp.sheet].first = &sp;
    for (const auto& np : patch.numbers)
        parts[np.sheet].second = &np;
    for (const auto& [sheet, p] : parts) {
        const std::string name = "xl/worksheets/sheet" + std::to_string(sheet) + ".xml";
        if (!patch_sheet(z.get(), path, name, p.first, p.second)) return false;
    }
    if (zip_close(z.get()) != 0) return false;
    (void)z.release(); // zip_close freed it
    return true;
}

} // namespace fenqar::workbook
