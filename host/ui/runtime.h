// The runtime's services: message loop turns, pointer, message boxes, environment, files,
// unit conversions and the clock.
#pragma once

#include "host/ui/front.h"
#include "host/ui/object.h"
#include "host/ui/window.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace fenqar::host::ui {

// Serves pending input (a Cancel press reaches its window before Yield returns), then the
// events posted before the call. True when anything was served.
bool Yield();

// Answers the pointer set before.
Pointer SetPointer(Pointer pointer);

// Tells the user what the runtime went on without; the same text is told once.
void Warn(const std::string& text);

// The number of the button pressed, from 1 (a default outside the buttons is the first).
int MessageBox(std::string_view title, std::string_view text, Icon icon = Icon::Information,
               Button buttons = Button::OK, int default_button = 1);

struct Environment {
    int PBMajorRevision = 12;
    int PBMinorRevision = 6;
    int PBFixesRevision = 0;
    bool PBUnicode = true;
    std::string OSType = "linux";
    int ScreenWidth = 0;
    int ScreenHeight = 0;
};
// Fills `environment`; 1.
int GetEnvironment(Environment& environment);
// The application's program handle: never 0, and the module GetModuleFileName answers the
// program's path for.
uint32_t ApplicationHandle();

// True for an existing regular file (a folder is no file).
bool FileExists(std::string_view path);
// The write test of a file that is to be replaced through a temporary file beside it: an
// existing name must be a regular file that opens for writing (it is not truncated), and its
// folder must take a new file (one is made and removed at once). Changes nothing it finds. A
// symbolic link is tested as the file it leads to, which a save replaces; `why` says what
// failed (a folder, a missing or read-only folder, permission denied).
bool FileWritable(std::string_view path);
bool FileWritable(std::string_view path, std::string& why);

// Conversions between pixels and PowerBuilder units at the screen's resolution: at 96 pixels
// per inch one pixel is 32/7 units across and 4 units down; other resolutions scale with the
// inch. Rounded to the nearest whole number, halves away from zero; -1 for a type of the
// other direction.
enum class ConvertType { XPixelsToUnits, YPixelsToUnits, XUnitsToPixels, YUnitsToPixels };
int PixelsToUnits(int pixels, ConvertType type);
int UnitsToPixels(int units, ConvertType type);

// The front's clock.
std::chrono::system_clock::time_point Now();

} // namespace fenqar::host::ui
