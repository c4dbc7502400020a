// The root of the host's objects: every object answers its type (the host's TypeOf) and can be
// tested for validity (the host's IsValid) through any reference that outlived it.
#pragma once

#include <cstdint>

namespace fenqar::host {

// TypeOf codes of the report objects; every other host object has another code.
enum class ReportKind : int {
    datastore = 17,
    datawindow = 18,
    datawindowchild = 19,
};

class PowerObject {
public:
    PowerObject();
    virtual ~PowerObject();
    PowerObject(const PowerObject&) = delete;
    PowerObject& operator=(const PowerObject&) = delete;

    // The host's TypeOf.
    virtual int type_of() const = 0;
    // Distinct for every object ever created, so a stale reference is never mistaken for a
    // new object at the same address.
    uint64_t id() const { return id_; }

private:
    uint64_t id_;
};

// The host's IsValid: true while `object` is alive. A null pointer is not valid.
bool is_valid(const PowerObject* object);

// A reference that does not own its object and knows when the object is gone.
template <class T>
class ObjectRef {
public:
    ObjectRef() = default;
    ObjectRef(T* object) : object_(object), id_(object ? object->id() : 0) {}
    bool valid() const;
    // The object, or nullptr once it is gone.
    T* get() const { return valid() ? object_ : nullptr; }

private:
    T* object_ = nullptr;
    uint64_t id_ = 0;
};

// True when an object with this address and id is alive.
bool is_alive(const PowerObject* object, uint64_t id);

template <class T>
bool ObjectRef<T>::valid() const {
    return object_ != nullptr && is_alive(object_, id_);
}

} // namespace fenqar::host
