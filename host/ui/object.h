// Host objects and their user events, looked up by name at run time.
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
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

// The host's TypeOf codes of the objects that are no reports (reports answer 17, 18 and 19).
enum class ObjectKind : int {
    nonvisualobject = 1,
    window = 2,
    userobject = 3,
    commandbutton = 4,
    statictext = 5,
    picture = 6,
    hprogressbar = 7,
};

class HostObject;

namespace detail {

// Every live host object with the id it was given, so that a reference that outlived its
// object is told from a new object at the same address.
class LiveObjects {
public:
    static LiveObjects& instance() {
        static LiveObjects r;
        return r;
    }
    uint64_t add(const HostObject* o) {
        std::lock_guard lock(mutex_);
        live_[o] = next_;
        return next_++;
    }
    void remove(const HostObject* o) {
        std::lock_guard lock(mutex_);
        live_.erase(o);
    }
    bool alive(const HostObject* o, uint64_t id) {
        std::lock_guard lock(mutex_);
        auto it = live_.find(o);
        return it != live_.end() && (id == 0 || it->second == id);
    }

private:
    std::mutex mutex_;
    std::unordered_map<const HostObject*, uint64_t> live_;
    uint64_t next_ = 1;
};

// Registers its object for as long as the object lives.
class Liveness {
public:
    explicit Liveness(const HostObject* o) : object_(o), id_(LiveObjects::instance().add(o)) {}
    ~Liveness() { LiveObjects::instance().remove(object_); }
    Liveness(const Liveness&) = delete;
    Liveness& operator=(const Liveness&) = delete;
    uint64_t id() const { return id_; }

private:
    const HostObject* object_;
    uint64_t id_;
};

} // namespace detail

// Every object of the host: it answers its type (TypeOf), can be tested for validity through
// any reference that outlived it (IsValid), and carries user events by name (matched without
// regard to case).
class HostObject {
public:
    HostObject() : live_(this) {}
    // Posted events still waiting for the object are dropped with it.
    virtual ~HostObject();
    HostObject(const HostObject&) = delete;
    HostObject& operator=(const HostObject&) = delete;

    // The host's TypeOf.
    virtual int type_of() const { return static_cast<int>(ObjectKind::nonvisualobject); }
    // Distinct for every object ever created.
    uint64_t object_id() const { return live_.id(); }

    // Defines (or replaces) an event.
    void define_event(std::string_view name, EventHandler handler);
    bool has_event(std::string_view name) const;
    // Runs the event now with `args`; nullopt when the object has no such event.
    std::optional<long> run_event(std::string_view name, EventArgs& args);

private:
    std::vector<std::pair<std::string, EventHandler>> events_; // names in lower case
    detail::Liveness live_;
};

// The host's IsValid: true while `object` is alive. A null pointer is not valid.
inline bool IsValid(const HostObject* object) {
    return object != nullptr && detail::LiveObjects::instance().alive(object, 0);
}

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
