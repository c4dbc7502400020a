/*
 * Runs the message loops of the open windows and holds the state they share: one queue of posted
 * events, a list of windows with the top one last, and the front in use. OpenWithParm blocks its
 * caller in a loop that drains posted events first and then waits for the front's input, until
 * Close clears the window's open flag. A window opened from an event runs its loop nested inside
 * the opener's, and input goes to the last one opened. Nothing here takes a lock on this state, so
 * calls belong on one thread.
 */
#include "host/ui/runtime.h"

#include "host/base/file.h"
#include "host/base/text.h"
#include "host/ui/terminal_front.h"
#include "host/win32/win32.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <deque>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace fenqar::host::ui {

// OpenWithParm stores its argument here before the open event runs. A nested open overwrites it,
// so an open handler must take the object before it opens another window.
MessageObject Message;

namespace {

std::string lower(std::string_view s) {
    return base::lower_ascii(s);
}

struct Posted {
    HostObject* target;
    std::string event;
    EventArgs args;
};

// The runtime's state: one user-interface thread.
struct Runtime {
    std::unique_ptr<Front> front;
    // Targets are plain pointers; ~HostObject removes the entries of a dying target, which keeps
    // the rest usable.
    std::deque<Posted> posted;
    std::vector<Window*> windows; // open windows, the top one last
    Pointer pointer = Pointer::Arrow;
    std::set<std::string> told; // warnings the front in use has shown
};

Runtime& runtime() {
    static Runtime* r = new Runtime; // objects may outlive static teardown
    return *r;
}

Window* top_window() {
    auto& windows = runtime().windows;
    return windows.empty() ? nullptr : windows.back();
}

// Routes input to the top window only. A click needs the exact class name, case included, and the
// first control of that name ends the search even if it is no button.
void deliver(const Input& input) {
    Window* top = top_window();
    if (top == nullptr) return;
    if (input.kind == Input::Kind::cancel) {
        top->CloseRequest();
        return;
    }
    for (Control* control : top->Controls()) {
        if (control->ClassName() != input.control) continue;
        if (auto* button = dynamic_cast<CommandButton*>(control)) button->Press();
        return;
    }
}

// Runs the first posted event; false when none was waiting.
bool run_posted() {
    auto& queue = runtime().posted;
    if (queue.empty()) return false;
    // Taken off the queue before it runs, because the handler may post more events or destroy
    // objects, and both change the queue.
    Posted p = std::move(queue.front());
    queue.pop_front();
    p.target->run_event(p.event, p.args);
    return true;
}

// Rounds a/b to nearest for a positive b, halves away from zero. With a = 1 and b = 2 it gives (2
// + 2) / 4 = 1; a negative a is mirrored, so -1 gives -1.
int round_div(int64_t a, int64_t b) {
    int64_t q = a >= 0 ? (2 * a + b) / (2 * b) : -((-2 * a + b) / (2 * b));
    return static_cast<int>(q);
}

// The screen's resolution along one axis (LOGPIXELSX or LOGPIXELSY).
int32_t screen_dpi(int32_t axis) {
    win32::HDC dc = win32::GetDC(0);
    int32_t dpi = win32::GetDeviceCaps(dc, axis);
    win32::ReleaseDC(0, dc);
    // The fallback also keeps the divisor in PixelsToUnits above zero.
    return dpi > 0 ? dpi : 96;
}

} // namespace

// --- objects and events --------------------------------------------------------------------

HostObject::~HostObject() {
    auto& queue = runtime().posted;
    queue.erase(std::remove_if(queue.begin(), queue.end(),
                               [this](const Posted& p) { return p.target == this; }),
                queue.end());
    // Without this a later handler could read a parameter that no longer exists.
    if (Message.PowerObjectParm == this) Message.PowerObjectParm = nullptr;
}

void HostObject::define_event(std::string_view name, EventHandler handler) {
    std::string key = lower(name);
    for (auto& [n, h] : events_) {
        // Names are stored in lower case, so a definition differing only in case replaces the old
        // one and each name keeps a single entry.
        if (n == key) {
            h = std::move(handler);
            return;
        }
    }
    events_.emplace_back(std::move(key), std::move(handler));
}

