// The host's clipboard: one per process, holding at most one image.
//
// Contract: a report's Clipboard(graph) puts the graph's rendered image here; the spreadsheet
// application's paste() takes it from here (and leaves it, as a clipboard does). The image is
// PNG data with its size in pixels; `dpi` is the resolution it was rendered for, so that its
// natural size in points is pixels * 72 / dpi. Safe to call from any thread.
#pragma once

#include <optional>
#include <string>

namespace fenqar::host::automation {

struct ClipboardImage {
    std::string png;
    int width = 0, height = 0; // pixels
    int dpi = 96;
};

void SetClipboardImage(ClipboardImage image);
// The image on the clipboard; nullopt when it is empty.
std::optional<ClipboardImage> GetClipboardImage();
void ClearClipboard();

} // namespace fenqar::host::automation
