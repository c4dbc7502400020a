/*
 * Turns a command line into one list of options and operands, kept in the order given, in a single
 * pass over the words. Each word is tested as an operand, the end mark, a long option and a group
 * of short ones, in that order, and an option's value may use up the next word. The caller's table
 * decides which names exist and which take a value. The first mistake ends the pass, so the error
 * has to be looked at before the items are used.
 */
#include "app/options.h"

namespace fenqar::app {

ParsedArgs parse_options(int argc, char** argv, int first, const std::vector<OptionDef>& specs) {
    ParsedArgs out;
    // The result still holds the items read before the mistake.
    auto fail = [&out](std::string message) {
        out.error = std::move(message);
        return out;
    };
    bool options_end = false;
    for (int i = first; i < argc; ++i) {
        const std::string_view a = argv[i];
        // A lone "-" is an operand too, as is every word after "--".
        if (options_end || a.size() < 2 || a[0] != '-') {
            out.items.push_back({ParsedArg::operand, std::string(a), {}});
            continue;
        }
        if (a == "--") {
            options_end = true;
            continue;
        }
        if (a.starts_with("--")) {
            const std::string_view body = a.substr(2);
            // Without "=" this is npos, and the name becomes the whole body.
            const size_t eq = body.find('=');
            const std::string_view name = body.substr(0, eq);
            const OptionDef* option = nullptr;
            for (const OptionDef& s : specs)
                if (s.long_name == name) option = &s;
            if (option == nullptr) return fail("unknown option '--" + std::string(name) + "'");
            ParsedArg p{option->id, {}, "--" + std::string(name)};
            if (option->takes_value) {
                if (eq != std::string_view::npos)
                    p.value = std::string(body.substr(eq + 1));
                else if (i + 1 < argc)
                    p.value = argv[++i];
                else
                    return fail("option '--" + std::string(name) + "' needs a value");
            } else if (eq != std::string_view::npos) {
                return fail("option '--" + std::string(name) + "' takes no value");
            }
            out.items.push_back(std::move(p));
            continue;
        }
        // A group of short options; one that takes a value takes the rest or the next word.
        for (size_t k = 1; k < a.size(); ++k) {
            const char c = a[k];
            const OptionDef* option = nullptr;
            for (const OptionDef& s : specs)
                if (s.short_name != 0 && s.short_name == c) option = &s;
            if (option == nullptr) return fail(std::string("unknown option '-") + c + "'");
            ParsedArg p{option->id, {}, std::string("-") + c};
            if (option->takes_value) {
                if (k + 1 < a.size())
                    p.value = std::string(a.substr(k + 1));
                else if (i + 1 < argc)
                    p.value = argv[++i];
                else
                    return fail(std::string("option '-") + c + "' needs a value");
                out.items.push_back(std::move(p));
                // The value used up the word: with a flag y and a value option o, -yofile gives y,
                // then o with "file".
                break;
            }
            out.items.push_back(std::move(p));
        }
    }
    return out;
}

} // namespace fenqar::app