bool HostObject::has_event(std::string_view name) const {
    std::string key = lower(name);
    // An empty handler counts as no event, the same rule run_event applies.
    return std::any_of(events_.begin(), events_.end(),
                       [&](const auto& e) { return e.first == key && e.second; });
}

std::optional<long> HostObject::run_event(std::string_view name, EventArgs& args) {
    std::string key = lower(name);
    for (auto& [n, h] : events_) {
        if (n == key && h) {
            EventHandler handler = h; // the event may redefine itself while it runs
            // Returns straight from the call without going back to events_, which the handler may
            // have reallocated by defining events.
            return handler(args);
        }
    }
    return std::nullopt;
}

int TriggerEvent(HostObject* target, std::string_view event, EventArgs args, long* result) {
    if (target == nullptr) return -1;
    std::optional<long> value = target->run_event(event, args);
    if (!value) return -1;
    if (result != nullptr) *result = *value;
    return 1;
}

int PostEvent(HostObject* target, std::string_view event, EventArgs args) {
    if (target == nullptr || !target->has_event(event)) return -1;
    for (const EventArg& a : args)
        if (a.by_reference()) return -1;
    // Only the name is queued. The handler is looked up again when the event runs, so one
    // redefined in between is the one called.
    runtime().posted.push_back(Posted{target, std::string(event), std::move(args)});
    return 1;
}

// --- controls ------------------------------------------------------------------------------

Control::Control(Window& parent, std::string name) : parent_(&parent), name_(std::move(name)) {
    parent.controls_.push_back(this);
}

