// The automation client: OLEObject connects to a server by class name and reaches the
// server's objects, properties and methods by name at run time.
//
// Contract:
// - ConnectToNewObject(class) answers 0 when connected, else the runtime's negative codes
//   (ole_invalid_call, ole_class_not_found, ole_cannot_create ...). Only "Excel.Application"
//   is known (case-insensitive). With FENQAR_NO_SPREADSHEET_APP=1 in the environment it answers
//   ole_cannot_create, as on a machine without a spreadsheet application.
// - Setting the application's `visible` to true hands each open workbook's file to the desktop's
//   opener: the program FENQAR_DESKTOP_OPENER names (none when it is set empty), else xdg-open
//   when it is on the PATH; run as an argument vector, never through a shell.
// - Member names compare without regard to case. A property read and a method call without
//   arguments are the same request: get("workbooks") == call("workbooks").
// - Every request answers an OleAny: a value (empty, boolean, number, text) or an object, or an
//   error with its status. A request on an error answers that same error, so a chain
//     ole.get("application").get("activesheet").call("cells", {r, c}).call("select")
//   stops at its first fault and the caller tests the status once at the end. Nothing throws.
// - Errors: a member the object does not have (unknown_member), arguments it does not take
//   (bad_arguments), a call the server refuses (failed: a file it cannot open, a picture that is
//   no image), a call through a client that is not connected (not_connected) or on an object
//   whose server has ended (object_gone). error() holds the text the runtime shows, e.g.
//   "Error calling external object function selec".
// - Numbers travel as double; arguments convert as the server needs (1.0 is row 1, "1" too).
// - The server ends when its last connected OLEObject is disconnected or destroyed and it was
//   never made visible, or when its application's quit() is called; its objects are gone then.
// - Not thread-safe: one thread (the host's user-interface thread) uses the client.
#pragma once

#include "host/ui/object.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace fenqar::host::automation {

// ConnectToNewObject's answers.
inline constexpr int ole_connected = 0;
inline constexpr int ole_invalid_call = -1;
inline constexpr int ole_class_not_found = -2;
inline constexpr int ole_cannot_create = -3;
inline constexpr int ole_cannot_connect = -4;
inline constexpr int ole_other_error = -9;

enum class OleStatus : int {
    ok = 0,
    not_connected,  // the client holds no object
    object_gone,    // the object's server has ended
    unknown_member, // the object has no member of that name
    bad_arguments,  // the member does not take these arguments
    failed,         // the server refused the request
};

namespace detail {
class Dispatch; // an object of a server
} // namespace detail

class OleAny {
public:
    enum class Kind { empty, boolean, number, text, object, error };

    OleAny() = default;
    OleAny(bool v) : kind_(Kind::boolean), number_(v ? 1 : 0) {}
    template <class T>
    requires(std::is_arithmetic_v<T> && !std::is_same_v<T, bool>) OleAny(T v)
        : kind_(Kind::number), number_(static_cast<double>(v)) {}
    OleAny(const char* v) : kind_(Kind::text), text_(v) {}
    OleAny(std::string v) : kind_(Kind::text), text_(std::move(v)) {}
    OleAny(std::string_view v) : kind_(Kind::text), text_(v) {}
    explicit OleAny(std::shared_ptr<detail::Dispatch> object);
    static OleAny error(OleStatus status, std::string message);

    Kind kind() const { return kind_; }
    bool ok() const { return kind_ != Kind::error; }
    OleStatus status() const { return status_; }
    // The error's text; "" for a value.
    const std::string& error() const { return kind_ == Kind::error ? text_ : empty_text(); }
    bool is_object() const { return kind_ == Kind::object; }
    bool is_empty() const { return kind_ == Kind::empty; }

    // Conversions as automation makes them: a boolean is the number 1 or 0, text that reads
    // as a number converts to it; an object, empty or an error converts to nothing.
    std::optional<double> number() const;
    std::optional<bool> boolean() const;
    std::optional<std::string> text() const;

    // Requests on the object this value holds; on any other value an error (on an error, the
    // same error).
    OleAny get(std::string_view member) const;
    OleAny call(std::string_view member, const std::vector<OleAny>& arguments = {}) const;
    // Answers empty on success.
    OleAny set(std::string_view member, const OleAny& value) const;

    const std::shared_ptr<detail::Dispatch>& object() const { return object_; }

private:
    static const std::string& empty_text();

    Kind kind_ = Kind::empty;
    OleStatus status_ = OleStatus::ok;
    double number_ = 0;
    std::string text_; // a text value, or an error's message
    std::shared_ptr<detail::Dispatch> object_;
};

// The runtime's OLEObject: a host object (IsValid applies) that holds one server object.
class OLEObject : public ui::HostObject {
public:
    OLEObject() = default;
    ~OLEObject() override;

    // 0, or the codes above; a connected client is disconnected first.
    int ConnectToNewObject(std::string_view class_name);
    // Releases the object; the server may end (see the contract). 0, or -1 when the client
    // held nothing.
    int DisconnectObject();
    // Holds the object of `value` (ole_sheet = ...worksheets.item(i)); 0, or -1 when `value`
    // holds no object (the client then holds nothing).
    int SetAutomationPointer(const OleAny& value);
    bool connected() const { return object_ != nullptr; }

    // The held object as a value; a not_connected error when there is none.
    OleAny object() const;
    OleAny get(std::string_view member) const { return object().get(member); }
    OleAny call(std::string_view member, const std::vector<OleAny>& arguments = {}) const {
        return object().call(member, arguments);
    }
    OleAny set(std::string_view member, const OleAny& value) const {
        return object().set(member, value);
    }

private:
    void release();

    std::shared_ptr<detail::Dispatch> object_;
};

} // namespace fenqar::host::automation
