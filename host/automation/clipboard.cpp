// The process's clipboard.
#include "host/automation/clipboard.h"

#include <mutex>
#include <utility>

namespace fenqar::host::automation {

namespace {

// Holds one optional image behind one mutex; each call keeps the lock for its whole access, and a
// reader gets a copy, so a later set or clear cannot change what it holds.
std::mutex& guard() {
    static std::mutex m;
    return m;
}

std::optional<ClipboardImage>& content() {
    static std::optional<ClipboardImage> c;
    return c;
}

} // namespace

void SetClipboardImage(ClipboardImage image) {
    std::lock_guard lock(guard());
    content() = std::move(image);
}

std::optional<ClipboardImage> GetClipboardImage() {
    std::lock_guard lock(guard());
    return content();
}

void ClearClipboard() {
    std::lock_guard lock(guard());
    content().reset();
}

} // namespace fenqar::host::automation
