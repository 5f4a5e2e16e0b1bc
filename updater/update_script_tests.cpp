#include "updater/update_script.h"

#include <gtest/gtest.h>

namespace {

// Every path is the script's own folder and a name, quoted, so a folder with
// blanks or letters outside the console's code page is named whole.
TEST(UpdateScript, ByteForByteWithAsciiOnlyAndNoFinalLineEnd) {
    EXPECT_EQ(buildUpdateScript("VelaUpdateNew.checked-0123456789abcdef"),
              ":try\r\n"
              "choice /t 1 /d y >nul\r\n"
              "del \"%~dp0VelaUpdate.exe\"\r\n"
              "if exist \"%~dp0VelaUpdate.exe\" goto :try\r\n"
              "rename \"%~dp0VelaUpdateNew.checked-0123456789abcdef\" VelaUpdate.exe\r\n"
              "del \"%~f0\"");
}

}  // namespace
