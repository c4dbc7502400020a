#include "host/datawindow/powerobject.h"

#include <mutex>
#include <unordered_map>

namespace fenqar::host {

namespace {

struct Registry {
    std::mutex mutex;
    std::unordered_map<const PowerObject*, uint64_t> live;
    uint64_t next = 1;
};

Registry& registry() {
    static Registry r;
    return r;
}

} // namespace

PowerObject::PowerObject() {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    id_ = r.next++;
    r.live[this] = id_;
}

PowerObject::~PowerObject() {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.live.erase(this);
}

bool is_valid(const PowerObject* object) {
    if (object == nullptr) return false;
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    return r.live.contains(object);
}

bool is_alive(const PowerObject* object, uint64_t id) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.live.find(object);
    return it != r.live.end() && it->second == id;
}

} // namespace fenqar::host
