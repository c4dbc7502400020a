// Windows and the controls on them.
#pragma once

#include "host/ui/object.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace fenqar::host::ui {

class Window;

// The runtime's colour code for the system's button-face colour.
inline constexpr long button_face_colour = 67108864;

// A control is a member of its window and registers itself with it; the window owns none of
// them. Positions and sizes are in PowerBuilder units.
class Control : public HostObject {
public:
    ~Control() override;
    Window& GetParent() const { return *parent_; }
    const std::string& ClassName() const { return name_; }

    int X = 0, Y = 0, Width = 0, Height = 0;
    bool Visible = true;
    bool Enabled = true;
    std::string FaceName;
    int TextSize = -9; // negative: points
    int Weight = 400;
    long TextColor = 0;
    long BackColor = button_face_colour;

protected:
    Control(Window& parent, std::string name);

private:
    Window* parent_;
    std::string name_;
};

class Picture : public Control {
public:
    Picture(Window& parent, std::string name) : Control(parent, std::move(name)) {}
    int type_of() const override { return static_cast<int>(ObjectKind::picture); }
    std::string PictureName; // not checked: a missing file shows nothing
    bool OriginalSize = true;
};

class StaticText : public Control {
public:
    StaticText(Window& parent, std::string name) : Control(parent, std::move(name)) {}
    int type_of() const override { return static_cast<int>(ObjectKind::statictext); }
    std::string Text;
};

// Its `clicked` event runs when it is pressed while enabled.
class CommandButton : public Control {
public:
    CommandButton(Window& parent, std::string name) : Control(parent, std::move(name)) {}
    int type_of() const override { return static_cast<int>(ObjectKind::commandbutton); }
    std::string Text;
    bool Default = false;
    bool Cancel = false; // pressed by Esc, Ctrl-C and a close request from outside
    // Presses the button: true when it was enabled and its event ran.
    bool Press();
};

// A horizontal progress bar; the position always lies within the range.
class HProgressBar : public Control {
public:
    HProgressBar(Window& parent, std::string name) : Control(parent, std::move(name)) {}
    int type_of() const override { return static_cast<int>(ObjectKind::hprogressbar); }
    int Position() const { return position_; }
    void Position(int position);
    int MinPosition() const { return min_; }
    void MinPosition(int position);
    int MaxPosition() const { return max_; }
    void MaxPosition(int position);
    int SetStep() const { return step_; }
    void SetStep(int step) { step_ = step; }
    // 1, or -1 when min is not below max (nothing changes).
    int SetRange(int min, int max);
    // Advances by the step, stopping at the end of the range; answers the new position.
    int StepIt();

private:
    int min_ = 0, max_ = 100, position_ = 0, step_ = 1;
};

// A window of the runtime. Its events `open` and `close` are user events defined by the
// subclass; `closequery` answering 1 refuses a close request that no Cancel button takes.
class Window : public HostObject {
public:
    explicit Window(std::string class_name);
    ~Window() override;

    const std::string& ClassName() const { return class_name_; }
    int type_of() const override { return static_cast<int>(ObjectKind::window); }
    bool IsOpen() const { return open_; }
    int Hide();
    int Show();
    // The place in the window order; this host keeps no order, so every value is accepted.
    int SetPosition(int) { return open_ ? 1 : -1; }
    // The controls in the window's control list order.
    const std::vector<Control*>& Controls() const { return controls_; }

    // Opens a user object (any object the caller creates) on the open window at x, y; the
    // window owns it until CloseUserObject or until the window closes. nullptr when the window
    // is not open.
    template <class T>
    T* OpenUserObject(std::unique_ptr<T> object, int x, int y) {
        T* raw = object.get();
        if (!open_ || raw == nullptr) return nullptr;
        user_objects_.push_back(std::make_unique<Holder<T>>(std::move(object), x, y));
        return raw;
    }
    // 1 when the object was open on this window (it is destroyed), else -1.
    int CloseUserObject(const void* object);
    // Where an open user object stands; false when it is not open here.
    bool UserObjectPosition(const void* object, int* x, int* y) const;
    size_t UserObjectCount() const { return user_objects_.size(); }

    // A close request from outside (title bar, Ctrl-C, Esc): it presses the enabled Cancel
    // button when the window has one and ignores the request while that button is disabled,
    // so that work under way keeps what it uses. Without a Cancel button the window closes
    // unless its `closequery` event answers 1.
    virtual void CloseRequest();

    std::string Title;
    int X = 0, Y = 0, Width = 0, Height = 0;
    bool Visible = false;
    long BackColor = button_face_colour;

private:
    friend class Control;
    friend int OpenWithParm(Window&, HostObject*);
    friend int Close(Window&);

    struct UserObject {
        virtual ~UserObject() = default;
        const void* address = nullptr;
        int x = 0, y = 0;
    };
    template <class T>
    struct Holder : UserObject {
        Holder(std::unique_ptr<T> o, int ax, int ay) : object(std::move(o)) {
            address = object.get();
            x = ax;
            y = ay;
        }
        std::unique_ptr<T> object;
    };

    std::string class_name_;
    bool open_ = false;
    std::vector<Control*> controls_;
    std::vector<std::unique_ptr<UserObject>> user_objects_;
};

// Opens a response window: runs its open event, then its message loop, and returns 1 when the
// window has been closed (-1 when it was open already). Message.PowerObjectParm carries `parm`
// to the open event.
int OpenWithParm(Window& window, HostObject* parm);
int Open(Window& window);
// Closes the window (its close event runs, its user objects are destroyed); its message loop
// ends when the event that closed it returns. -1 when it was not open.
int Close(Window& window);

// The runtime's message object.
struct MessageObject {
    HostObject* PowerObjectParm = nullptr;
    std::string StringParm;
    double DoubleParm = 0;
};
extern MessageObject Message;

} // namespace fenqar::host::ui
