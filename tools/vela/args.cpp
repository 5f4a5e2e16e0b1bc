/*
 * Splits a subcommand's arguments into option values and positionals, then answers lookups from
 * what was stored. parse must run first and stops at the first error; values_ is keyed by the long
 * name whichever form was typed. integer checks a number when it is asked for, so it can fail and
 * set error_ after parse has succeeded.
 */
#include "tools/vela/args.h"

#include <cerrno>
#include <cstdlib>

namespace {

// Callers leave out one key, by "" or 0; the guards keep that from matching an option that has no
// short name.
const Args::Option* findOption(const std::vector<Args::Option>& options, const std::string& name,
                               char shortName) {
    for (const Args::Option& option : options) {
        if ((!name.empty() && option.name == name) ||
            (shortName != 0 && option.shortName == shortName)) {
            return &option;
        }
    }
    return nullptr;
}

}  // namespace

bool Args::parse(const std::vector<std::string>& arguments, const std::vector<Option>& options) {
    bool optionsEnded = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // A lone "-" has size 1 and counts as positional.
        if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
            positional_.push_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        std::string name;
        std::optional<std::string> inlineValue;
        const Option* option = nullptr;
        if (argument[1] == '-') {
            name = argument.substr(2);
            size_t equals = name.find('=');
            if (equals != std::string::npos) {
                inlineValue = name.substr(equals + 1);
                name.erase(equals);
            }
            option = findOption(options, name, 0);
        } else if (argument.size() == 2) {
            // Short options come one at a time: "-ofile" finds nothing and ends as unknown.
            option = findOption(options, "", argument[1]);
        }
        if (!option) {
            error_ = "unknown option " + argument;
            return false;
        }
        if (!option->takesValue) {
            if (inlineValue) {
                error_ = "option --" + option->name + " takes no value";
                return false;
            }
            // The empty entry is what makes has() true for a flag.
            values_[option->name].push_back("");
            continue;
        }
        if (!inlineValue) {
            if (i + 1 >= arguments.size()) {
                error_ = "option --" + option->name + " needs a value";
                return false;
            }
            // The next argument is taken whatever it looks like, so "--limit -1" yields "-1".
            inlineValue = arguments[++i];
        }
        auto& slot = values_[option->name];
        // For an option that isn't repeatable, the last one given wins.
        if (!option->repeatable) {
            slot.clear();
        }
        slot.push_back(*inlineValue);
    }
    return true;
}

std::string Args::value(const std::string& name, const std::string& fallback) const {
    auto found = values_.find(name);
    // back() needs a non-empty list, which parse ensures by pushing after every clear.
    return found == values_.end() ? fallback : found->second.back();
}

std::vector<std::string> Args::values(const std::string& name) const {
    auto found = values_.find(name);
    return found == values_.end() ? std::vector<std::string>{} : found->second;
}

bool Args::integer(const std::string& name, long long fallback, long long& out) {
    if (!has(name)) {
        out = fallback;
        return true;
    }
    std::string text = value(name);
    char* end = nullptr;
    errno = 0;
    long long parsed = std::strtoll(text.c_str(), &end, 10);
    // An empty text would pass as 0, and "12x" stops at the 'x'; out stays untouched on failure.
    if (text.empty() || *end != '\0' || errno == ERANGE) {
        error_ = "option --" + name + " needs a whole number, not '" + text + "'";
        return false;
    }
    out = parsed;
    return true;
}
