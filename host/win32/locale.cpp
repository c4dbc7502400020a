/*
 * Answers Windows locale queries on a host whose locale is named in environment variables. A
 * setting such as de_AT.UTF-8 becomes a Windows number through one table, and the number then
 * selects a row of formatting strings in a second, shorter table. A query resolves its number to a
 * row, picks the string for the requested type and copies it out as UTF-8. A test locale, once
 * set, stands in for the row behind the default locale numbers and stays in one shared static
 * until it is replaced or cleared.
 */
#include "host/base/text.h"
#include "host/win32/state.h"
#include "host/win32/test_locale.h"

#include <array>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

namespace fenqar::win32 {

namespace {

struct Territory {
    std::string_view language, territory;
    LCID lcid;
};

// Locale names as the environment gives them ("zh_CN.UTF-8"), to Windows' numbers. The first
// row of a language is its default when the territory is unknown or absent.
constexpr auto territories = std::to_array<Territory>({
    {"zh", "CN", 2052},  {"zh", "TW", 1028},  {"zh", "HK", 3076}, {"zh", "SG", 4100},
    {"zh", "MO", 5124},  {"en", "US", 1033},  {"en", "GB", 2057}, {"en", "AU", 3081},
    {"en", "CA", 4105},  {"en", "NZ", 5129},  {"en", "IE", 6153}, {"en", "ZA", 7177},
    {"en", "IN", 16393}, {"en", "SG", 18441}, {"de", "DE", 1031}, {"de", "CH", 2055},
    {"de", "AT", 3079},  {"de", "LU", 4103},  {"fr", "FR", 1036}, {"fr", "BE", 2060},
    {"fr", "CA", 3084},  {"fr", "CH", 4108},  {"fr", "LU", 5132}, {"es", "ES", 3082},
    {"es", "MX", 2058},  {"es", "AR", 11274}, {"pt", "BR", 1046}, {"pt", "PT", 2070},
    {"it", "IT", 1040},  {"it", "CH", 2064},  {"nl", "NL", 1043}, {"nl", "BE", 2067},
    {"sv", "SE", 1053},  {"sv", "FI", 2077},  {"ja", "JP", 1041}, {"ko", "KR", 1042},
    {"ru", "RU", 1049},  {"ar", "SA", 1025},  {"bg", "BG", 1026}, {"ca", "ES", 1027},
    {"cs", "CZ", 1029},  {"da", "DK", 1030},  {"el", "GR", 1032}, {"fi", "FI", 1035},
    {"he", "IL", 1037},  {"hu", "HU", 1038},  {"is", "IS", 1039}, {"nb", "NO", 1044},
    {"no", "NO", 1044},  {"nn", "NO", 2068},  {"pl", "PL", 1045}, {"ro", "RO", 1048},
    {"hr", "HR", 1050},  {"sk", "SK", 1051},  {"sq", "AL", 1052}, {"th", "TH", 1054},
    {"tr", "TR", 1055},  {"id", "ID", 1057},  {"uk", "UA", 1058}, {"be", "BY", 1059},
    {"sl", "SI", 1060},  {"et", "EE", 1061},  {"lv", "LV", 1062}, {"lt", "LT", 1063},
    {"fa", "IR", 1065},  {"vi", "VN", 1066},  {"eu", "ES", 1069}, {"mk", "MK", 1071},
    {"af", "ZA", 1078},  {"hi", "IN", 1081},  {"ms", "MY", 1086}, {"kk", "KZ", 1087},
});

// An exact language and territory match wins, then the language's first row, then 1033. So
// de_AT.UTF-8 gives 3079, while de_XX and plain de both give 1031, and an unlisted language gives
// 1033.
LCID lcid_from_name(std::string_view name) {
    // Cutting the encoding and modifier first lets C.UTF-8 reach the plain C test below.
    name = name.substr(0, name.find_first_of(".@"));
    if (name.empty() || name == "C" || name == "POSIX") return 1033;
    size_t sep = name.find_first_of("_-");
    std::string language(name.substr(0, sep));
    std::string territory(sep == std::string_view::npos ? "" : name.substr(sep + 1));
    // The table is compared exactly and holds lower-case languages and upper-case territories, so
    // both halves are folded to match; ZH-cn finds the row for zh, CN.
    language = host::base::lower_ascii(language);
    territory = host::base::upper_ascii(territory);
    const Territory* language_default = nullptr;
    for (const Territory& t : territories) {
        if (t.language != language) continue;
        if (t.territory == territory) return t.lcid;
        // The search goes on after noting the default, because the exact territory may be in a
        // later row.
        if (language_default == nullptr) language_default = &t;
    }
    return language_default != nullptr ? language_default->lcid : 1033;
}

// The tables and set_test_locale fill this by position. Everything after the number has the same
// type, so two swapped members would still compile and give wrong answers.
struct LocaleData {
    LCID lcid;
    std::string_view sdecimal, sthousand, idigits, scurrency, smondecimalsep, smonthousandsep,
        icurrdigits, sdate, stime, sshortdate, slongdate, stimeformat, iso639, iso3166;
};

// What Windows 10 answers for these locales in their default settings.
constexpr auto locales = std::to_array<LocaleData>({
    {1033, ".", ",", "2", "$", ".", ",", "2", "/", ":", "M/d/yyyy", "dddd, MMMM d, yyyy",
     "h:mm:ss tt", "en", "US"},
    {2057, ".", ",", "2", "\u00a3", ".", ",", "2", "/", ":", "dd/MM/yyyy", "dd MMMM yyyy",
     "HH:mm:ss", "en", "GB"},
    {2052, ".", ",", "2", "\u00a5", ".", ",", "2", "/", ":", "yyyy/M/d",
     "yyyy'\u5e74'M'\u6708'd'\u65e5'", "H:mm:ss", "zh", "CN"},
    {1028, ".", ",", "2", "NT$", ".", ",", "2", "/", ":", "yyyy/M/d",
     "yyyy'\u5e74'M'\u6708'd'\u65e5'", "tt hh:mm:ss", "zh", "TW"},
    {3076, ".", ",", "2", "HK$", ".", ",", "2", "/", ":", "d/M/yyyy",
     "yyyy'\u5e74'M'\u6708'd'\u65e5'", "H:mm:ss", "zh", "HK"},
    {4100, ".", ",", "2", "$", ".", ",", "2", "/", ":", "d/M/yyyy",
     "yyyy'\u5e74'M'\u6708'd'\u65e5'", "tt h:mm:ss", "zh", "SG"},
    {1031, ",", ".", "2", "\u20ac", ",", ".", "2", ".", ":", "dd.MM.yyyy", "dddd, d. MMMM yyyy",
     "HH:mm:ss", "de", "DE"},
    {1036, ",", "\u00a0", "2", "\u20ac", ",", "\u00a0", "2", "/", ":", "dd/MM/yyyy",
     "dddd d MMMM yyyy", "HH:mm:ss", "fr", "FR"},
    {1041, ".", ",", "2", "\u00a5", ".", ",", "0", "/", ":", "yyyy/MM/dd",
     "yyyy'\u5e74'M'\u6708'd'\u65e5'", "H:mm:ss", "ja", "JP"},
});

// The strings in data are views taken from items, so data has to be filled again whenever items
// changes.
struct TestData {
    TestLocale items;
    LocaleData data{};
};

// On the heap, so that the answers' views into the items stay put.
std::unique_ptr<TestData>& test_data() {
    static std::unique_ptr<TestData> data;
    return data;
}

// Matches the whole number and returns null when no row has it, as for 3079, which the name table
// can produce but this table lacks.
const LocaleData* find_locale(LCID lcid) {
    for (const LocaleData& l : locales)
        if (l.lcid == lcid) return &l;
    return nullptr;
}

// Finds the row that answers for a locale number. The default numbers end in some row, if need be
// a related one, but an explicit number gets its own row or null.
const LocaleData* resolve(LCID lcid) {
    if (lcid > 0xFFFFF) return nullptr;
    lcid &= 0xFFFF; // the sort order (bits 16-19) does not change these answers
    if (lcid == LOCALE_USER_DEFAULT || lcid == LOCALE_SYSTEM_DEFAULT || lcid == LOCALE_NEUTRAL) {
        // A test locale covers just the default numbers; asking for 1033 explicitly still reads
        // the fixed table.
        if (const auto& test = test_data()) return &test->data;
        LCID system = GetSystemDefaultLCID();
        if (const LocaleData* l = find_locale(system)) return l;
        // The low ten bits are the primary language, so a territory without a row borrows the
        // first row of its language. For de_AT, 3079 & 0x3FF is 7, as is 1031 & 0x3FF, and the
        // German row answers.
        for (const LocaleData& l : locales)
            if ((l.lcid & 0x3FF) == (system & 0x3FF)) return &l;
        return find_locale(1033);
    }
    return find_locale(lcid);
}

// The whole value is compared, so modifier flags must be stripped beforehand. The result points
// into the row and lasts as long as the row does; an unsupported type gives null.
const std::string_view* field(const LocaleData& l, LCTYPE type) {
    switch (type) {
    case LOCALE_SDECIMAL:
        return &l.sdecimal;
    case LOCALE_STHOUSAND:
        return &l.sthousand;
    case LOCALE_IDIGITS:
        return &l.idigits;
    case LOCALE_SCURRENCY:
        return &l.scurrency;
    case LOCALE_SMONDECIMALSEP:
        return &l.smondecimalsep;
    case LOCALE_SMONTHOUSANDSEP:
        return &l.smonthousandsep;
    case LOCALE_ICURRDIGITS:
        return &l.icurrdigits;
    case LOCALE_SDATE:
        return &l.sdate;
    case LOCALE_STIME:
        return &l.stime;
    case LOCALE_SSHORTDATE:
        return &l.sshortdate;
    case LOCALE_SLONGDATE:
        return &l.slongdate;
    case LOCALE_STIMEFORMAT:
        return &l.stimeformat;
    case LOCALE_SISO639LANGNAME:
        return &l.iso639;
    case LOCALE_SISO3166CTRYNAME:
        return &l.iso3166;
    default:
        return nullptr;
    }
}

// Returns 0 on failure, otherwise a length that includes the terminator. A size of 0 asks for the
// room needed and leaves the buffer untouched, so it may then be null.
int32_t locale_info(LCID locale, LCTYPE type, char* buffer, int32_t size, bool in_chars) {
    if (size < 0 || (size > 0 && buffer == nullptr)) return 0;
    if ((type & LOCALE_RETURN_NUMBER) != 0) return 0; // answered as text only
    type &= ~(LOCALE_NOUSEROVERRIDE | LOCALE_USE_CP_ACP);
    const LocaleData* l = resolve(locale);
    if (l == nullptr) return 0;
    const std::string_view* value = field(*l, type);
    if (value == nullptr) return 0;
    // The two forms differ in this count alone. A euro sign takes three bytes in UTF-8, so the
    // byte form answers 4 and the character form 2, though both need a four-byte buffer.
    int32_t answer =
        static_cast<int32_t>(in_chars ? detail::utf8_length(*value) : value->size()) + 1;
    if (size == 0) {
        // The room needed; the buffer is sized in bytes whatever the form.
        return static_cast<int32_t>(value->size()) + 1;
    }
    // Checked before anything is written, so a short buffer is left as it was instead of receiving
    // a cut string.
    if (static_cast<size_t>(size) < value->size() + 1) return 0;
    value->copy(buffer, value->size());
    buffer[value->size()] = '\0';
    return answer;
}

} // namespace

// Passing null removes the test locale and brings the environment back into use. Row pointers
// obtained from the previous test locale are invalid after this call.
void set_test_locale(const TestLocale* locale) {
    auto& test = test_data();
    test.reset();
    if (locale == nullptr) return;
    test = std::make_unique<TestData>();
    test->items = *locale;
    // The views below must come from the stored copy, not from the caller's object, which may not
    // live as long.
    const TestLocale& l = test->items;
    test->data = {1033,
                  l.sdecimal,
                  l.sthousand,
                  l.idigits,
                  l.scurrency,
                  l.smondecimalsep,
                  l.smonthousandsep,
                  l.icurrdigits,
                  l.sdate,
                  l.stime,
                  l.sshortdate,
                  l.slongdate,
                  l.stimeformat,
                  "en",
                  "US"};
}

// The first variable that is set and not empty decides, even if its language is unknown and it
// ends as 1033. The environment is read on each call, and a test locale does not change this
// answer.
LCID GetSystemDefaultLCID() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') return lcid_from_name(value);
    }
    return 1033;
}

LCID GetUserDefaultLCID() {
    return GetSystemDefaultLCID();
}

int32_t GetLocaleInfoA(LCID locale, LCTYPE type, char* buffer, int32_t size) {
    return locale_info(locale, type, buffer, size, false);
}

int32_t GetLocaleInfoW(LCID locale, LCTYPE type, char* buffer, int32_t size) {
    return locale_info(locale, type, buffer, size, true);
}

} // namespace fenqar::win32
