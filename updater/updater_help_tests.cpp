/*
 * Splits the help text at its line breaks and fails, printing the line, for one over 80 columns.
 */
#include "updater/updater_help.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "base/status_line.h"

namespace {

TEST(UpdaterHelp, FitsEightyColumns) {
    std::istringstream text(kUpdaterHelpText);
    for (std::string line; std::getline(text, line);) {
        EXPECT_LE(displayColumns(line), 80u) << line;
    }
}

}  // namespace
