// The automation client: values, requests by name and the connection to a server.
#include "host/automation/ole.h"

#include "host/automation/server.h"
#include "host/base/number.h"
#include "host/base/text.h"

#include <cctype>
#include <charconv>
#include <cstdlib>

namespace fenqar::host::automation {

namespace {

// Carries requests by name from a client to a server's objects and brings the answers back as
// values. OleAny holds a plain value, an object or an error; get(), call() and set() pass the
// request to the object's Dispatch, or hand back an error without reaching it. OLEObject keeps one
// Dispatch and pairs each attach() with a detach() when it lets go. The helpers at the end build
// the errors that servers answer with.
std::string lower_name(std::string_view s) {
    return base::lower_ascii(s);
}

bool iequal(std::string_view a, std::string_view b) {
    return base::iequal_ascii(a, b);
}

} // namespace

// A null pointer makes an empty value. kind_ is declared before object_, so the test runs before
// the pointer is moved from.
OleAny::OleAny(std::shared_ptr<detail::Dispatch> object)
    : kind_(object != nullptr ? Kind::object : Kind::empty), object_(std::move(object)) {}

OleAny OleAny::error(OleStatus status, std::string message) {
    OleAny v;
    v.kind_ = Kind::error;
    // An error built with status ok would look like success to a caller testing status(), so it
    // becomes failed.
    v.status_ = status == OleStatus::ok ? OleStatus::failed : status;
    v.text_ = std::move(message);
    return v;
}

const std::string& OleAny::empty_text() {
    // A static string lets error() return a reference that outlives the call.
    static const std::string empty;
    return empty;
}

std::optional<double> OleAny::number() const {
    switch (kind_) {
    case Kind::boolean:
    case Kind::number:
        return number_;
    case Kind::text: {
        return base::parse_number(base::trim(text_, base::spaces));
    }
    default:
        return std::nullopt;
    }
}

std::optional<bool> OleAny::boolean() const {
    // The words are tried first; other text counts by its number, so "0" is false, "2" is true and
    // "abc" converts to nothing.
    if (kind_ == Kind::text) {
        if (iequal(text_, "true")) return true;
        if (iequal(text_, "false")) return false;
    }
    if (auto n = number()) return *n != 0;
    return std::nullopt;
}

std::optional<std::string> OleAny::text() const {
    switch (kind_) {
    case Kind::text:
        return text_;
    case Kind::boolean:
        return number_ != 0 ? "true" : "false";
    case Kind::number: {
        char buf[32];
        // This form of to_chars writes the shortest text that reads back as the same double, so
        // 1.0 becomes "1"; 32 characters are enough for any double.
        auto [p, ec] = std::to_chars(buf, buf + sizeof buf, number_);
        return std::string(buf, p);
    }
    default:
        return std::nullopt;
    }
}

OleAny OleAny::get(std::string_view member) const {
    return call(member, {});
}

OleAny OleAny::call(std::string_view member, const std::vector<OleAny>& arguments) const {
    // The order decides which fault is reported: this value's own error, then the lack of an
    // object, then the first argument that is an error.
    if (kind_ == Kind::error) return *this;
    if (kind_ != Kind::object)
        return error(OleStatus::not_connected, "Error calling external object function " +
                                                   std::string(member) +
                                                   ": the value is no object");
    for (const OleAny& a : arguments)
        if (!a.ok()) return a;
    // The server receives the name in lower case, while the messages above keep the caller's
    // spelling.
    return object_->invoke(lower_name(member), arguments);
}

OleAny OleAny::set(std::string_view member, const OleAny& value) const {
    if (kind_ == Kind::error) return *this;
    // Unlike in call(), an error passed in is reported before the lack of an object.
    if (!value.ok()) return value;
    if (kind_ != Kind::object)
        return error(OleStatus::not_connected, "Error accessing external object property " +
                                                   std::string(member) +
                                                   ": the value is no object");
    return object_->put(lower_name(member), value);
}

// ---------------------------------------------------------------------------------------

OLEObject::~OLEObject() {
    release();
}

void OLEObject::release() {
    if (object_ == nullptr) return;
    // The member is emptied before detach() runs, so a nested release() would find nothing to
    // detach twice; held keeps the object alive until the call returns.
    std::shared_ptr<detail::Dispatch> held = std::move(object_);
    object_ = nullptr;
    held->detach();
}

int OLEObject::ConnectToNewObject(std::string_view class_name) {
    // The old connection goes first, so a failed attempt leaves the client unconnected.
    release();
    if (class_name.empty()) return ole_invalid_call;
    if (!iequal(class_name, "Excel.Application")) return ole_class_not_found;
    if (const char* off = std::getenv("FENQAR_NO_SPREADSHEET_APP");
        off != nullptr && std::string_view(off) == "1")
        return ole_cannot_create;
    object_ = detail::make_application();
    if (object_ == nullptr) return ole_cannot_create;
    // This is matched by the detach() in release(); the returned values of object() share the
    // pointer without attaching.
    object_->attach();
    return ole_connected;
}

int OLEObject::DisconnectObject() {
    if (object_ == nullptr) return -1;
    release();
    return 0;
}

int OLEObject::SetAutomationPointer(const OleAny& value) {
    release();
    // The previous object has been let go by now, so a value without an object leaves the client
    // empty.
    if (!value.is_object()) return -1;
    object_ = value.object();
    object_->attach();
    return 0;
}

OleAny OLEObject::object() const {
    if (object_ == nullptr)
        return OleAny::error(OleStatus::not_connected,
                             "Error calling external object function: the object is not connected");
    return OleAny(object_);
}

namespace detail {

// Answers every member with unknown_member, whatever the value.
OleAny Dispatch::put(std::string_view member, const OleAny&) {
    return no_property(member);
}

OleAny no_function(std::string_view member) {
    return OleAny::error(OleStatus::unknown_member,
                         "Error calling external object function " + std::string(member));
}

OleAny no_property(std::string_view member) {
    return OleAny::error(OleStatus::unknown_member,
                         "Error accessing external object property " + std::string(member));
}

OleAny gone(std::string_view member) {
    return OleAny::error(OleStatus::object_gone, "Error calling external object function " +
                                                     std::string(member) +
                                                     ": the server is no longer running");
}

// For a known member whose request failed; the reason follows the member name after a colon.
OleAny refused(std::string_view member, std::string_view why) {
    return OleAny::error(OleStatus::failed, "Error calling external object function " +
                                                std::string(member) + ": " + std::string(why));
}

} // namespace detail

} // namespace fenqar::host::automation
