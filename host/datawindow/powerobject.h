// The report objects' place among the host's objects: every host object answers its type (the
// host's TypeOf) and can be tested for validity (the host's IsValid) through any reference
// that outlived it; the report objects answer the kinds below.
#pragma once

#include "host/ui/object.h"

#include <cstdint>

namespace fenqar::host {

// TypeOf codes of the report objects; every other host object has another code.
enum class ReportKind : int {
    datastore = 17,
    datawindow = 18,
    datawindowchild = 19,
};

// The root of the runtime's objects that the system may be handed as "any object".
class PowerObject : public ui::HostObject {
public:
    PowerObject() = default;
    ~PowerObject() override = default;

    // The host's TypeOf.
    int type_of() const override = 0;
    // Distinct for every object ever created, so a stale reference is never mistaken for a
    // new object at the same address.
    uint64_t id() const { return object_id(); }
};

// The host's IsValid: true while `object` is alive. A null pointer is not valid.
bool is_valid(const ui::HostObject* object);

// True when an object with this address and id is alive.
bool is_alive(const ui::HostObject* object, uint64_t id);

// A reference that does not own its object and knows when the object is gone.
template <class T>
class ObjectRef {
public:
    ObjectRef() = default;
    ObjectRef(T* object) : object_(object), id_(object ? object->object_id() : 0) {}
    bool valid() const { return object_ != nullptr && is_alive(object_, id_); }
    // The object, or nullptr once it is gone.
    T* get() const { return valid() ? object_ : nullptr; }

private:
    T* object_ = nullptr;
    uint64_t id_ = 0;
};

} // namespace fenqar::host
