#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

// Command-line arguments of one subcommand: options ("--name value" or
// "--name=value", flags without a value) and positional arguments. Every
// option a subcommand accepts is declared up front so that a typo is an
// error instead of being silently ignored.
class Args {
  public:
    struct Option {
        std::string name;  // without the leading dashes
        bool takesValue;   // false: a flag
        bool repeatable = false;
        char shortName = 0;  // e.g. 'o' for -o
    };

    // False with error() set on an unknown option or a missing value.
    bool parse(const std::vector<std::string>& arguments, const std::vector<Option>& options);

    bool has(const std::string& name) const { return values_.count(name) != 0; }
    std::string value(const std::string& name, const std::string& fallback = "") const;
    std::vector<std::string> values(const std::string& name) const;
    // The option as a decimal integer; nothing when absent, error() when malformed.
    bool integer(const std::string& name, long long fallback, long long& out);
    const std::vector<std::string>& positional() const { return positional_; }
    const std::string& error() const { return error_; }

  private:
    std::map<std::string, std::vector<std::string>> values_;
    std::vector<std::string> positional_;
    std::string error_;
};
