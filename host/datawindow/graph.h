// Graph objects of a report: their data over the rows they cover, and their rendering.
// Internal to the report engine and its tests.
#pragma once

#include "host/automation/clipboard.h"
#include "host/datawindow/syntax.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace fenqar::host {

class ReportObject;

// Graph types by the definition's graphtype= code: 1 area, 2 bar, 3 bar 3D, 4 bar 3D object,
// 5 stacked bar, 6 stacked bar 3D, 7 column, 8 column 3D, 9 column 3D object, 10 stacked
// column, 11 stacked column 3D, 12 line, 13 pie, 14 scatter, 15 area 3D, 16 line 3D, 17 pie 3D.
// The 3D forms are drawn flat.
struct GraphData {
    int type = 7;
    std::vector<std::string> categories;     // in the order of their first row
    std::vector<std::string> series;         // likewise
    std::vector<std::vector<double>> values; // [series][category]
};

std::optional<GraphData> graph_data(const ReportObject& report, const Declaration& graph);

// The graph's size in pixels at 96 dpi, from its width and height in the report's units.
std::pair<int, int> graph_pixel_size(const ReportObject& report, const Declaration& graph);

// Renders at `width` x `height` pixels times `scale` into PNG data. False for a size that
// cannot be drawn.
bool render_graph(const ReportObject& report, const Declaration& graph, int width, int height,
                  int scale, automation::ClipboardImage& out);

} // namespace fenqar::host
