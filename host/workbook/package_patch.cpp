#include "host/workbook/package_patch.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <pugixml.hpp>
#include <sstream>
#include <string_view>
#include <unordered_map>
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

bool patch_page_setup(pugi::xml_document& doc, const PackagePatch::SheetPatch& p) {
    pugi::xml_node ws = doc.child("worksheet");
    if (!ws) return false;
    pugi::xml_node setup = ws.child("pageSetup");
    if (!setup) {
        // pageSetup directly follows pageMargins, which libxlsxwriter always writes.
        pugi::xml_node margins = ws.child("pageMargins");
        if (!margins) return false;
        setup = ws.insert_child_after("pageSetup", margins);
    }
    if (p.copies > 0) {
        pugi::xml_attribute a = setup.attribute("copies");
        if (!a) a = setup.append_attribute("copies");
        a.set_value(p.copies);
    }
    if (p.black_and_white) {
        pugi::xml_attribute a = setup.attribute("blackAndWhite");
        if (!a) a = setup.append_attribute("blackAndWhite");
        a.set_value("1");
    }
    return true;
}

bool patch_numbers(pugi::xml_document& doc, const PackagePatch::NumberPatch& p) {
    std::unordered_map<std::string_view, const std::string*> values;
    for (const auto& [cell, text] : p.values)
        values.emplace(cell, &text);
    pugi::xml_node data = doc.child("worksheet").child("sheetData");
    if (!data) return false;
    for (pugi::xml_node row : data.children("row"))
        for (pugi::xml_node c : row.children("c"))
            if (auto it = values.find(c.attribute("r").value()); it != values.end())
                c.child("v").text().set(it->second->c_str());
    return true;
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
        std::string name = "xl/worksheets/sheet" + std::to_string(sheet) + ".xml";
        pugi::xml_document doc;
        if (!read_part(z.get(), name.c_str(), doc) ||
            (p.first && !patch_page_setup(doc, *p.first)) ||
            (p.second && !patch_numbers(doc, *p.second)) || !write_part(z.get(), name.c_str(), doc))
            return false;
    }
    if (zip_close(z.get()) != 0) return false;
    (void)z.release(); // zip_close freed it
    return true;
}

} // namespace fenqar::workbook
