// The run's connection to the spreadsheet application: the picture pass and the offers to show
// the workbook. Used by the main object's sources only.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace fenqar {

class n_fenqar_layout;
class n_fenqar_main;
class n_fenqar_progress;
class n_fenqar_resource;

class ExcelConnection {
public:
    ~ExcelConnection();
    ExcelConnection(const ExcelConnection&) = delete;
    ExcelConnection& operator=(const ExcelConnection&) = delete;

    // A new "Excel.Application" server, or nullptr when none can be started.
    static std::unique_ptr<ExcelConnection> connect();
    // Opens the saved file, lets each layout with queued pictures paste them into its own
    // (activated) worksheet and saves. False when an automation call failed: the pass ends,
    // the application's copy is closed unsaved and the file stays as the library wrote it.
    static bool picture_pass(ExcelConnection& excel, const std::string& full_name,
                             const std::vector<n_fenqar_layout*>& layouts,
                             n_fenqar_progress& progress);
    // The offer after the picture pass: shows the application's workbook, or closes and quits
    // it; No clears `open_option`.
    static void offer(std::unique_ptr<ExcelConnection> excel, n_fenqar_main& main,
                      const n_fenqar_resource& res, const std::string& filename, bool& open_option);

private:
    ExcelConnection() = default;
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace fenqar
