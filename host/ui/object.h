// Host objects and their user events, looked up by name at run time.
#pragma once

#include <any>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fenqar::host::ui {

// One argument of an event: the event's own copy (by value) or the caller's variable (by
// reference, which the event may change).
class EventArg {
public:
    template <class T>
    static EventArg value(T v) {
        EventArg a;
        a.value_ = std::move(v);
        return a;
    }
    template <class T>
    static EventArg ref(T& variable) {
        EventArg a;
        a.value_ = &variable;
        a.by_reference_ = true;
        return a;
    }
    bool by_reference() const { return by_reference_; }
    // The argument as a T, or nullptr when it holds another type.
    template <class T>
    T* get() {
        if (by_reference_) {
            T** p = std::any_cast<T*>(&value_);
            return p != nullptr ? *p : nullptr;
        }
        return std::any_cast<T>(&value_);
    }

private:
    std::any value_;
    bool by_reference_ = false;
};

using EventArgs = std::vector<EventArg>;
using EventHandler = std::function<long(EventArgs&)>;

// Every object of the host: it carries user events by name (matched without regard to case).
class HostObject {
public:
    HostObject() = default;
    // Posted events still waiting for the object are dropped with it.
    virtual ~HostObject();
    HostObject(const HostObject&) = delete;
    HostObject& operator=(const HostObject&) = delete;

    // Defines (or replaces) an event.
    void define_event(std::string_view name, EventHandler handler);
    bool has_event(std::string_view name) const;
    // Runs the event now with `args`; nullopt when the object has no such event.
    std::optional<long> run_event(std::string_view name, EventArgs& args);

private:
    std::vector<std::pair<std::string, EventHandler>> events_; // names in lower case
};

// The runtime's non-visual object class, the base of objects without a window.
class NonVisualObject : public HostObject {};

// Runs the event now. 1 when it ran (its value in *result), -1 when there is no target or the
// target has no such event, which is no error.
int TriggerEvent(HostObject* target, std::string_view event, EventArgs args = {},
                 long* result = nullptr);
// Queues the event to run from the message loop once the current event is done. -1 when there
// is no target, the target has no such event, or an argument is by reference (the caller's
// variable may be gone when the event runs).
int PostEvent(HostObject* target, std::string_view event, EventArgs args = {});

} // namespace fenqar::host::ui
