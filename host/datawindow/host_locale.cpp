/*
 * Turns the user's Windows locale settings into the display-format notation used by the report's
 * expressions. Each setting is read as text, and the date and time pictures are rewritten piece by
 * piece, with literal text gathered and put in double quotes. The results fill one locale object
 * per locale id, built on first request under a lock and then kept. A setting that reads as empty
 * leaves the locale object's own default in place.
 */
#include "host/datawindow/host_locale.h"

#include "host/win32/win32.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

namespace fenqar::host {

namespace {

std::string locale_text(win32::LCTYPE type) {
    char buffer[256];
    int32_t n = win32::GetLocaleInfoW(win32::LOCALE_USER_DEFAULT, type, buffer, sizeof buffer);
    return n > 0 ? std::string(buffer) : std::string();
}

// Needs i < s.size(), since it reads s[i] once a following character exists; the result is at
// least 1, so a caller advancing by it makes progress.
std::size_t run_of(std::string_view s, std::size_t i) {
    std::size_t n = 1;
    while (i + n < s.size() && s[i + n] == s[i])
        ++n;
    return n;
}

bool has_letter(std::string_view s) {
    for (unsigned char c : s)
        if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') return true;
    return false;
}

} // namespace

std::string format_from_windows_picture(std::string_view p) {
    std::string out;
    std::string literal;
    // Literal text is held back until a field or separator follows, so neighbouring pieces share
    // one pair of quotes: in yyyy'年'M the M first writes "年", then m.
    auto flush = [&] {
        if (literal.empty()) return;
        out += '"' + literal + '"';
        literal.clear();
    };
    for (std::size_t i = 0; i < p.size();) {
        const char c = p[i];
        if (c == '\'') {
            // '' inside or outside a quote is one apostrophe.
            std::size_t j = i + 1;
            while (j < p.size()) {
                if (p[j] == '\'') {
                    if (j + 1 < p.size() && p[j + 1] == '\'') {
                        literal += '\'';
                        j += 2;
                        continue;
                    }
                    break;
                }
                literal += p[j++];
            }
            // Steps past the closing quote. With no closing quote the rest of the picture is
            // literal and i ends beyond p.size(), which ends the loop.
            i = j + 1;
            continue;
        }
        const std::size_t n = run_of(p, i);
        std::string field;
        switch (c) {
        case 'd':
            field = std::string(std::min<std::size_t>(n, 4), 'd');
            break;
        case 'M':
            field = std::string(std::min<std::size_t>(n, 4), 'm');
            break;
        case 'y':
            field = n <= 2 ? "yy" : "yyyy";
            break;
        case 'g':
            field = "";
            break; // the era is not shown by the runtime's formats
        case 'h':
        case 'H':
            field = n == 1 ? "h" : "hh";
            break;
        case 'm':
            field = n == 1 ? "m" : "mm";
            break;
        case 's':
            field = n == 1 ? "s" : "ss";
            break;
        case 't':
            field = n == 1 ? "A/P" : "AM/PM";
            break;
        default:
            break;
        }
        // An era run has an empty field but must still be consumed here, or its letters would be
        // quoted as literal text below.
        if (!field.empty() || c == 'g') {
            flush();
            out += field;
            i += n;
            continue;
        }
        const unsigned char u = static_cast<unsigned char>(c);
        // Letters would read as fields of the runtime's notation; quote them. Separators
        // and other characters (UTF-8 bytes included) stand for themselves.
        if (((u | 0x20) >= 'a' && (u | 0x20) <= 'z') || c == '"' || c == '\\' || u >= 0x80) {
            literal += c;
        } else {
            flush();
            out += c;
        }
        ++i;
    }
    flush();
    return out;
}

// Entries are never erased and sit behind unique_ptr, so returned references outlive later
// insertions. The id is read on every call, but changed settings under an id already built are not
// picked up.
const expr::Locale& host_locale() {
    static std::mutex mutex;
    static std::map<win32::LCID, std::unique_ptr<expr::Locale>> built;
    std::lock_guard lock(mutex);
    const win32::LCID id = win32::GetUserDefaultLCID();
    // The slot stays null until the build is complete, so a build that throws is tried again on
    // the next call.
    auto& slot = built[id];
    if (slot) return *slot;
    auto loc = std::make_unique<expr::Locale>();
    if (auto s = locale_text(win32::LOCALE_SSHORTDATE); !s.empty())
        loc->short_date = format_from_windows_picture(s);
    if (auto s = locale_text(win32::LOCALE_SLONGDATE); !s.empty())
        loc->long_date = format_from_windows_picture(s);
    if (auto s = locale_text(win32::LOCALE_STIMEFORMAT); !s.empty())
        loc->time = format_from_windows_picture(s);
    if (auto s = locale_text(win32::LOCALE_SDECIMAL); !s.empty()) loc->decimal_separator = s;
    if (auto s = locale_text(win32::LOCALE_STHOUSAND); !s.empty()) loc->thousands_separator = s;
    std::string symbol = locale_text(win32::LOCALE_SCURRENCY);
    std::string digits = locale_text(win32::LOCALE_ICURRDIGITS);
    // Only the first digit counts, and 0 drops the decimal part: "2" gives #,##0.00, "0" gives
    // #,##0.
    int n = digits.empty() ? 2 : std::clamp(digits[0] - '0', 0, 9);
    if (!symbol.empty()) {
        if (has_letter(symbol) || symbol.find_first_of("#0.,;%\"") != std::string::npos ||
            static_cast<unsigned char>(symbol[0]) >= 0x80)
            symbol = '"' + symbol + '"';
        std::string number =
            "#,##0" + (n > 0 ? "." + std::string(static_cast<std::size_t>(n), '0') : std::string());
        // With $ and two digits this gives $#,##0.00;($#,##0.00), the second section showing
        // negatives in parentheses.
        loc->currency = symbol + number + ";(" + symbol + number + ")";
    }
    slot = std::move(loc);
    return *slot;
}

} // namespace fenqar::host
