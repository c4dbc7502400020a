// Showing the workbook in the spreadsheet application, and the picture pass through it.
#include "fenqar/front/main_excel.h"

#include "fenqar/front/n_fenqar_main.h"
#include "host/ui/runtime.h"

namespace fenqar {

// The automation client comes with the spreadsheet-application server; until then no server
// can be started, as where no spreadsheet application is installed.
struct ExcelConnection::State {};

ExcelConnection::~ExcelConnection() = default;

std::unique_ptr<ExcelConnection> ExcelConnection::connect() {
    return nullptr;
}

bool ExcelConnection::picture_pass(ExcelConnection&, const std::string&,
                                   const std::vector<n_fenqar_layout*>&, n_fenqar_progress&) {
    return false;
}

void ExcelConnection::offer(std::unique_ptr<ExcelConnection>, n_fenqar_main&,
                            const n_fenqar_resource&, const std::string&, bool&) {}

void n_fenqar_main::of_offer_open() {
    if (!ib_openexcelfile) return;
    const int answer = host::ui::MessageBox(
        inv_res->tips, n_fenqar_resource::of_format(inv_res->openfileconfirm, is_filename),
        host::ui::Icon::Question, host::ui::Button::YesNo);
    if (answer == 1) of_openexcelfile(is_fullname.empty() ? is_filename : is_fullname);
}

bool n_fenqar_main::of_openexcelfile(const std::string& as_filename) {
    std::unique_ptr<ExcelConnection> excel = ExcelConnection::connect();
    if (!excel) {
        host::ui::MessageBox(inv_res->tips, inv_res->runexcelapperror, host::ui::Icon::Information,
                             host::ui::Button::OK);
        return false;
    }
    (void)as_filename;
    return true;
}

} // namespace fenqar
