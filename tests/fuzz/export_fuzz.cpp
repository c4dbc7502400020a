// Any definition, with its own rows and a few imported ones, goes through the whole export into
// a scratch workbook: no crash, no hang, no leak, and no value written where no reader shows it
// (over another value, or inside another object's merge). The format alternates between .xlsx
// and .xls. The reports it nests are loaded by name from the seeds' folder and the bundled
// examples.
#include "fenqar/front/n_fenqar_main.h"
#include "host/datawindow/encoding.h"
#include "host/datawindow/library.h"
#include "host/datawindow/report.h"
#include "host/ui/front.h"
#include "host/ui/scripted_front.h"
#include "host/workbook/fenqar_workbook.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

// The workbook library's count of lost values over every sheet so far.
using LostValuesEntry = int32_t (*)(uint32_t, int32_t);
LostValuesEntry lost_values = nullptr;

int32_t lost_so_far() {
    return lost_values(0, FQ_LOST_SECOND_VALUES) + lost_values(0, FQ_LOST_UNDER_MERGES);
}

std::string scratch_file(bool xls) {
    static const std::string base = (std::filesystem::temp_directory_path() /
                                     ("fenqar-export-fuzz-" + std::to_string(getpid())))
                                        .string();
    return base + (xls ? ".xls" : ".xlsx");
}

// A few rows in every column: a number, a text and a date read as what each type takes.
std::string imported_rows(int columns) {
    static const char* const kValues[3] = {"1", "x\ty", "2024-02-29"};
    std::string rows;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < columns; ++c) {
            if (c) rows += '\t';
            rows += c % 3 == 1 ? "\"a \"\"b\"\" c\"" : kValues[(r + c) % 3];
        }
        rows += '\n';
    }
    return rows;
}

void host_library_folders() {
    std::vector<std::filesystem::path> folders;
    std::string_view list = FENQAR_FUZZ_LIBRARY;
    for (std::size_t at = 0; at <= list.size();) {
        const std::size_t end = std::min(list.find(':', at), list.size());
        if (end > at) folders.emplace_back(list.substr(at, end - at));
        at = end + 1;
    }
    fenqar::host::DefinitionLibrary::instance().set_folders(std::move(folders));
}

} // namespace

// fontconfig keeps what it allocates while reading its configuration for the life of the
// process; that is no leak of ours.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Nested reports name their definitions: the seeds' own folder and the bundled examples.
    host_library_folders();
    // Pictures and graphs are queued and measured, but no spreadsheet application is started.
    setenv("FENQAR_NO_SPREADSHEET_APP", "1", 1);
    // The export loads and unloads the workbook library; its coverage counters must outlive
    // each unload, so it stays mapped for the whole run.
    std::error_code ec;
    auto library = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path() / "fenqar.so";
    void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_NODELETE);
    if (handle == nullptr) __builtin_trap();
    lost_values = reinterpret_cast<LostValuesEntry>(dlsym(handle, "GetLostValues"));
    if (lost_values == nullptr) __builtin_trap();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace fenqar;
    std::string text =
        host::decode_definition(std::string_view(reinterpret_cast<const char*>(data), size));
    host::DataStore ds;
    if (ds.create(text) != 1) return 0;
    const int columns = std::atoi(ds.describe("DataWindow.Column.Count").c_str());
    if (columns > 0 && columns < 64) ds.import_string(imported_rows(columns));

    // Boxes are answered by their defaults, and recorded only for this input.
    auto previous = host::ui::install_front(std::make_unique<host::ui::ScriptedFront>());
    const bool xls = size % 2 == 1;
    const std::string file = scratch_file(xls);
    std::filesystem::remove(file);
    const int32_t lost_before = lost_so_far();
    {
        n_fenqar_main main;
        main.of_settype2007(!xls);
        int rc = main.of_mirvolt(&ds, file);
        if (rc < -1 || rc > 1) __builtin_trap();
    }
    if (lost_so_far() != lost_before) __builtin_trap();
    std::filesystem::remove(file);
    host::ui::install_front(std::move(previous));
    return 0;
}