// Reaches into the parent, so a control must be destroyed while its window still exists.
Control::~Control() {
    auto& list = parent_->controls_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

// True means the press was accepted, even if no clicked event is defined.
bool CommandButton::Press() {
    if (!Enabled || !Visible) return false;
    TriggerEvent(this, "clicked");
    return true;
}

void HProgressBar::Position(int position) {
    position_ = std::clamp(position, min_, max_);
}

void HProgressBar::MinPosition(int position) {
    min_ = position;
    // Pulls the upper bound along to keep min_ <= max_, which std::clamp requires. With a range of
    // 0 to 100, a minimum of 150 gives 150 to 150 and moves the position to 150.
    if (max_ < min_) max_ = min_;
    position_ = std::clamp(position_, min_, max_);
}

void HProgressBar::MaxPosition(int position) {
    max_ = position;
    if (min_ > max_) min_ = max_;
    position_ = std::clamp(position_, min_, max_);
}

int HProgressBar::SetRange(int min, int max) {
    // Stricter than the single setters, which may collapse the range to one value: an empty or
    // reversed range is refused and nothing changes.
    if (min >= max) return -1;
    min_ = min;
    max_ = max;
    position_ = std::clamp(position_, min_, max_);
    return 1;
}

int HProgressBar::StepIt() {
    // Goes through the clamp, so at 95 with a step of 10 and a maximum of 100 the bar stops at
    // 100.
    Position(position_ + step_);
    return position_;
}

// --- windows -------------------------------------------------------------------------------

Window::Window(std::string class_name) : class_name_(std::move(class_name)) {}

Window::~Window() {
    auto& windows = runtime().windows;
    // Covers a window destroyed while still listed, which would leave top_window with a dangling
    // pointer.
    windows.erase(std::remove(windows.begin(), windows.end(), this), windows.end());
}

int Window::Hide() {
    if (!open_) return -1;
    Visible = false;
    return 1;
}

int Window::Show() {
    if (!open_) return -1;
    Visible = true;
    return 1;
}

int Window::CloseUserObject(const void* object) {
    for (auto it = user_objects_.begin(); it != user_objects_.end(); ++it) {
        if ((*it)->address == object) {
            // Held locally while the entry is erased, so code run by its destruction no longer
            // finds the object in the window.
            std::unique_ptr<UserObject> closing = std::move(*it);
            user_objects_.erase(it);
            return 1; // destroyed here, after it left the list
        }
    }
    return -1;
}

bool Window::UserObjectPosition(const void* object, int* x, int* y) const {
    for (const auto& u : user_objects_) {
        if (u->address != object) continue;
        if (x != nullptr) *x = u->x;
        if (y != nullptr) *y = u->y;
        return true;
    }
    return false;
}

// The first Cancel button takes the request, and closequery is then not asked. Without such a
// button the window closes unless closequery returns exactly 1.
void Window::CloseRequest() {
    if (!open_) return;
    for (Control* control : controls_) {
        auto* button = dynamic_cast<CommandButton*>(control);
        if (button != nullptr && button->Cancel) {
            button->Press(); // a disabled button ignores it: the work keeps its window
            return;
        }
    }
    long refuse = 0;
    if (TriggerEvent(this, "closequery", {}, &refuse) == 1 && refuse == 1) return;
    Close(*this);
}

int OpenWithParm(Window& window, HostObject* parm) {
    if (window.open_) return -1;
    Runtime& rt = runtime();
    Message.PowerObjectParm = parm;
    window.open_ = true;
    window.Visible = true;
    // Listed before the front and the open event hear of it, so a Yield inside the open event
    // already delivers input to this window.
    rt.windows.push_back(&window);
    front().window_opened(window);
    TriggerEvent(&window, "open");
    while (window.open_) {
        // One event per turn, with open_ tested again after each. If an event closes the window,
        // the events still queued are left for the opener's loop or a later Yield.
        if (run_posted()) continue;
        std::optional<Input> input = front().wait_input(window);
        // The front may run code while it waits, so the window can be closed by now and the input
        // has no receiver.
        if (!window.open_) break;
        if (!input) {
            Close(window); // nothing else can close it: let the opener resume
            break;
        }
        deliver(*input);
        front().input_delivered();
    }
    auto& windows = rt.windows;
    // Close only clears the flag; the window leaves the list here, once the handler that closed it
    // has returned to this loop.
    windows.erase(std::remove(windows.begin(), windows.end(), &window), windows.end());
    front().window_closed(window);
    return 1;
}

int Open(Window& window) {
    return OpenWithParm(window, nullptr);
}

int Close(Window& window) {
    if (!window.open_) return -1;
    // Runs before the flag is cleared and the user objects are destroyed, so the handler can still
    // use them.
    TriggerEvent(&window, "close");
    window.open_ = false;
    window.Visible = false;
    // Destroyed last to first, each after it has left the list.
    while (!window.user_objects_.empty()) {
        std::unique_ptr<Window::UserObject> closing = std::move(window.user_objects_.back());
        window.user_objects_.pop_back();
    }
    return 1;
}

// --- services ------------------------------------------------------------------------------

Front& front() {
    Runtime& rt = runtime();
    // Built on first use, so a front installed at startup avoids creating a terminal one.
    // Installing null brings a new terminal front at the next call.
    if (!rt.front) rt.front = std::make_unique<TerminalFront>();
    return *rt.front;
}

std::unique_ptr<Front> install_front(std::unique_ptr<Front> f) {
    std::unique_ptr<Front> old = std::move(runtime().front);
    runtime().front = std::move(f);
    // The new front has shown no warnings yet, so each may be told again. The old front passes to
    // the caller, who can install it again later.
    runtime().told.clear();
    return old;
}

bool Yield() {
    std::vector<Input> inputs = front().poll_input(top_window());
    for (const Input& input : inputs) {
        deliver(input);
        front().input_delivered();
    }
    // Only what was posted before: an event that posts again waits for the next turn.
    size_t waiting = runtime().posted.size();
    size_t served = 0;
    while (served < waiting && run_posted())
        ++served;
    return !inputs.empty() || served > 0;
}

Pointer SetPointer(Pointer pointer) {
    Pointer old = runtime().pointer;
    runtime().pointer = pointer;
    front().pointer_changed(pointer);
    return old;
}

std::vector<std::string> button_captions(Button buttons) {
    switch (buttons) {
    case Button::OK:
        return {"OK"};
    case Button::OKCancel:
        return {"OK", "Cancel"};
    case Button::YesNo:
        return {"Yes", "No"};
    case Button::YesNoCancel:
        return {"Yes", "No", "Cancel"};
    case Button::RetryCancel:
        return {"Retry", "Cancel"};
    case Button::AbortRetryIgnore:
        return {"Abort", "Retry", "Ignore"};
    }
    return {"OK"};
}

void Warn(const std::string& text) {
    // insert reports true only for a text not seen since the front was installed.
    if (runtime().told.insert(text).second) front().warning(text);
}

int MessageBox(std::string_view title, std::string_view text, Icon icon, Button buttons,
               int default_button) {
    const int count = static_cast<int>(button_captions(buttons).size());
    MessageBoxRequest box{std::string(title), std::string(text), icon, buttons,
                          default_button >= 1 && default_button <= count ? default_button : 1};
    int answer = front().message_box(box);
    return answer >= 1 && answer <= count ? answer : box.default_button;
}

int GetEnvironment(Environment& environment) {
    environment = Environment{};
    win32::HDC dc = win32::GetDC(0);
    environment.ScreenWidth = win32::GetDeviceCaps(dc, win32::HORZRES);
    environment.ScreenHeight = win32::GetDeviceCaps(dc, win32::VERTRES);
    win32::ReleaseDC(0, dc);
    return 1;
}

uint32_t ApplicationHandle() {
    return win32::GetModuleHandleW(nullptr);
}

bool FileExists(std::string_view path) {
    if (path.empty()) return false;
    std::error_code ec;
    // The error_code overload turns a failed lookup, such as a folder without search permission,
    // into false instead of an exception.
    return std::filesystem::is_regular_file(std::filesystem::path(path), ec);
}

bool FileWritable(std::string_view path) {
    std::string why;
    return FileWritable(path, why);
}

bool FileWritable(std::string_view path, std::string& why) {
    if (path.empty()) {
        why = "no file name";
        return false;
    }
    namespace fs = std::filesystem;
    const std::string given(path);
    // Resolved first so that the probe below lands in the folder of the real file; messages still
    // name the path as given.
    const fs::path file{base::link_target(given)};
    auto fault = [&](const std::string& what, int error) {
        why = what + " '" + given + "': " + std::strerror(error);
        return false;
    };
    struct stat st {};
    if (::stat(file.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return fault("cannot write", EISDIR);
        if (!S_ISREG(st.st_mode)) {
            why = "'" + given + "' is no regular file";
            return false;
        }
        // Opened without O_TRUNC or O_CREAT, so the content stays. O_NONBLOCK keeps the call from
        // hanging should the name have become a pipe since the stat.
        const int fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd < 0) return fault("cannot write", errno);
        ::close(fd);
    } else if (errno != ENOENT) {
        // A missing name is fine, since the save creates it. A missing folder gives ENOENT too and
        // is caught by the probe.
        return fault("cannot write", errno);
    }
    fs::path folder = file.parent_path();
    // A bare file name has an empty parent path, meaning the current folder.
    if (folder.empty()) folder = ".";
    std::string probe = (folder / ".fenqar-write-test-XXXXXX").string();
    // mkstemp writes the name it chose into probe, which the unlink then uses.
    const int fd = ::mkstemp(probe.data());
    if (fd < 0) return fault("cannot create a file beside", errno);
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
}

int PixelsToUnits(int pixels, ConvertType type) {
    switch (type) {
    case ConvertType::XPixelsToUnits:
        // At 96 per inch the factor is 3072 / 672 = 32/7, so 10 pixels give 45.71, rounded to 46.
        // The 64-bit product keeps large values from overflowing.
        return round_div(int64_t{pixels} * 3072, 7 * int64_t{screen_dpi(win32::LOGPIXELSX)});
    case ConvertType::YPixelsToUnits:
        return round_div(int64_t{pixels} * 384, int64_t{screen_dpi(win32::LOGPIXELSY)});
    default:
        return -1;
    }
}

int UnitsToPixels(int units, ConvertType type) {
    switch (type) {
    case ConvertType::XUnitsToPixels:
        // The inverse factor: at 96 per inch 32 units give 32 * 672 / 3072 = 7 pixels.
        return round_div(int64_t{units} * 7 * screen_dpi(win32::LOGPIXELSX), 3072);
    case ConvertType::YUnitsToPixels:
        return round_div(int64_t{units} * screen_dpi(win32::LOGPIXELSY), 384);
    default:
        return -1;
    }
}

std::chrono::system_clock::time_point Now() {
    return front().now();
}

} // namespace fenqar::host::ui
