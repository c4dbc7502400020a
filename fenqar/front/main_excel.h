// The export's use of the spreadsheet application: connecting, the picture pass after the save
// and the two ways of leaving the workbook to the user.
#pragma once

#include "host/automation/ole.h"

#include <memory>
#include <string>
#include <vector>

namespace fenqar {

class n_fenqar_layout;
class n_fenqar_progress;

// A client connected to a new "Excel.Application" server, or nullptr when none can start.
std::unique_ptr<host::automation::OLEObject> of_connectexcel();

// Opens the saved file, lets each layout with queued pictures paste them into its own sheet
// (activated first, so that the pictures land there), selects A1 and saves. False, with the
// application's reason in `why`, when an automation call failed: the application's copy is
// then closed unsaved and the application quit.
bool of_picturepass(host::automation::OLEObject& ole_excel, const std::string& as_fullname,
                    const std::vector<n_fenqar_layout*>& layouts, n_fenqar_progress& progress,
                    std::string& why);

// Shows the application's workbook maximised and lets go of it.
void of_showexcel(host::automation::OLEObject& ole_excel);
// Closes every workbook, quits the application and lets go of it.
void of_quitexcel(host::automation::OLEObject& ole_excel);

} // namespace fenqar
