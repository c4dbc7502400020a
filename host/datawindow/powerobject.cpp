/*
 * Implements the validity checks; is_alive asks the live-object registry about address and id
 * together.
 */
#include "host/datawindow/powerobject.h"

namespace fenqar::host {

bool is_valid(const ui::HostObject* object) {
    return ui::IsValid(object);
}

bool is_alive(const ui::HostObject* object, uint64_t id) {
    return object != nullptr && id != 0 && ui::detail::LiveObjects::instance().alive(object, id);
}

} // namespace fenqar::host
