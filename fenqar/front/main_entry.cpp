// The main object's export entry: the of_mirvolt forms, the sheet-name and file checks and the
// option setters.
#include "fenqar/front/n_fenqar_main.h"
#include "host/base/text.h"
#include "host/base/utf8.h"
#include "host/ui/runtime.h"

#include <filesystem>
#include <system_error>

namespace fenqar {

namespace {

// One character of UTF-8 at i, advancing i; false for a malformed sequence.
bool decode(std::string_view s, size_t& i, char32_t& cp) {
    // A malformed sequence leaves i and cp as they were, so a caller has to stop on false; both
    // loops below return at once and would otherwise never advance.
    const host::base::utf8::Decoded d = host::base::utf8::decode(s, i);
    if (!d.valid) return false;
    cp = d.c;
    i += d.size;
    return true;
}

// The upper-case folding the workbook library applies to sheet names: ASCII, Latin-1, Latin
// Extended-A, Greek and Cyrillic.
char32_t fold(char32_t c) {
    if (c >= 'a' && c <= 'z') return c - 32;
    if (c < 0x80) return c;
    // 0xE9 becomes 0xC9. 0xF7 is the division sign, which lies among the small letters without
    // being one.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
    // The capital of this letter lies outside Latin-1, so the fixed distance of 32 does not hold.
    if (c == 0xFF) return 0x178;
    if (c >= 0x100 && c <= 0x17F) {
        // In these two runs the small letters are even, so 0x13A folds to 0x139; in the rest of
        // the block they are odd, so 0x101 folds to 0x100.
        const bool odd_lower = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        if (odd_lower) return c % 2 == 0 ? c - 1 : c;
        // Odd code points whose predecessor is not their capital: subtracting one would turn 0x131
        // into 0x130, a different letter.
        if (c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
        return c % 2 == 1 ? c - 1 : c;
    }
    // The final sigma 0x3C2 stays as it is, because 32 below it there is no letter.
    if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return c - 32;
    if (c >= 0x430 && c <= 0x44F) return c - 32;
    if (c >= 0x450 && c <= 0x45F) return c - 80;
    return c;
}

} // namespace

// Tells whether a workbook can carry the name, decoding it in full so that malformed UTF-8 is
// refused too. A name of spaces alone passes; of_mirvolt turns that away itself.
bool sheet_name_acceptable(std::string_view name) {
    if (name.empty() || name.front() == '\'' || name.back() == '\'') return false;
    size_t units = 0;
    char32_t cp = 0;
    for (size_t i = 0; i < name.size();) {
        if (!decode(name, i, cp)) return false;
        if (cp < 0x20 || cp == 0x7F) return false;
        if (cp < 0x80 &&
            std::string_view("[]:*?/\\").find(static_cast<char>(cp)) != std::string_view::npos)
            return false;
        // The limit counts UTF-16 units, not bytes or characters: 15 characters above 0xFFFF and
        // one ASCII letter make 31 and pass, 16 such characters make 32 and fail.
        units += cp > 0xFFFF ? 2 : 1;
    }
    return units <= 31;
}

// Names that differ only in case get equal keys, as "Sheet1" and "SHEET1" do. Malformed input
// gives an empty key, so two such names would look like duplicates; of_mirvolt makes keys only of
// names that passed the check.
std::u32string sheet_name_key(std::string_view name) {
    std::u32string key;
    char32_t cp = 0;
    for (size_t i = 0; i < name.size();) {
        if (!decode(name, i, cp)) return {};
        key += fold(cp);
    }
    return key;
}

n_fenqar_main::n_fenqar_main() : inv_res(std::make_unique<n_fenqar_resource>()) {
    inv_res->of_setlanguage(is_language);
    define_event("ue_process_export", [this](host::ui::EventArgs&) {
        ue_process_export();
        return 0L;
    });
}

n_fenqar_main::~n_fenqar_main() = default;

int n_fenqar_main::of_mirvolt(host::PowerObject* apo, const std::string& as_filename) {
    return of_mirvolt(apo, as_filename, "Sheet1");
}

int n_fenqar_main::of_mirvolt(const std::vector<host::PowerObject*>& apos,
                              const std::string& as_filename) {
    std::vector<std::string> names;
    names.reserve(apos.size());
    for (size_t i = 0; i < apos.size(); ++i)
        names.push_back("Sheet" + std::to_string(i + 1));
    return of_mirvolt(apos, names, as_filename);
}

// Mind the argument order: this form takes the file name before the sheet name, the list form
// takes the names first.
int n_fenqar_main::of_mirvolt(host::PowerObject* apo, const std::string& as_filename,
                              const std::string& as_sheetname) {
    return of_mirvolt(std::vector<host::PowerObject*>{apo}, std::vector<std::string>{as_sheetname},
                      as_filename);
}

// Every other form ends here. A refused call answers -1 before any field of the export is set;
// otherwise the answer is the progress object's result. The file check comes last because it may
// ask the user, which is pointless while the reports or names can still be refused.
int n_fenqar_main::of_mirvolt(const std::vector<host::PowerObject*>& apos,
                              const std::vector<std::string>& as_sheetnames,
                              const std::string& as_filename) {
    // A call from host code running inside an export (a ue_savesheet receiver) is refused.
    if (of_isrunning()) return -1;
    if (apos.size() != as_sheetnames.size()) return -1;
    for (host::PowerObject* apo : apos) {
        // Validity comes first, since type_of is called through the pointer.
        if (!host::is_valid(apo)) return -1;
        const int kind = apo->type_of();
        if (kind != static_cast<int>(host::ReportKind::datawindow) &&
            kind != static_cast<int>(host::ReportKind::datastore) &&
            kind != static_cast<int>(host::ReportKind::datawindowchild))
            return -1;
    }
    std::vector<std::u32string> keys;
    keys.reserve(as_sheetnames.size());
    for (const std::string& name : as_sheetnames) {
        if (host::base::trim(name, host::base::spaces).empty() || !of_checksheetname(name))
            return -1;
        keys.push_back(sheet_name_key(name));
    }
    // Compares each pair once by folded key, because a workbook cannot hold two sheets whose names
    // differ only in case.
    for (size_t i = 0; i < keys.size(); ++i)
        for (size_t j = i + 1; j < keys.size(); ++j)
            if (keys[i] == keys[j]) return -1;
    if (!of_checkfilename(as_filename)) return -1;

    ipos = apos;
    is_sheetnames = as_sheetnames;
    is_filename = as_filename;
    std::error_code ec;
    // The spreadsheet application is a process with its own current directory, so it needs the
    // absolute path. From /data, "out/../a.xlsx" becomes "/data/a.xlsx". With the error code
    // nothing is thrown, and on failure the name is kept as given.
    std::filesystem::path full = std::filesystem::absolute(std::filesystem::path(as_filename), ec);
    is_fullname = ec ? as_filename : full.lexically_normal().string();

    host::ui::SetPointer(host::ui::Pointer::HourGlass);
    inv_progress = std::make_unique<n_fenqar_progress>();
    inv_progress->of_setrequestor(this, inv_res.get());
    // The options are copied, so they have to be in place before of_open_progress; the result is
    // read before the reset destroys its holder.
    inv_progress->ib_writebkcolor = ib_writebkcolor;
    inv_progress->ib_freezetitles = ib_freezetitles;
    inv_progress->ib_processsparse = ib_processsparse;
    inv_progress->of_open_progress();
    const int result = inv_progress->ii_result;
    inv_progress.reset();
    // A window that could not run the export leaves no busy pointer behind.
    host::ui::SetPointer(host::ui::Pointer::Arrow);
    return result;
}

bool n_fenqar_main::of_checksheetname(const std::string& as_name) {
    return sheet_name_acceptable(as_name);
}

void n_fenqar_main::of_filewriteerror(const std::string& as_filename) {
    host::ui::MessageBox(inv_res->warning,
                         n_fenqar_resource::of_format(inv_res->filewriteerror, as_filename),
                         host::ui::Icon::StopSign, host::ui::Button::OK);
}

// A missing or blank name is refused without a message. An existing file needs the user's consent
// before the write test, so declining shows no write error.
bool n_fenqar_main::of_checkfilename(const std::string& as_filename) {
    if (host::base::trim(as_filename, host::base::spaces).empty()) return false;
    if (host::ui::FileExists(as_filename)) {
        const int answer = host::ui::MessageBox(
            inv_res->warning, n_fenqar_resource::of_format(inv_res->fileexists, as_filename),
            host::ui::Icon::Question, host::ui::Button::YesNo);
        // Button 2 is No; any other answer goes on to the write test.
        if (answer == 2) return false;
    }
    // The save replaces the file through a temporary file beside it: test exactly that,
    // without touching the file itself.
    is_fault.clear();
    if (!host::ui::FileWritable(as_filename, is_fault)) {
        of_filewriteerror(as_filename);
        return false;
    }
    return true;
}

bool n_fenqar_main::of_checkexcelapplicaiton() {
    return false;
}

void n_fenqar_main::of_setshowprogress(bool) {}

void n_fenqar_main::of_setopenexcelfile(bool ab_open) {
    ib_openexcelfile = ab_open;
}

void n_fenqar_main::of_setlanguage(const std::string& as_language,
                                   const std::string& as_deffontname) {
    is_language = as_language;
    is_deffontname = as_deffontname;
    // The texts are reloaded at once, so messages shown from now on use the new language.
    if (inv_res) inv_res->of_setlanguage(is_language);
}

void n_fenqar_main::of_setshowzerovalues(bool ab_show) {
    ib_showzerovalues = ab_show;
}

void n_fenqar_main::of_setwritebkcolor(bool ab_flag) {
    ib_writebkcolor = ab_flag;
}

void n_fenqar_main::of_setfreezetitles(bool ab_flag) {
    ib_freezetitles = ab_flag;
}

void n_fenqar_main::of_setshowgridlines(bool ab_show) {
    ib_showgridlines = ab_show;
}

void n_fenqar_main::of_setprocesssparse(bool ab_flag) {
    ib_processsparse = ab_flag;
}

void n_fenqar_main::of_setfontsize(uint16_t ai_fontsize) {
    // Zero keeps the size set before.
    if (ai_fontsize != 0) ii_deffontsize = ai_fontsize;
}

void n_fenqar_main::of_seteventobject(host::ui::HostObject* apo_event) {
    ipo_event = apo_event;
    // The id is taken while the object is known to exist and changes together with the pointer; 0
    // stands for no object.
    ipo_event_id = apo_event != nullptr ? apo_event->object_id() : 0;
}

void n_fenqar_main::of_settype2007(bool ab_flag) {
    ib_excel2007 = ab_flag;
}

} // namespace fenqar
