// The control a graph report is rendered on before its graph is copied: a report control of
// the design size, opened for one graph on the progress window and closed after it.
#pragma once

#include "host/datawindow/report.h"

namespace fenqar {

class n_fenqar_datawindow : public host::DataWindow {
public:
    static constexpr int design_width = 686, design_height = 400; // PowerBuilder units
    static constexpr int design_borderstyle = 5;
    static constexpr const char* design_title = "none";
    static constexpr bool design_livescroll = true;

    n_fenqar_datawindow() { resize(design_width, design_height); }
};

} // namespace fenqar
