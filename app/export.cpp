/*
 * Turns a command line into one workbook: it gathers reports with their arguments and rows, loads
 * them all, then hands them to n_fenqar_main to export. A terminal front is installed around the
 * export to ask questions and count message boxes, and a recorder collects the positions of the
 * sheets written. Both are read afterwards, together with the export's result, to decide the exit
 * code and which explanation the user still needs. Loading must come before the export, and the
 * front's counters must be read before the earlier front is put back.
 */
#include "app/export.h"

#include "app/loader.h"
#include "app/options.h"
#include "fenqar/front/n_fenqar_main.h"
#include "fenqar/platform/string_utils.h"
#include "host/base/text.h"
#include "host/datawindow/report.h"
#include "host/ui/runtime.h"
#include "host/ui/terminal_front.h"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace fenqar::app {

namespace {

namespace fs = std::filesystem;

// The ids tie the table below to the switch in export_command; an option added to the table needs
// a case there too, or the switch would take it for a DEFINITION.
enum Option {
    help,
    output,
    sheet,
    db,
    arg,
    import,
    split,
    xls,
    language,
    font,
    font_size,
    hide_zeros,
    grid_lines,
    no_background,
    no_freeze,
    no_sparse,
    open,
    no_progress,
    yes,
};

const std::vector<OptionDef> options = {
    {"help", 'h', false, help},
    {"output", 'o', true, output},
    {"sheet", 's', true, sheet},
    {"db", 0, true, db},
    {"arg", 0, true, arg},
    {"import", 0, true, import},
    {"split", 0, false, split},
    {"xls", 0, false, xls},
    {"language", 0, true, language},
    {"font", 0, true, font},
    {"font-size", 0, true, font_size},
    {"hide-zeros", 0, false, hide_zeros},
    {"grid-lines", 0, false, grid_lines},
    {"no-background", 0, false, no_background},
    {"no-freeze", 0, false, no_freeze},
    {"no-sparse", 0, false, no_sparse},
    {"open", 0, false, open},
    {"no-progress", 0, false, no_progress},
    {"yes", 'y', false, yes},
};

void usage(std::FILE* to) {
    std::fputs(
        "Usage: fenqar export [OPTIONS] DEFINITION... -o FILE\n"
        "\n"
        "Loads each report definition (.srd), retrieves it from the database when --db is\n"
        "given, and writes one worksheet per report, in order, into the workbook FILE, whose\n"
        "name ends in .xlsx, or in .xls for the older format (as --xls asks). A progress line\n"
        "with Cancel (Esc or Ctrl-C) shows on a terminal. A report that gives no sheet (label,\n"
        "OLE and rich-text reports) is named on the error output; when none gives one, FILE\n"
        "is not written. Pictures are found beside the definition that names them, else in\n"
        "the working directory; one that cannot be read is named in a warning and left out.\n"
        "\n"
        "Options (anywhere on the line, read in order; \"--\" ends them):\n"
        "  -o, --output=FILE    the workbook to write (required); an existing FILE is replaced\n"
        "                       only when you confirm (see --yes), and is kept as it was when\n"
        "                       the export is refused, cancelled or fails\n"
        "  -s, --sheet=NAME     the sheet names, one per DEFINITION in order, or none (then\n"
        "                       Sheet1, Sheet2, ...); at most 31 characters, none of\n"
        "                       []:*?/\\, no apostrophe at either end, no two alike in any case\n"
        "  --db=FILE            connect to the SQLite database FILE and retrieve every report\n"
        "                       that has a retrieve statement (the others keep their rows; a\n"
        "                       missing NAME.db is built only from the NAME.sql beside it)\n"
        "  --arg=VALUE          a retrieval argument of the DEFINITION it follows (before the\n"
        "                       first DEFINITION: of the first), in declared order; needs --db\n"
        "  --import=FILE        tab-separated rows for the DEFINITION it follows (same rule)\n"
        "  --split              export a composite report as one sheet per nested report (one\n"
        "                       DEFINITION, no --sheet); free-form, tabular and grid reports\n"
        "                       qualify, and each one passed over is named with its kind\n"
        "  --xls                write the older .xls format (FILE must end in .xls)\n"
        "  --language=CODE      EN, CN or BIG5 (any case) for the messages; without it the\n"
        "                       locale decides (zh_CN: CN, zh_TW and zh_HK: BIG5, else EN)\n"
        "  --font=NAME          the workbook's default font\n"
        "  --font-size=N        the workbook's default font size in points, 1 to 409\n"
        "  --hide-zeros         sheets do not show zero values\n"
        "  --grid-lines         sheets show grid lines\n"
        "  --no-background      leave out the background colours of report objects\n"
        "  --no-freeze          do not freeze the title rows\n"
        "  --no-sparse          write repeating values that the report suppresses\n"
        "  --open               offer to open the finished workbook in the spreadsheet\n"
        "                       application, shown by the desktop's opener (xdg-open; a\n"
        "                       warning says so when there is none)\n"
        "  --no-progress        draw no progress line (Ctrl-C still cancels)\n"
        "  -y, --yes            answer Yes where no terminal can ask (overwriting FILE,\n"
        "                       --open's offer), and print no such question; without a\n"
        "                       terminal the answer is otherwise No (printed, with a line naming\n"
        "                       --yes), except that Ctrl-C answers its own cancel question Yes\n"
        "  -h, --help           show this text and exit\n"
        "\n",
        to);
    std::fputs(argument_forms_help, to);
    std::fputs(
        "\n"
        "Exit codes: 0 exported; 1 refused or failed (a definition, the database, a\n"
        "retrieval, the rows, a check of the request, no report giving a sheet, or the save);\n"
        "2 wrong usage (no -o or DEFINITION, a FILE not ending in .xlsx or .xls or disagreeing\n"
        "with --xls, a --sheet count that does not match, --split misused, a bad --font-size\n"
        "or --language, --arg without --db, wrong retrieval arguments); 3 cancelled.\n",
        to);
}

int usage_error(const std::string& message) {
    std::fprintf(stderr, "fenqar: %s\nTry 'fenqar export --help'.\n", message.c_str());
    return 2;
}

void tell(const std::string& message) {
    std::fprintf(stderr, "fenqar: %s\n", message.c_str());
}

// plural(1, "--sheet name") gives "1 --sheet name", and plural(3, "DEFINITION") gives "3
// DEFINITIONs"; zero takes the s too.
std::string plural(size_t n, const std::string& word) {
    return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

// The terminal front that remembers whether a message box told the user something, before
// and while the export ran (its progress window open).
class CommandFront : public host::ui::TerminalFront {
public:
    using TerminalFront::TerminalFront;
    // Counts the box before the base class shows it, in the counter that ran selects, and leaves
    // the answer to the base class.
    int message_box(const host::ui::MessageBoxRequest& box) override {
        ++(ran ? boxes_running : boxes);
        return TerminalFront::message_box(box);
    }
    void window_opened(host::ui::Window& window) override {
        // Stays true once set, so boxes shown after the window has closed still count as shown
        // while running.
        ran = true;
        TerminalFront::window_opened(window);
    }
    // Boxes shown before a window was opened; they do not bear on whether the export itself went
    // quiet.
    int boxes = 0;
    int boxes_running = 0;
    bool ran = false;
};

// Records which reports got a sheet.
class SheetRecorder : public host::ui::NonVisualObject {
public:
    // The handler takes the position from the event's second argument and passes over a call that
    // has fewer arguments or another type there. It answers 0 in either case.
    SheetRecorder() {
        define_event("ue_savesheet", [this](host::ui::EventArgs& a) {
            if (a.size() > 1)
                if (long* position = a[1].get<long>()) positions.insert(*position);
            return 0L;
        });
    }
    // Positions count from 1, in the order of the definitions, so definition i is looked up as i +
    // 1.
    std::set<long> positions;
};

// Case is ignored: "Sales.XLS" matches, while "sales.xlsx" does not, as its last four characters
// are "xlsx". Without the size test, size() - 4 would wrap around for a shorter name and substr
// would throw.
bool ends_with_xls(const std::string& file) {
    return file.size() >= 4 && host::base::lower_ascii(file.substr(file.size() - 4)) == ".xls";
}

// Why the output name does not fit the workbook's format, or "": the name's extension says
// what the file is, so it must be the one the format has.
std::string extension_fault(const std::string& file, bool want_xls) {
    const fs::path name{file};
    // A name that is only ".xls" has no extension for std::filesystem, so it ends up refused as
    // ending in neither.
    const std::string extension = host::base::lower_ascii(name.extension().string());
    // The folder is kept so that the suggested name can be used as it stands: "out/sales.csv"
    // becomes "out/sales.xlsx".
    const std::string stem = (name.parent_path() / name.stem()).string();
    if (want_xls && extension == ".xlsx")
        return "--xls writes an .xls workbook, but '" + file + "' ends in .xlsx: name it '" + stem +
               ".xls', or leave out --xls";
    // An .xls name passes even without --xls, since export_command then picks the older format
    // from the name.
    if (extension == ".xlsx" || extension == ".xls") return {};
    const std::string fault = "'" + file + "' ends in neither .xlsx nor .xls: name it '" + stem;
    return want_xls ? fault + ".xls'" : fault + ".xlsx' (or '" + stem + ".xls' for .xls)";
}

// A report kind by its processing code, for messages.
std::string report_kind(const std::string& processing) {
    // The position of each text is its processing code, so reordering the list would misname
    // reports; "5" gives "a composite report (processing 5)".
    static const char* const kinds[] = {"a free-form or tabular",
                                        "a grid",
                                        "a label",
                                        "a graph",
                                        "a crosstab",
                                        "a composite",
                                        "an OLE",
                                        "a rich-text"};
    // A longer or empty text gives -1. The answers "?" and "!" give 15 and -15, so the range test
    // below turns them all into an unknown kind.
    const int code = processing.size() == 1 ? processing[0] - '0' : -1;
    const std::string kind = code >= 0 && code < 8 ? kinds[code] : "an unknown kind of";
    return kind + " report (processing " + processing + ")";
}

// Why a report gave no sheet: the export takes every kind but labels, OLE and rich text.
std::string no_sheet_reason(host::ReportObject& report) {
    const std::string processing = report.describe("DataWindow.Processing");
    // Codes 2, 6 and 7 are the label, OLE and rich-text kinds. Codes 0, 1, 3, 4 and 5 get the
    // general text, as their kind is not the reason.
    if (processing == "2" || whole_number(processing) > 5)
        return "no sheet: it is " + report_kind(processing) + ", which cannot be exported";
    return "no sheet: the report cannot be exported";
}

// Names each nested report of a composite that --split passes over, and why.
void tell_passed_over(host::DataWindow& composite, const std::string& path) {
    std::vector<std::string> names;
    of_parsetoarray(composite.describe("DataWindow.Objects"), "\t", names);
    for (const std::string& name : names) {
        if (composite.describe(name + ".Type") != "report") continue;
        host::DataWindowChild* child = nullptr;
        if (composite.get_child(name, child) != 1 || child == nullptr) {
            tell(path + ": nested report '" + name + "' passed over: its report cannot be read");
            continue;
        }
        const std::string processing = child->describe("DataWindow.Processing");
        // Reports of kinds 0 and 1 are the ones --split takes, so they get no line.
        if (processing != "0" && processing != "1")
            tell(path + ": nested report '" + name + "' passed over: it is " +
                 report_kind(processing) +
                 "; --split exports free-form, tabular and grid reports only");
    }
}

// Warns of each report that reads its rows from a database but has none to read from.
void tell_without_rows(const std::vector<DefinitionArgs>& definitions,
                       const std::vector<std::unique_ptr<host::ReportObject>>& reports) {
    // definitions and reports run in step by index. A definition with an --import file is not
    // warned about, since that file is taken as the source of its rows.
    for (size_t i = 0; i < reports.size(); ++i)
        if (definitions[i].imports.empty() && reads_from_database(*reports[i]))
            tell("warning: " + definitions[i].path +
                 ": exported without rows: its rows come from a database; give it with --db FILE");
}

// Why the entry refuses these names, or "" when it takes them.
std::string sheet_name_fault(n_fenqar_main& main, const std::vector<std::string>& names) {
    // keys[k] belongs to names[k], so a clash can quote both names as they were typed.
    std::vector<std::u32string> keys;
    for (const std::string& name : names) {
        if (host::base::trim(name, host::base::spaces).empty())
            return "sheet name '" + name + "' is blank";
        if (!main.of_checksheetname(name))
            return "sheet name '" + name +
                   "' is not accepted (1 to 31 characters, none of []:*?/\\ or control "
                   "characters, no apostrophe at either end)";
        for (size_t k = 0; k < keys.size(); ++k)
            if (keys[k] == sheet_name_key(name))
                return "sheet names '" + names[k] + "' and '" + name + "' are alike";
        // Added only after the comparison, or the name would be found alike to itself.
        keys.push_back(sheet_name_key(name));
    }
    return {};
}

} // namespace

// Works in stages: read the options, check that they agree, load each report, export, then explain
// the outcome. Wrong usage found in the first two stages answers 2 before the database is opened.
int export_command(int argc, char** argv) {
    ParsedArgs parsed = parse_options(argc, argv, 1, options);
    if (!parsed.error.empty()) return usage_error(parsed.error);

    std::vector<DefinitionArgs> definitions;
    std::vector<std::string> sheets;
    std::vector<std::string> pending_args, pending_imports; // before the first DEFINITION
    std::string file, database, language_code, font_name;
    bool have_language = false;
    // 0 means that no --font-size was given; the option itself refuses 0.
    int size = 0;
    bool want_split = false, want_xls = false, want_hide_zeros = false, want_grid = false;
    bool want_no_background = false, want_no_freeze = false, want_no_sparse = false;
    bool want_open = false, want_no_progress = false, want_yes = false;
    // Items are handled in the order given, so --help after a bad --language value comes too late,
    // and a repeated --output, --db or --font keeps its last value.
    for (const ParsedArg& p : parsed.items) {
        switch (p.id) {
        case help:
            usage(stdout);
            return 0;
        case output:
            file = p.value;
            break;
        case sheet:
            sheets.push_back(p.value);
            break;
        case db:
            database = p.value;
            break;
        // The value goes to the latest definition read so far: in "--arg=1 a.srd --arg=2 b.srd
        // --arg=3" the values 1 and 2 go to a.srd and 3 goes to b.srd.
        case arg:
            (definitions.empty() ? pending_args : definitions.back().args).push_back(p.value);
            break;
        case import:
            (definitions.empty() ? pending_imports : definitions.back().imports).push_back(p.value);
            break;
        case split:
            want_split = true;
            break;
        case xls:
            want_xls = true;
            break;
        case language: {
            const std::string code = host::base::upper_ascii(p.value);
            if (code != "EN" && code != "CN" && code != "BIG5")
                return usage_error("--language takes EN, CN or BIG5, not '" + p.value + "'");
            language_code = code;
            have_language = true;
            break;
        }
        case font:
            font_name = p.value;
            break;
        case font_size: {
            const std::string& v = p.value;
            // from_chars stops at the first character that does not fit, so "12pt" is caught by
            // the end test; an empty value or one too large for int is caught by ec, and 0 or 500
            // by the range.
            auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), size);
            if (ec != std::errc() || end != v.data() + v.size() || size < 1 || size > 409)
                return usage_error("--font-size takes a whole number from 1 to 409, not '" + v +
                                   "'");
            break;
        }
        case hide_zeros:
            want_hide_zeros = true;
            break;
        case grid_lines:
            want_grid = true;
            break;
        case no_background:
            want_no_background = true;
            break;
        case no_freeze:
            want_no_freeze = true;
            break;
        case no_sparse:
            want_no_sparse = true;
            break;
        case open:
            want_open = true;
            break;
        case no_progress:
            want_no_progress = true;
            break;
        case yes:
            want_yes = true;
            break;
        default: {
            DefinitionArgs definition;
            definition.path = p.value;
            // Only the first definition takes the pending lists; once it is stored, definitions is
            // not empty, so later values go straight to its last element.
            if (definitions.empty()) {
                definition.args = std::move(pending_args);
                definition.imports = std::move(pending_imports);
            }
            definitions.push_back(std::move(definition));
        }
        }
    }
    if (definitions.empty()) return usage_error("no DEFINITION given");
    if (host::base::trim(file, host::base::spaces).empty())
        return usage_error("no output file given (-o FILE)");
    if (const std::string fault = extension_fault(file, want_xls); !fault.empty())
        return usage_error(fault);
    // Two names for three definitions stop here, since names and reports are matched by position.
    if (!sheets.empty() && sheets.size() != definitions.size())
        return usage_error(plural(sheets.size(), "--sheet name") + " given for " +
                           plural(definitions.size(), "DEFINITION") +
                           ": give one per DEFINITION, or none");
    if (want_split && (definitions.size() != 1 || !sheets.empty()))
        return usage_error("--split takes one DEFINITION and no --sheet");
    bool any_args = false;
    // Values pending before the first DEFINITION have been moved into it by now, so this sees
    // every --arg.
    for (const DefinitionArgs& d : definitions)
        any_args = any_args || !d.args.empty();
    if (any_args && database.empty()) return usage_error("--arg needs --db");

    // Everything is loaded and retrieved before any question is asked or any file touched.
    if (!database.empty()) {
        LoadResult c = connect_database(database);
        if (!c.ok()) {
            tell(c.message);
            return c.code;
        }
    }
    std::vector<std::unique_ptr<host::ReportObject>> reports;
    for (const DefinitionArgs& d : definitions) {
        // --split needs a DataWindow, because of_report2excel takes one; the casts from
        // reports.front() further down rely on this choice.
        std::unique_ptr<host::ReportObject> report;
        if (want_split)
            report = std::make_unique<host::DataWindow>();
        else
            report = std::make_unique<host::DataStore>();
        LoadResult r = load_report(*report, d, !database.empty());
        // The first report that fails ends the run, with the loader's own code: 2 for wrong
        // retrieval arguments, 1 for the rest.
        if (!r.ok()) {
            tell(r.message);
            return r.code;
        }
        warn_of_long_texts(*report, d.path);
        reports.push_back(std::move(report));
    }
    if (database.empty()) tell_without_rows(definitions, reports);

    // Questions and the progress line go to descriptor 2, standard error, and answers are read
    // from descriptor 0.
    auto front_owner = std::make_unique<CommandFront>(host::ui::TerminalOptions{
        .assume_yes = want_yes,
        .input_fd = 0,
        .output_fd = 2,
        .status_line = !want_no_progress,
        .prefix = "fenqar: ",
        .refused_note = "no terminal to ask, so the answer is No; --yes answers Yes"});
    // Taken before the move, as front_owner is empty afterwards. The installed front owns the
    // object, so this pointer is for use only until the earlier front is put back.
    CommandFront* front = front_owner.get();
    auto previous = host::ui::install_front(std::move(front_owner));

    n_fenqar_main main;
    main.of_setlanguage(have_language ? language_code : "", font_name);
    if (size > 0) main.of_setfontsize(static_cast<uint16_t>(size));
    // Either --xls or the file name alone selects the older format; extension_fault has already
    // refused --xls with an .xlsx name.
    main.of_settype2007(!(want_xls || ends_with_xls(file)));
    if (want_hide_zeros) main.of_setshowzerovalues(false);
    if (want_grid) main.of_setshowgridlines(true);
    if (want_no_background) main.of_setwritebkcolor(false);
    if (want_no_freeze) main.of_setfreezetitles(false);
    if (want_no_sparse) main.of_setprocesssparse(false);
    if (want_open) main.of_setopenexcelfile(true);
    if (want_no_progress) main.of_setshowprogress(false);
    // Must be attached before the export starts, or the sheets would go unrecorded and look
    // missing afterwards.
    SheetRecorder recorder;
    main.of_seteventobject(&recorder);

    int result = 0;
    if (want_split) {
        result = main.of_report2excel(static_cast<host::DataWindow*>(reports.front().get()), file);
    } else {
        // Borrowed pointers in command-line order; reports keeps ownership and is still read after
        // the export.
        std::vector<host::PowerObject*> objects;
        for (const auto& r : reports)
            objects.push_back(r.get());
        result = sheets.empty() ? main.of_mirvolt(objects, file)
                                : main.of_mirvolt(objects, sheets, file);
    }
    // Read while the front is still installed. A box shown before the progress window opened
    // counts here but does not prevent no_sheet, which looks at boxes_running.
    const int boxes = front->boxes + front->boxes_running;
    // A run that said nothing and wrote no sheet had no report that gives one.
    const bool no_sheet = front->ran && front->boxes_running == 0 && recorder.positions.empty();
    host::ui::install_front(std::move(previous));

    // 0 means cancelled, 1 exported, and any other result falls through to the failure
    // explanations below.
    if (result == 0) {
        tell("export cancelled: " + file + " is left as it was");
        return 3;
    }
    // A nested report passed over is named whether the export succeeded or failed, but not after a
    // cancel.
    const std::string processing = reports.front()->describe("DataWindow.Processing");
    if (want_split && processing == "5")
        tell_passed_over(*static_cast<host::DataWindow*>(reports.front().get()),
                         definitions.front().path);
    // Silent with --split, where one definition can give several sheets and positions cannot be
    // set against definitions.
    auto tell_missing_sheets = [&] {
        if (want_split) return;
        for (size_t i = 0; i < definitions.size(); ++i)
            if (!recorder.positions.contains(static_cast<long>(i + 1)))
                tell(definitions[i].path + ": " + no_sheet_reason(*reports[i]));
    };
    if (result == 1) {
        tell_missing_sheets();
        // The workbook is on disk and synced: the reports' rows need not be freed one by one.
        std::fflush(nullptr);
        // _exit runs no destructors or exit handlers and flushes no streams, so the flush has to
        // come first or buffered output could be lost.
        _exit(0);
    }
    // The message box names the file; the reason follows it.
    if (!main.of_getfault().empty()) {
        tell(main.of_getfault());
        return 1;
    }
    // This goes ahead of the box test, since a question answered before the window opened would
    // otherwise leave the user without a reason.
    if (no_sheet) {
        tell_missing_sheets();
        tell(file + ": not written: no report gives a sheet");
    } else if (boxes == 0) {
        // No box told the user anything, so the reason is worked out again here: first the kind of
        // report, then a composite with nothing to export, then the sheet names; the general text
        // stands when none applies.
        std::string why;
        if (want_split && processing != "5")
            why = definitions.front().path + " is " + report_kind(processing) +
                  ", not a composite report (processing 5): --split needs a composite";
        else if (want_split)
            why = definitions.front().path + " holds no nested report that --split exports";
        else if (!sheets.empty())
            why = sheet_name_fault(main, sheets);
        if (why.empty()) why = "the export of " + file + " was refused";
        tell(why);
    }
    return 1;
}

} // namespace fenqar::app
