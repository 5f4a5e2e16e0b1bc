#pragma once

// Rows of a parameterized test table name themselves in words. The name
// becomes the last part of the test's name (RowName), and a failure report
// prints it where GoogleTest would otherwise dump the row's bytes.
//
//   struct SizeRow : NamedRow { uint64_t bytes; const char* text; };
//   INSTANTIATE_TEST_SUITE_P(Rows, SizeText, testing::Values(SizeRow{"Zero", 0, "0 B"}),
//                            RowName());

#include <cctype>
#include <ostream>
#include <string>
#include <type_traits>

struct NamedRow {
    const char* name;
};

// Found through the base class, so every row type prints as its name.
template <typename Row, typename = std::enable_if_t<std::is_base_of_v<NamedRow, Row>>>
std::ostream& operator<<(std::ostream& out, const Row& row) {
    return out << row.name;
}

// Test names may hold letters, digits and '_' only; anything else in a row's
// name becomes '_'.
struct RowName {
    template <typename Info>
    std::string operator()(const Info& info) const {
        std::string name = info.param.name;
        for (char& c : name) {
            if (!std::isalnum(static_cast<unsigned char>(c))) {
                c = '_';
            }
        }
        return name;
    }
};
